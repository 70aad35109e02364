#!/usr/bin/env bash
# screenshots-lookup.sh [BUILD_DIR] [OUT_DIR]: draws the multiple-choice lookup
# dialog and the two earlier lookup dialogs under Xvfb, as a person sees them
# (marks, inactive rows in red, a hot title), and writes pesquisa-multipla.png,
# pesquisa-global2.png and pesquisa-global.png into OUT_DIR (default
# BUILD_DIR/screenshots).
set -euo pipefail
source "$(dirname "$0")/screenshots-common.sh"
shots_build lookup_dialogs_tests
shots_run lookup_dialogs_tests --gtest_filter=Comum.Screenshots
ls -l "$out"/pesquisa-multipla.png "$out"/pesquisa-global2.png "$out"/pesquisa-global.png
