#!/usr/bin/env bash
# The main job: installs what is missing, builds, and starts the host with the
# report on the embedded demo database (created on first run).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" -DERP_TESTS=OFF -DERP_BENCH=OFF
if [ ! -x "$here/build/bin/erp-host" ]; then
  echo "erp-host is not built yet; the libraries are built in $here/build/bin" >&2
  exit 1
fi
exec "$here/build/bin/erp-host" "$@"
