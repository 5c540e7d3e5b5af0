#!/bin/sh
# Builds the fuzz targets with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz (beside the sources; VARDLUNE_FUZZ_BUILD names another build
# folder of the same settings, such as the tests' build-asan) and runs each
# for a bounded time.
#   fuzz/run.sh [seconds per target, default 30] [seed]
# A failing input is saved as crash-<seed> in the current folder; replay it
# with build-fuzz/fuzz/<target>_fuzz crash-<seed>.
set -eu
seconds="${1:-30}"
seed="${2:-$(date +%s)}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VARDLUNE_FUZZ_BUILD:-$root/build-fuzz}"

cmake -S "$root" -B "$build" -G Ninja -DVARDLUNE_BUILD_APP=OFF -DVARDLUNE_BUILD_BENCH=OFF \
  -DVARDLUNE_BUILD_FUZZ=ON -DVARDLUNE_SANITIZE=address,undefined >/dev/null
for target in validate_trash_path dispatch_command; do
  cmake --build "$build" -j2 --target "${target}_fuzz"
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -seed="$seed" -dict="$root/fuzz/${target}.dict"
done
