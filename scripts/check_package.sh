#!/bin/sh
# The Debian package as users get it, from an already built tree:
#   scripts/check_package.sh [BUILD_DIR]     (default build/)
# makes the .deb with cpack (no compiling), runs lintian on it, installs it on
# this machine, checks the installed files (desktop entry, AppStream
# metadata, icon, manual page, bash completion), runs the installed
# `vardlune scan --json` on a temporary home, starts the installed
# application under Xvfb with the release-window tests (when the tree has
# them), and removes the package again, also when a check fails.
# Needs root, or sudo.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
package=vardlune-lite
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

failures=0
fail() {
  echo "check_package: $*" >&2
  failures=$((failures + 1))
}

if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  echo "check_package: $package is already installed on this machine; remove it first" >&2
  exit 1
fi

work="$(mktemp -d)"
installed=""
cleanup() {
  if [ -n "$installed" ]; then
    $SUDO dpkg --purge "$package" >/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "cpack"
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb="$(ls "$work/out"/"${package}"_*.deb)"
echo "package: $(basename "$deb")"

echo "lintian"
# Errors and warnings fail; the informational tags are listed, not failed.
lintian_status=0
lintian --fail-on error,warning --info "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v 'root privileges is not recommended' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings"

echo "install"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  exit 1
}
installed=yes

echo "installed files"
programs="$(dpkg -L "$package" | grep '^/usr/bin/' | sort | paste -sd' ' -)"
[ "$programs" = "/usr/bin/vardlune /usr/bin/vardlune-lite" ] || fail "the package installs these programs: $programs"
dpkg -L "$package" | grep -E 'test-hooks|dev-server|unit_tests|e2e|bench' && fail "the package holds test or development files"
desktop=/usr/share/applications/com.vardlune.lite.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net --pedantic /usr/share/metainfo/com.vardlune.lite.metainfo.xml ||
  fail "appstreamcli validate"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
for size in 16 32 48 256; do
  [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] || fail "no ${size}px icon $icon in the hicolor theme"
done
exec_program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
[ "$(command -v "$exec_program")" = "/usr/bin/$exec_program" ] || fail "the desktop entry starts $exec_program, not installed"

# Every subcommand the installed tool names has its section in the manual page.
for sub in $(vardlune --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }'); do
  gzip -dc /usr/share/man/man1/vardlune.1.gz | grep -qxF ".SS \"vardlune $sub\"" ||
    fail "the manual page has no section for vardlune $sub"
done
gzip -dc /usr/share/man/man1/vardlune-lite.1.gz | grep -q '^\.TH VARDLUNE-LITE 1' || fail "no manual page vardlune-lite(1)"
bash "$root/packaging/linux/completion_test.sh" /usr/share/bash-completion/completions/vardlune /usr/bin/vardlune ||
  fail "the installed bash completion"

echo "vardlune scan --json"
home="$work/home"
mkdir -p "$home/Documents/project" "$home/Downloads"
head -c 300000 /dev/zero >"$home/Documents/project/large.bin"
head -c 5000 /dev/zero >"$home/Downloads/small.bin"
(cd "$work" && env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 vardlune scan --json >"$work/report.json") ||
  fail "vardlune scan --json exited with status $?"
python3 - "$work/report.json" "$home" <<'EOF' || fail "the installed tool's scan report"
import json, sys
report = json.load(open(sys.argv[1]))
home = sys.argv[2]
checks = {
    "totalFiles": (report["totalFiles"], 2),
    "totalBytes": (report["totalBytes"], 305000),
    "root": ([r["path"] for r in report["roots"]], [home]),
    "largest file": (report["topFiles"][0]["path"], home + "/Documents/project/large.bin"),
    "cancelled": (report["cancelled"], False),
}
wrong = [f"{name}: {got!r}, expected {want!r}" for name, (got, want) in checks.items() if got != want]
for line in wrong:
    print(line, file=sys.stderr)
sys.exit(1 if wrong else 0)
EOF

tests="$build/tests/e2e/e2e_window_tests"
if [ -x "$tests" ]; then
  echo "the installed application under Xvfb"
  VARDLUNE_E2E_RELEASE_UNDER_TEST=/usr/bin/vardlune-lite "$tests" --gtest_filter='ReleaseApp.*' --gtest_brief=1 ||
    fail "the release-window tests against /usr/bin/vardlune-lite"
else
  echo "no release-window tests in $build (configure with -DVARDLUNE_TEST_HOOKS=ON): the window is not checked"
fi

echo "remove"
$SUDO dpkg --purge "$package" >/dev/null
installed=""
for file in /usr/bin/vardlune /usr/bin/vardlune-lite "$desktop"; do
  [ ! -e "$file" ] || fail "$file is still there after the package was removed"
done

if [ "$failures" -ne 0 ]; then
  echo "check_package: $failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
