# The Debian package: "cpack -G DEB" in the build folder writes
# tarvo_VERSION_ARCH.deb with everything the install rules put under /usr,
# its run-time dependencies worked out from the binaries by dpkg-shlibdeps,
# the binaries stripped. No maintainer scripts: nothing is created at install time, so removing the
# package removes every file it brought.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "The Tarvo developers")
set(CPACK_PACKAGE_CONTACT "${TARVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D screen saver: little cars drive over a picture of your desktop")
set(CPACK_PACKAGE_DESCRIPTION [=[
Up to five little cars drive by themselves over a picture of the screen as
it was when the screen saver started, the desktop picture, or a random
picture from a folder. They skid and leave fading marks, bump into each
other and swerve, while a camera cuts between an overview, orbits, an
on-board camera and drive-bys, under a sky.

Tarvo runs under xscreensaver (it is listed in xscreensaver-settings once
installed), under xsecurelock, in a window or full screen of its own, and
headless to write a picture; its settings window is tarvo --configure.
Car types are data files: put more .car files into ~/.local/share/tarvo/cars/;
tarvo-pack builds, checks and previews them.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens libGL.so.1 itself when it makes a window (the settings window, a
# window of Tarvo's own, full screen), which dpkg-shlibdeps cannot see in the
# binaries; the worked-out list is added to this one
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
# downloads over https check the host against the system's certificates
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
# xscreensaver runs it as a hack; xdg-open shows the product's web page
set(CPACK_DEBIAN_PACKAGE_ENHANCES "xscreensaver")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver, xscreensaver-gl, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
