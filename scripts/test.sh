#!/bin/sh
# Everything CI runs, from a fresh Debian 12 machine:
#   1. install packages, build, run the unit tests (CTest label "unit");
#   2. the unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer,
#      and the concurrency tests under ThreadSanitizer;
#   3. the fuzz targets for a bounded time;
#   4. the scanner page's unit and browser tests;
#   5. the end-to-end tests in a real window under Xvfb (label "e2e").
# Each stage builds in a folder of its own below the source tree.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="${VARDLUNE_JOBS:-2}"
fuzz_seconds="${VARDLUNE_FUZZ_SECONDS:-30}"

stage() { printf '\n=== %s ===\n' "$*"; }

stage setup
./scripts/setup.sh

stage "build and unit tests"
# The end-to-end tests need the application's test hooks, which release
# builds never carry, so the tested build lives apart from build/.
cmake -S . -B build-test -G Ninja -DVARDLUNE_TEST_HOOKS=ON >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test -L unit --output-on-failure -j"$jobs"

stage "unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DVARDLUNE_SANITIZE=address,undefined \
  -DVARDLUNE_BUILD_APP=OFF -DVARDLUNE_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs" --target unit_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ./build-asan/tests/unit_tests --gtest_brief=1

stage "concurrency tests under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DVARDLUNE_SANITIZE=thread \
  -DVARDLUNE_BUILD_APP=OFF -DVARDLUNE_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target unit_tests
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/unit_tests --gtest_filter='*Concurrency*' --gtest_brief=1

stage "fuzz targets, ${fuzz_seconds}s each"
./fuzz/run.sh "$fuzz_seconds" 1

stage "scanner page"
(cd web && npm ci --no-audit --no-fund --loglevel=error && npm run ci)

stage "end-to-end tests in a real window"
if ctest --test-dir build-test -N -L e2e | grep -q 'Total Tests: [1-9]'; then
  ctest --test-dir build-test -L e2e --output-on-failure
else
  echo "no end-to-end tests in this build"
fi

stage "all tests passed"
