#!/usr/bin/env bash
# screenshots-vcl.sh [BUILD_DIR] [OUT_DIR]: draws a consultation window with a
# grid and the numeric fields (focused, unfocused, disabled) under Xvfb and
# writes consult-window.png and numeric-fields.png into OUT_DIR
# (default BUILD_DIR/screenshots).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$build/screenshots}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target vcl_screenshots -j 2
mkdir -p "$out"
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/vcl_screenshots" "$out"
ls -l "$out"/consult-window.png "$out"/numeric-fields.png
