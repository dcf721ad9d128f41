#!/usr/bin/env bash
# Installs the Debian packages Tarvo needs: by default those that building and
# running it take; with --test also the test stack (sanitizers and fuzzing,
# GoogleTest and Google Benchmark, Xvfb, xscreensaver, Wayland compositors,
# lintian...), which scripts/test.sh and CI ask for. Only missing packages are
# installed, and apt's lists are updated only when one is missing, so a second
# run with everything in place asks apt for nothing. Waits for another apt or
# dpkg (an unattended upgrade) to let go of its lock. Uses sudo when not root.
set -euo pipefail

BUILD_AND_RUN=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # OpenGL 1.x, GLU, headless EGL on Mesa's software renderer, with Mesa's
  # vendor libraries named outright
  libgl-dev libglu1-mesa-dev libegl-dev libegl1-mesa libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  # windows, input, message boxes; X11 hosting
  libsdl2-dev libx11-dev libxrandr-dev
  # the settings window: Dear ImGui, whose SDL2 and OpenGL 2 backends ship as sources
  libimgui-dev
  # picture decoders
  libturbojpeg0-dev libpng-dev libgif-dev libwebp-dev librsvg2-dev
  # settings, command line, JSON
  libtomlplusplus-dev libcli11-dev nlohmann-json3-dev
  # the download catalogue: HTTP(S) fetches and the XML and binary property lists
  libcurl4-openssl-dev libplist-dev
  # generated resources: text from a Debian font; the settings window finds
  # the fonts for names in other scripts through fontconfig
  libstb-dev fonts-dejavu-core libfontconfig-dev
  # glTF 2.0 models read and written by tarvo-pack import and export; the
  # other model formats tarvo-pack import reads (OBJ, FBX, DAE, 3DS, PLY...)
  libtinygltf-dev libassimp-dev
  # --wallpaper on Wayland: the client library, EGL's Wayland windows and the
  # protocols' descriptions
  libwayland-dev wayland-protocols
  # the desktop portal's screenshot over D-Bus (GIO)
  libglib2.0-dev
  # the Debian package: CPack's DEB generator asks dpkg-shlibdeps for the
  # run-time dependencies
  dpkg-dev file
)

TEST_STACK=(
  # the sanitizer build and the fuzz targets
  clang lld llvm libclang-rt-14-dev
  # tests and benchmarks; valgrind counts a frame's instructions for bench/frame-work.py
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  # the fetch's certificate check: a self-signed certificate and a TLS server
  # on loopback for its test
  openssl
  # windowed and screen-saver tests
  xvfb x11-utils x11-xserver-utils xscreensaver xscreensaver-gl xdotool
  # the core X fonts SDL's message box draws with, as a user's X server has them:
  # without them the box fails and the alert falls back to standard error
  xfonts-base
  # lintian checks the package
  lintian
  # the full-screen mode under a Wayland compositor: weston's headless backend;
  # --wallpaper's tests run sway headless, read outputs with grim and paint a
  # desktop with swaybg
  weston sway grim swaybg
  # a session bus for the desktop portal's test
  dbus-daemon
)

wanted=("${BUILD_AND_RUN[@]}")
case "${1:-}" in
  --test) wanted+=("${TEST_STACK[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

# one question to dpkg for the whole list; a package it never heard of is missing
installed=" $(dpkg-query -W -f='${Package}=${db:Status-Status} ' "${wanted[@]}" 2>/dev/null || true)"
missing=()
for package in "${wanted[@]}"; do
  [[ "$installed" == *" $package=installed "* ]] || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing ${missing[*]}" >&2
# dpkg's lock is waited for by apt itself; apt-get update gives up at once
# when another apt holds the lists, so it is tried again for a while
LOCK_WAIT=(-o DPkg::Lock::Timeout=600)
for attempt in $(seq 1 60); do
  if output=$($SUDO apt-get "${LOCK_WAIT[@]}" update -q 2>&1); then break; fi
  if [ "$attempt" -eq 60 ] || ! grep -q "Could not get lock" <<<"$output"; then
    echo "$output" >&2
    exit 1
  fi
  [ "$attempt" -eq 1 ] && echo "Waiting for another package manager to finish..." >&2
  sleep "${TARVO_APT_LOCK_PAUSE:-10}"
done
$SUDO apt-get "${LOCK_WAIT[@]}" install -y -q --no-install-recommends "${missing[@]}"
