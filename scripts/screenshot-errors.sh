#!/usr/bin/env bash
# screenshot-errors.sh [BUILD_DIR] [OUT_DIR]: shows the error window and the
# accounting inconsistency listing under Xvfb over a fixture database and
# writes erro.png, inconsistencias.png and inconsistencias-relatorio.png (the
# first page of the listing's report) into OUT_DIR (default BUILD_DIR/screenshots).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$build/screenshots}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target errors_tests -j 2
mkdir -p "$out"
LC_ALL=C.UTF-8 TZ=America/Sao_Paulo ERP_SOURCE_DIR="$here" ERP_BIN_DIR="$build/bin" ERP_SCREENSHOT_DIR="$out" \
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" \
  "$build/bin/errors_tests" --gtest_filter='Contabilizacao.Screenshots' --gtest_brief=1
ls -l "$out"/erro.png "$out"/inconsistencias.png "$out"/inconsistencias-relatorio.png
