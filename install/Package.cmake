# The Debian packages: "cpack -G DEB" in the build folder writes
# tarvo_VERSION_ARCH.deb (the programs, their pages, the desktop entry, the
# xscreensaver description) and tarvo-data_VERSION_all.deb (share/tarvo/: the
# car types and pictures, the same on every architecture), between them
# everything the install rules put under /usr; the program's run-time
# dependencies worked out from the binaries by dpkg-shlibdeps, the binaries
# stripped. No maintainer scripts: nothing is created at install time, so removing the
# package removes every file it brought.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "The Tarvo developers")
set(CPACK_PACKAGE_CONTACT "${TARVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# each package's description starts with its own summary line (CPack would
# put one shared summary above both)
set(TARVO_PACKAGE_SUMMARY "3D screen saver: little cars drive over a picture of your desktop")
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
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tarvo data)
set(CPACK_DEBIAN_TARVO_PACKAGE_NAME tarvo)
set(CPACK_DEBIAN_DATA_PACKAGE_NAME tarvo-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DATA_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_TARVO_DESCRIPTION "${TARVO_PACKAGE_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_DATA_DESCRIPTION [=[car types and pictures for the Tarvo screen saver
The bundled car types, the banner and message strips, the sky and the
default ground picture of Tarvo, a 3D screen saver in which little cars
drive over a picture of your desktop. They are the same on every
architecture; the tarvo package holds the programs.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens libGL.so.1 itself when it makes a window (the settings window, a
# window of Tarvo's own, full screen), and Tarvo opens libcurl, librsvg and
# cairo when it first fetches or decodes an SVG, and GIO (with GLib) when it
# first asks the desktop portal, which dpkg-shlibdeps cannot see in the
# binaries; the worked-out list is added to this one
set(CPACK_DEBIAN_TARVO_PACKAGE_DEPENDS
  "libgl1, libcurl4, librsvg2-2, libcairo2, libglib2.0-0, tarvo-data (= ${PROJECT_VERSION})")
# downloads over https check the host against the system's certificates
set(CPACK_DEBIAN_TARVO_PACKAGE_RECOMMENDS "ca-certificates")
# xscreensaver runs it as a hack; xdg-open shows the product's web page
set(CPACK_DEBIAN_TARVO_PACKAGE_ENHANCES "xscreensaver")
set(CPACK_DEBIAN_TARVO_PACKAGE_SUGGESTS "xscreensaver, xscreensaver-gl, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
