#!/bin/sh
# Makes docs/settings-window.png, the settings window at 1280 x 800 as a new
# user first sees it: the build's own tarvo --configure on a private Xvfb,
# with a fresh home folder so that only the defaults and the bundled car types
# show, at interface scale 1. The home is laid out as a user's (the settings,
# car and cache folders in their usual places under it), so the window shows
# its folders as ~/... The window writes its own frame (--snapshot)
# once the thumbnails are in and the cars have driven a little, then closes
# storing nothing.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
out=${2:-"$here/docs/settings-window.png"}
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
home=$top/home/user
mkdir -p "$home"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" \
TARVO_SCALE=1 xvfb-run -a -s "-screen 0 1280x800x24" \
    "$build/stage/bin/tarvo" --configure --snapshot "$out"
echo "wrote $out"
