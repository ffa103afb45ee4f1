#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Its data files live beside the
# executable (build/bin). Without a display, it runs on a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/bin/velmar
fi
exec build/bin/velmar
