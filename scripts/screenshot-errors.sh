#!/usr/bin/env bash
# screenshot-errors.sh [BUILD_DIR] [OUT_DIR]: shows the error window and the
# accounting inconsistency listing under Xvfb over a fixture database and
# writes erro.png, inconsistencias.png and inconsistencias-relatorio.png (the
# first page of the listing's report) into OUT_DIR (default BUILD_DIR/screenshots).
set -euo pipefail
source "$(dirname "$0")/screenshots-common.sh"
shots_build errors_tests
shots_run errors_tests --gtest_filter='Contabilizacao.Screenshots' --gtest_brief=1
ls -l "$out"/erro.png "$out"/inconsistencias.png "$out"/inconsistencias-relatorio.png
