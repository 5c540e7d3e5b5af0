#!/bin/sh
# The main job on a fresh machine: install packages, build, and scan the
# home folder with a readable summary.  Extra arguments go to `vardlune scan`
# (for example --json, --max-entries 1000000).  It prints one line per stage
# on standard error (standard output is the scan's alone) and keeps what the
# tools said in build/run.log, which it names when a stage fails.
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
jobs="${VARDLUNE_JOBS:-2}"
mkdir -p build
log="$root/build/run.log"
: >"$log"
status="$root/build/run.status"
tty=false
if [ -t 2 ]; then tty=true; fi

stage() { printf '%s\n' "$1" >&2; }

failed() {
  {
    echo "run.sh: $1 failed. The last lines of the log:"
    tail -n 15 "$log" | sed 's/^/  /'
    echo "The full log: $log"
  } >&2
  exit 1
}

# Runs a command with its output in the log only.
quietly() {
  what="$1"
  shift
  echo "== $*" >>"$log"
  "$@" >>"$log" 2>&1 || failed "$what"
}

# Builds the given targets, counting ninja's steps ("[n/m]") on one line.
build() {
  stage_text="building $*…"
  stage "$stage_text"
  echo "== cmake --build build --target $*" >>"$log"
  rm -f "$status"
  # The status is kept in a file: a pipe's own status is the last command's.
  { cmake --build build -j"$jobs" --target "$@" 2>&1; echo $? >"$status"; } | {
    steps=""
    while IFS= read -r line; do
      printf '%s\n' "$line" >>"$log"
      case "$line" in
        \[*/*\]*)
          steps="${line%%]*}"
          steps="${steps#\[}"
          if $tty; then printf '\r%s (%s of %s)' "$stage_text" "${steps%/*}" "${steps#*/}" >&2; fi
          ;;
      esac
    done
    if $tty && [ -n "$steps" ]; then printf '\n' >&2; fi
  }
  [ "$(cat "$status" 2>/dev/null)" = 0 ] || failed "building $*"
}

stage "installing packages (scripts/setup.sh; quick when they are present)…"
quietly "installing packages" ./scripts/setup.sh

if [ "${1:-}" = "--window" ]; then
  shift
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh --window: no display to open the window on (DISPLAY is not set)" >&2
    exit 1
  fi
  command -v npm >/dev/null || { echo "run.sh --window: the page is built with npm (node 20.19 or later)" >&2; exit 1; }
  stage "configuring the build…"
  quietly "configuring the build" cmake -S . -B build -G Ninja -DVARDLUNE_TEST_HOOKS=ON
  build vardlune-lite-test-hooks vardlune-dev-server
  stage "building the scanner page (npm)…"
  if [ ! -d web/node_modules ]; then
    quietly "installing the page's packages" npm --prefix web ci --no-audit --no-fund
  fi
  quietly "building the scanner page" npm --prefix web run build
  stage "opening the window…"
  exec ./build/vardlune-dev-server "$root/web/dist"
fi

stage "configuring the build…"
quietly "configuring the build" cmake -S . -B build -G Ninja
build vardlune vardlune-lite
stage "scanning ${HOME:-the home folder}…"
exec ./build/vardlune scan "$@"
