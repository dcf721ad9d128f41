#!/usr/bin/env bash
# Installs every Debian package that Tarvo's build, tests, tools and CI need.
# Idempotent: apt-get skips what is already installed. Uses sudo when not root.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang lld llvm libclang-rt-14-dev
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
  # generated resources: text from a Debian font
  libstb-dev fonts-dejavu-core
  # glTF 2.0 models read and written by tarvo-pack import and export; the
  # other model formats tarvo-pack import reads (OBJ, FBX, DAE, 3DS, PLY...)
  libtinygltf-dev libassimp-dev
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
  # the Debian package: CPack's DEB generator asks dpkg-shlibdeps for the
  # run-time dependencies; lintian checks the package
  dpkg-dev file lintian
  # the full-screen mode under a Wayland compositor: weston's headless backend
  weston
  # --wallpaper on Wayland: the client library and EGL's Wayland windows; its
  # tests run sway headless, read outputs with grim and paint a desktop with
  # swaybg
  libwayland-dev wayland-protocols sway grim swaybg
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
