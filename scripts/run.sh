#!/bin/sh
# The main job on a fresh machine: install packages, build, and scan the
# home folder with a readable summary.  Extra arguments go to `vardlune scan`
# (for example --json, --max-entries 1000000).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
./scripts/setup.sh
cmake -S . -B build -G Ninja -DVARDLUNE_TEST_HOOKS=OFF >/dev/null
cmake --build build -j"${VARDLUNE_JOBS:-2}" >/dev/null
exec ./build/vardlune scan "$@"
