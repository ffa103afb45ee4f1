#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB) from a build folder and checks it: its file list,
# its dependencies, lintian (no error, no hardening tag), and apt's dry run of installing it, on
# this machine and on a Debian 12 with nothing installed. Prints the package's path last.
#   bash tools/build-package.sh [BUILD_DIR]        (default: build, configured as scripts/build.sh does)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja
# Only what the package holds; the tests are not needed for it.
cmake --build "$build" -j2 --target velmar velmar-cli velmar-cli-full velmar-xls-reader velmar_install_files
rm -f "$build"/velmar_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/velmar_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single velmar_*.deb" >&2; exit 1; }
deb=$(realpath "${debs[0]}")

# Exactly the installed files, nothing from the build tree (velmar.portable least of all).
if ! diff -u <(sort packaging/installed-files.txt) \
             <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort); then
  echo "the package's files differ from packaging/installed-files.txt" >&2
  exit 1
fi

# The libraries' packages come from dpkg-shlibdeps; the rest is named in packaging/CMakeLists.txt.
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libzip4 libxlsxwriter4 libsodium23 libreadstat1 fonts-farsiweb; do
  if ! grep -Eq "(^|, )$needed( |,|$)" <<<"$depends"; then
    echo "Depends lacks $needed: $depends" >&2
    exit 1
  fi
done

# No error, and none of the hardening tags (informational, so --fail-on does not see them): the
# programs are built with Debian's hardening flags.
findings=$(lintian --fail-on error --display-info "$deb") || { echo "$findings" >&2; exit 1; }
[ -z "$findings" ] || echo "$findings" >&2
if grep -q 'hardening-' <<<"$findings"; then
  echo "lintian finds the programs built without hardening" >&2
  exit 1
fi

# apt would install it here, and on a Debian 12 with nothing installed yet (an empty dpkg
# status), from the archive's package lists.
apt-get install --simulate -q "$deb" >/dev/null
if apt-cache show libqt6widgets6 >/dev/null 2>&1; then
  empty_status=$(mktemp)
  trap 'rm -f "$empty_status"' EXIT
  apt-get install --simulate -q -o Dir::State::status="$empty_status" "$deb" >/dev/null
fi
echo "$deb"
