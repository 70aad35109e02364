#!/usr/bin/env bash
# screenshot-report.sh [BUILD_DIR] [OUT_DIR]: under Xvfb, the report window in
# Portuguese and English (janela-pt.png, janela-en.png), and the printed
# report of a generated database of 3,000 titles: relatorio.pdf with its first
# page (relatorio-1.png), its second page, which has group breaks
# (relatorio-2.png), and its first summary page (relatorio-resumo.png).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$build/screenshots}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target plugin_reports_imagens erpdb_server -j 2
mkdir -p "$out"
LC_ALL=C.UTF-8 TZ=America/Sao_Paulo ERP_SOURCE_DIR="$here" ERP_BIN_DIR="$build/bin" ERP_SCREENSHOT_DIR="$out" \
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" \
  "$build/bin/plugin_reports_imagens" --gtest_brief=1
resumo=$(cat "$out/relatorio-resumo.txt")
pdftoppm -r 110 -png -f 1 -l 1 -singlefile "$out/relatorio.pdf" "$out/relatorio-1"
pdftoppm -r 110 -png -f 2 -l 2 -singlefile "$out/relatorio.pdf" "$out/relatorio-2"
pdftoppm -r 110 -png -f "$resumo" -l "$resumo" -singlefile "$out/relatorio.pdf" "$out/relatorio-resumo"
ls -l "$out"/janela-pt.png "$out"/janela-en.png "$out"/relatorio-1.png "$out"/relatorio-2.png "$out"/relatorio-resumo.png
