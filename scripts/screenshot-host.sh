#!/usr/bin/env bash
# screenshot-host.sh [OUT_DIR]: starts erp-host under Xvfb on a fresh demo
# database, opens the report modally and saves OUT_DIR/host.png and
# OUT_DIR/host-report.png (default OUT_DIR: build/screenshots).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$here/build/screenshots}
bin=${ERP_BIN:-$here/build/bin}
mkdir -p "$out"
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x900x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
TALMO_CONFIG="$work/conexao.ini" DISPLAY="$display" timeout 300 "$bin/erp-host" --database "$work/demo.db" --titles 500 \
  --open modal --screenshot "$out/host.png"
echo "saved $out/host.png and $out/host-report.png"
