#!/bin/sh
# Fails when a C++ file in src/, tests/, bench/, fuzz/ or packaging/ differs
# from what clang-format makes of it under the project's .clang-format.  With
# --fix it rewrites them instead.
set -eu
cd "$(dirname "$0")/.."
files="$(git ls-files 'src/*.cc' 'src/*.h' 'tests/*.cc' 'tests/*.h' 'bench/*.cc' 'bench/*.h' 'fuzz/*.cc' 'fuzz/*.h' 'packaging/*.cc')"
if [ "${1:-}" = "--fix" ]; then
  # shellcheck disable=SC2086
  clang-format -i $files
  exit 0
fi
# shellcheck disable=SC2086
if ! clang-format --dry-run --Werror $files; then
  echo "check_format: the files above differ from .clang-format; run scripts/check_format.sh --fix" >&2
  exit 1
fi
