#!/bin/sh
# Everything CI runs, from a fresh Debian 12 machine:
#   1. install packages; the C++ format check; one build (build/) of the packaged programs, the
#      application's test-hooks twin, the tests and the benchmarks; the unit
#      tests (CTest label "unit");
#   2. the unit tests and the fuzz targets under AddressSanitizer +
#      UndefinedBehaviorSanitizer (one build), and the concurrency tests
#      under ThreadSanitizer (a build of the files that hold them);
#   3. the scanner page's unit and browser tests;
#   4. the end-to-end tests in a real window under Xvfb (label "e2e"), among
#      them the packaged application's own starts;
#   5. the Debian package of build/ (no compiling): lintian, installed on this
#      machine, its programs and files checked, removed again.
# After each stage the shell's `times` shows the CPU used so far (children:
# user, then system).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="${VARDLUNE_JOBS:-2}"
fuzz_seconds="${VARDLUNE_FUZZ_SECONDS:-30}"

cpu_log="$(mktemp)"
trap 'rm -f "$cpu_log"' EXIT
stage() {
  printf '\n=== %s ===\n' "$*"
  # Not in a pipeline: a subshell's `times` would not see this shell's children.
  times >"$cpu_log"
  printf 'CPU so far (user, system): %s\n' "$(tail -n 1 "$cpu_log")"
}

stage setup
./scripts/setup.sh

stage "format"
./scripts/check_format.sh

stage "build and unit tests"
# vardlune-lite in this build is the packaged program whatever the options;
# VARDLUNE_TEST_HOOKS=ON adds its twin with the test hooks beside it.  Line
# tables only for debugging: the same code, and a quarter less compiling.
cmake -S . -B build -G Ninja -DVARDLUNE_TEST_HOOKS=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -L unit --output-on-failure -j"$jobs"

# The sanitizer trees below keep line tables only: each is compiled in full
# for one run, and compiling is most of CI's CPU.  The AddressSanitizer tree
# is not optimised at all (a third less compiling than -O1, more than its
# slower tests give back); the ThreadSanitizer one lightly, as its tests are
# the threaded ones.
stage "unit tests and fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DVARDLUNE_SANITIZE=address,undefined "-DCMAKE_BUILD_TYPE=Debug" \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1" \
  -DVARDLUNE_BUILD_APP=OFF -DVARDLUNE_BUILD_BENCH=OFF -DVARDLUNE_BUILD_FUZZ=ON >/dev/null
cmake --build build-asan -j"$jobs" --target unit_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ./build-asan/tests/unit_tests --gtest_brief=1
VARDLUNE_FUZZ_BUILD="$root/build-asan" ./fuzz/run.sh "$fuzz_seconds" 1

stage "concurrency tests under ThreadSanitizer"
# Only the test files that hold a *Concurrency suite are built here.
tsan_sources="$(grep -l 'Concurrency' tests/*_test.cc | sed 's|^tests/||' | paste -sd';' -)"
cmake -S . -B build-tsan -G Ninja -DVARDLUNE_SANITIZE=thread "-DCMAKE_BUILD_TYPE=Debug" \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" \
  -DVARDLUNE_BUILD_APP=OFF -DVARDLUNE_BUILD_BENCH=OFF "-DVARDLUNE_UNIT_TESTS=$tsan_sources" >/dev/null
cmake --build build-tsan -j"$jobs" --target unit_tests
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/unit_tests --gtest_filter='*Concurrency*' --gtest_brief=1

stage "scanner page"
(cd web && npm ci --no-audit --no-fund --loglevel=error && npm run ci)

stage "end-to-end tests in a real window"
if ctest --test-dir build -N -L e2e | grep -q 'Total Tests: [1-9]'; then
  ctest --test-dir build -L e2e --output-on-failure
else
  echo "no end-to-end tests in this build"
fi

stage "the Debian package, installed"
./scripts/check_package.sh build

stage "all tests passed"
