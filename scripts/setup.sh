#!/bin/sh
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only runs dpkg-query and returns.
set -eu

PACKAGES="
build-essential cmake pkg-config ninja-build git
clang libclang-rt-dev clang-format
nlohmann-json3-dev libcli11-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev libxtst-dev
xvfb xauth x11-apps imagemagick openssl
ncdu gdu hyperfine python3 time
help2man dpkg-dev file lintian desktop-file-utils appstream
chromium
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "setup: installing:$missing" >&2
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  # apt's own words go to standard output: run.sh keeps them in its log, so
  # that a failed install can be read there.
  $SUDO apt-get update -q
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -q --no-install-recommends $missing
fi
