#!/usr/bin/env bash
# Installs, from Debian's packages and only when missing, everything the build,
# the program and the tests need. Safe to run again.
set -euo pipefail

packages=(
  # build, and the checks CI runs on the sources
  cmake ninja-build pkg-config g++ clang-tidy
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n qt6-svg-dev
  libzip-dev libfreexl-dev libsodium-dev libxlsxwriter-dev libbenchmark-dev libsqlite3-dev
  libreadstat-dev
  # PDFs whose Persian text reads back as written (/ActualText), their pages compressed again
  libqpdf-dev libdeflate-dev
  # the confined .xls reader's system-call filter
  libseccomp-dev
  # fonts the screens and reports map to
  fonts-farsiweb fonts-noto-core fonts-dejavu-core fonts-liberation
  # the program on a desktop, and end-to-end runs without one
  xvfb xauth
  # independent readers the tests check files with
  sqlite3 poppler-utils python3-openpyxl python3-docx pandoc
  # SPSS and Stata files read back: PSPP and pandas
  pspp python3-pandas
  # workbook fixtures from other writers: .xls, .ods, and LibreOffice's own .xlsx and .ods
  python3-xlwt python3-odf libreoffice-calc-nogui
  # signs installers (tools/sign-installer.sh); the tests check its signatures
  openssl
  # kills a process at each disk sync, to test what the next start finds
  strace
  # a real web server for the downloader's tests (redirects to https, chunked, ranges)
  nginx
  # the clinic's shared database: Qt's PostgreSQL driver, and a server with pg_virtualenv for
  # the tests' throwaway clusters
  libqt6sql6-psql postgresql postgresql-common libpq-dev
  # the installed program: velmar-cli's manual page, the validators of its menu entry and
  # metainfo (tests/install)
  help2man desktop-file-utils appstream
  # its Debian package (tools/build-package.sh): shlibdeps, checks; the icon's renderer
  # (tools/make_icon.py)
  dpkg-dev file lintian librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
