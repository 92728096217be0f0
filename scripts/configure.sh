#!/usr/bin/env bash
# configure.sh <gcc|asan|tsan> : configures one of the project's builds in build/<name>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?usage: configure.sh gcc|asan|tsan}
# The GCC build is the one the client and the benchmarks run from: -O2, as distributions build.
# The ThreadSanitizer build compiles the libraries for a few dozen threaded tests, so it compiles
# without optimisation (a third less time; the checks are the same).
case "$kind" in
  gcc)  args=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release -DHALVORN_WERROR=ON
              "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG") ;;
  asan) args=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug
              "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"
              -DHALVORN_SANITIZE=address,undefined -DHALVORN_FUZZ=ON -DHALVORN_BENCH=OFF) ;;
  tsan) args=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug
              "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1"
              -DHALVORN_SANITIZE=thread -DHALVORN_THREADED_TESTS_ONLY=ON -DHALVORN_BENCH=OFF -DHALVORN_TOOLS=OFF) ;;
  *) echo "unknown build: $kind" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$kind" -G Ninja "${args[@]}" >/dev/null
