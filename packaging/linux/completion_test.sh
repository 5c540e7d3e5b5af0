#!/bin/bash
# The bash completion of vardlune against the tool it was made for:
#   completion_test.sh COMPLETION_FILE VARDLUNE
# Every subcommand and every option that the tool's --help names is offered,
# an option's value is left alone, trash completes file names, and every
# command name offered after `call` is one the tool knows.  Prints one line
# per failure; exit 0 when there is none.
set -u
completion="$1"
tool="$2"
failures=0
fail() {
  echo "completion_test: $*" >&2
  failures=$((failures + 1))
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/files"
: >"$work/files/report one.txt"

# shellcheck source=/dev/null
. "$completion"
[ "$(complete -p vardlune 2>/dev/null)" = "complete -F _vardlune vardlune" ] ||
  fail "sourcing $completion does not register _vardlune for vardlune"

# The words offered for the command line "$1" (the cursor at its end), one a line.
offered() {
  read -r -a COMP_WORDS <<<"$1"
  case "$1" in *" ") COMP_WORDS+=("") ;; esac
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vardlune
  printf '%s\n' "${COMPREPLY[@]}"
}
expect_offered() {
  offered "$1" | grep -qxF -- "$2" || fail "'$1' does not offer '$2' (offers: $(offered "$1" | paste -sd' ' -))"
}
expect_nothing() {
  [ -z "$(offered "$1")" ] || fail "'$1' offers: $(offered "$1" | paste -sd' ' -)"
}

subcommands="$("$tool" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')"
[ -n "$subcommands" ] || fail "no subcommands found in vardlune --help"
for sub in $subcommands; do
  expect_offered "vardlune " "$sub"
  # Only the options the command lists: the notes below them name other
  # commands' flags in passing.
  for option in $("$tool" "$sub" --help | sed -n '/^Options:/,/^$/p' | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,'); do
    expect_offered "vardlune $sub ${option:0:2}" "$option"
  done
done
expect_offered "vardlune sc" "scan"
expect_offered "vardlune scan --max-d" "--max-depth"
expect_nothing "vardlune scan --max-depth "
expect_offered "vardlune scan --max-depth 3 --js" "--json"
here="$PWD"
cd "$work/files" || exit 1
expect_offered "vardlune trash --yes rep" "report one.txt"
cd "$here" || exit 1
expect_nothing "vardlune call scan_environment "

url="$("$tool" env --json | grep -o '"uiUrl":"[^"]*"' | cut -d'"' -f4)"
names="$(offered "vardlune call ")"
[ -n "$names" ] || fail "'vardlune call ' offers no command name"
for name in $names; do
  "$tool" policy "$name" main "$url" >/dev/null || fail "'vardlune call ' offers $name, which the tool refuses"
done

exit $((failures > 0))
