#!/usr/bin/env bash
# The project's test command: installs what is missing, then builds and tests
#   1. GCC with -Werror: every test;
#   2. clang with AddressSanitizer and UndefinedBehaviorSanitizer: every test, then a short run of
#      every fuzz target over its seeds;
#   3. clang with ThreadSanitizer: the tests that use threads.
# Before building, every C and C++ file must be in the layout of .clang-format.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
jobs=$(nproc)

echo "== layout (clang-format-14)"
scripts/format.sh --check
echo "== layers (includes go downward)"
scripts/check-layers.sh
fuzz_budget=${HALVORN_FUZZ_BUDGET:-120}   # seconds for all fuzz targets together

run_ctest() {
  ctest --test-dir "build/$1" -j "$jobs" --output-on-failure --timeout 300 "${@:2}"
}

echo "== 1/3 GCC, -Werror"
scripts/configure.sh gcc
cmake --build build/gcc
run_ctest gcc

echo "== 2/3 clang, AddressSanitizer + UndefinedBehaviorSanitizer, fuzz targets"
scripts/configure.sh asan
cmake --build build/asan
run_ctest asan
targets=$(ls fuzz/*Fuzz.cpp 2>/dev/null | wc -l)
if [ "$targets" -gt 0 ]; then
  each=$(( fuzz_budget / targets ))
  [ "$each" -gt 20 ] && each=20
  [ "$each" -lt 2 ] && each=2
  scripts/fuzz.sh build/asan "$each"
fi

echo "== 3/3 clang, ThreadSanitizer, threaded tests"
scripts/configure.sh tsan
cmake --build build/tsan
if ctest --test-dir build/tsan -N -L threaded | grep -q "Total Tests: [1-9]"; then
  run_ctest tsan -L threaded
else
  echo "no threaded tests"
fi
echo "== all builds passed"
