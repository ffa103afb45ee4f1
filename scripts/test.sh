#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
chmod 700 "$XDG_RUNTIME_DIR"
cd build
ctest --output-on-failure -j2
# The shared database's tests (store, velmar-cli, four workstations at once) once more, on a
# throwaway PostgreSQL cluster that lasts for the command (pg_virtualenv sets PGHOST, PGPORT,
# PGUSER and PGPASSWORD; -t keeps it in a temporary folder, also as root, so that runs at once
# on one machine do not meet).
pg_virtualenv -t sh -c 'VELMAR_TEST_POSTGRES=1 ctest --output-on-failure -R "^tst_shared$"'
