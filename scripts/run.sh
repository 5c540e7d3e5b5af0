#!/bin/sh
# The main job on a fresh machine: install packages, build, and scan the
# home folder with a readable summary.  Extra arguments go to `vardlune scan`
# (for example --json, --max-entries 1000000).
#
# With --window instead: build the scanner page and open the real application
# on it, as users will see it.  The page is served from this checkout by
# vardlune-dev-server, which starts vardlune-lite-test-hooks: the packaged
# program's twin that can be pointed at a local server.  Both are built in
# build/ (with -DVARDLUNE_TEST_HOOKS=ON); build/vardlune-lite, the program
# users get, is never changed by that option.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
./scripts/setup.sh
jobs="${VARDLUNE_JOBS:-2}"

if [ "${1:-}" = "--window" ]; then
  shift
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh --window: no display to open the window on (DISPLAY is not set)" >&2
    exit 1
  fi
  command -v npm >/dev/null || { echo "run.sh --window: the page is built with npm (node 20.19 or later)" >&2; exit 1; }
  cmake -S . -B build -G Ninja -DVARDLUNE_TEST_HOOKS=ON >/dev/null
  cmake --build build -j"$jobs" --target vardlune-lite-test-hooks vardlune-dev-server >/dev/null
  (cd web && { [ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error; } && npm run build >/dev/null)
  exec ./build/vardlune-dev-server "$root/web/dist"
fi

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$jobs" --target vardlune vardlune-lite >/dev/null
exec ./build/vardlune scan "$@"
