#!/usr/bin/env bash
# configure.sh <gcc|asan|tsan> : configures one of the project's builds in build/<name>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?usage: configure.sh gcc|asan|tsan}
case "$kind" in
  gcc)  args=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release -DHALVORN_WERROR=ON) ;;
  asan) args=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug
              "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"
              -DHALVORN_SANITIZE=address,undefined -DHALVORN_FUZZ=ON -DHALVORN_BENCH=OFF) ;;
  tsan) args=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug
              "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"
              -DHALVORN_SANITIZE=thread -DHALVORN_THREADED_TESTS_ONLY=ON -DHALVORN_BENCH=OFF -DHALVORN_TOOLS=OFF) ;;
  *) echo "unknown build: $kind" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$kind" -G Ninja "${args[@]}" >/dev/null
