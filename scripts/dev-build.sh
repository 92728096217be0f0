#!/usr/bin/env bash
# dev-build.sh <gcc|asan|tsan> [ninja target...] : configures when needed and builds, one build at a
# time on this machine (several developers may share the tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?usage: dev-build.sh gcc|asan|tsan [target...]}
shift
exec 9>/tmp/halvorn-build.lock
flock 9
if [ ! -f "$root/build/$kind/build.ninja" ]; then
  "$root/scripts/configure.sh" "$kind"
fi
cmake --build "$root/build/$kind" -- "$@"
