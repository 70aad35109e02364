#!/usr/bin/env bash
# run-all.sh BIN_DIR SECONDS: runs every libFuzzer target briefly from its seeds.
set -euo pipefail
bin=$1; secs=$2
here=$(cd "$(dirname "$0")" && pwd)
status=0
for t in "$bin"/fuzz_*; do
  [ -x "$t" ] || continue
  name=$(basename "$t"); short=${name#fuzz_}
  work=$(mktemp -d)
  [ -d "$here/corpus/$short" ] && cp -r "$here/corpus/$short/." "$work/" 2>/dev/null || true
  if ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$here/../scripts/lsan.supp" "$t" "$work" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -print_final_stats=1 >"$work.log" 2>&1; then
    echo "fuzz $short: ok ($(grep -Eo "stat::number_of_executed_units: *[0-9]+" "$work.log" | grep -Eo "[0-9]+$" | tail -n1) runs)"
  else
    echo "fuzz $short: FAILED"; tail -n 40 "$work.log"; status=1
  fi
  rm -rf "$work" "$work.log"
done
exit $status
