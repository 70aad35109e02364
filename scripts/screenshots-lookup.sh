#!/usr/bin/env bash
# screenshots-lookup.sh [BUILD_DIR] [OUT_DIR]: draws the multiple-choice lookup
# dialog and the two earlier lookup dialogs under Xvfb, as a person sees them
# (marks, inactive rows in red, a hot title), and writes pesquisa-multipla.png,
# pesquisa-global2.png and pesquisa-global.png into OUT_DIR (default
# BUILD_DIR/screenshots).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$build/screenshots}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target lookup_dialogs_tests -j 2
mkdir -p "$out"
LC_ALL=C.UTF-8 TZ=America/Sao_Paulo ERP_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/lookup_dialogs_tests" --gtest_filter=Comum.Screenshots
ls -l "$out"/pesquisa-multipla.png "$out"/pesquisa-global2.png "$out"/pesquisa-global.png
