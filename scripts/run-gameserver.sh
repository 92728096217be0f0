#!/usr/bin/env bash
# run-gameserver.sh [gameserver options] : builds the test game server, its key and the sample
# installation (GCC), then starts the server on 127.0.0.1 with the key the sample installation
# pins. Start the client beside it with scripts/run-client.sh; stop the server with Ctrl+C.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/configure.sh" gcc
cmake --build "$root/build/gcc" -j"$(nproc)" --target gameserver sample
exec "$root/build/gcc/tools/gameserver" --key "$root/build/gcc/server/server.key" "$@"
