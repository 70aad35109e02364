#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole suite, then again under
# address and undefined-behaviour sanitizers, then runs every fuzz target briefly.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
jobs=$(nproc)

echo "== build and test"
"$here/scripts/build.sh" "$here/build-test" -DERP_WERROR=ON -DERP_BENCH=ON
ctest --test-dir "$here/build-test" --output-on-failure -j "$jobs" | tee "$here/build-test/ctest-summary.log"

echo "== sanitizers (address with leak detection, undefined)"
"$here/scripts/build.sh" "$here/build-asan" -DERP_WERROR=ON -DERP_BENCH=OFF -DERP_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions="$here/scripts/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$here/build-asan" --output-on-failure -j "$jobs"

echo "== fuzz (brief)"
CC=clang CXX=clang++ "$here/scripts/build.sh" "$here/build-fuzz" -DERP_FUZZ=ON
"$here/fuzz/run-all.sh" "$here/build-fuzz/bin" "${ERP_FUZZ_SECONDS:-20}"

echo "== summary: the suite passed, also under sanitizers; the fuzz targets found nothing"
grep -E "tests passed|tests failed" "$here/build-test/ctest-summary.log" | tail -n 1
