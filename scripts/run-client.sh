#!/usr/bin/env bash
# run-client.sh: installs what is missing, builds the client (GCC), generates the sample
# installation build/gcc/sample and starts halvorn there in a window. Without a display it runs
# on a virtual one (Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/configure.sh" gcc
cmake --build "$root/build/gcc" -j"$(nproc)" --target sample
cd "$root/build/gcc/sample"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ./halvorn "$@"
fi
exec ./halvorn "$@"
