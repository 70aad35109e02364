# Sourced by the screenshot scripts: BUILD_DIR and OUT_DIR from the first two
# arguments, a configured build tree, and a program run under Xvfb with the
# tests' environment and ERP_SCREENSHOT_DIR pointing at OUT_DIR.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
out=${2:-$build/screenshots}
mkdir -p "$out"

# shots_build TARGET...: configures the tree once, then builds the targets.
shots_build() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" --target "$@" -j 2
}

# shots_run PROGRAM [ARGS...]: runs build/bin/PROGRAM on a virtual display.
shots_run() {
  local program=$1; shift
  LC_ALL=C.UTF-8 TZ=America/Sao_Paulo ERP_SOURCE_DIR="$here" ERP_BIN_DIR="$build/bin" ERP_SCREENSHOT_DIR="$out" \
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" "$build/bin/$program" "$@"
}
