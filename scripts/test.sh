#!/usr/bin/env bash
# The project's test command: installs what is missing, then builds and tests
#   1. GCC with -Werror: every test, and every benchmark program once, short (label "bench");
#   2. clang with AddressSanitizer and UndefinedBehaviorSanitizer: every test, then a short run of
#      every fuzz target over its seeds;
#   3. clang with ThreadSanitizer: the tests that use threads.
# Before building, every C and C++ file must be in the layout of .clang-format and include only
# headers of its own or lower layers.
# At the end (also when a step fails) it prints the wall and CPU time of each phase.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
fuzz_budget=${HALVORN_FUZZ_BUDGET:-60}   # seconds for all fuzz targets together

# Phase times: wall clock, and the CPU time of the finished child processes (from /proc, read in
# this shell so that no subshell hides them).
phase_names=()
phase_wall=()
phase_cpu=()
ticks=$(getconf CLK_TCK)
now_ms() { local s; s=$(date +%s%N); echo $((s / 1000000)); }
children_ticks() {
  local stat
  read -r -a stat </proc/$$/stat
  echo $((stat[15] + stat[16]))
}
phase() {   # phase <name> <command...>
  local name=$1 start_ms start_ticks status=0
  shift
  echo "== $name"
  start_ms=$(now_ms)
  start_ticks=$(children_ticks)
  "$@" || status=$?
  phase_names+=("$name")
  phase_wall+=($(($(now_ms) - start_ms)))
  phase_cpu+=($(( ($(children_ticks) - start_ticks) * 1000 / ticks )))
  return "$status"
}
seconds() { printf '%d.%d' $(($1 / 1000)) $(($1 % 1000 / 100)); }
report_times() {
  local i total_wall=0 total_cpu=0
  echo "== phase times (wall s, CPU s; $jobs cores)"
  for i in "${!phase_names[@]}"; do
    printf '  %-34s %8s %9s\n' "${phase_names[$i]}" "$(seconds "${phase_wall[$i]}")" "$(seconds "${phase_cpu[$i]}")"
    total_wall=$((total_wall + phase_wall[i]))
    total_cpu=$((total_cpu + phase_cpu[i]))
  done
  printf '  %-34s %8s %9s\n' "total" "$(seconds "$total_wall")" "$(seconds "$total_cpu")"
}
trap report_times EXIT

run_ctest() {
  ctest --test-dir "build/$1" -j "$jobs" --output-on-failure --timeout 300 "${@:2}"
}
# The steps of a phase are joined by && (a function called as a condition runs without set -e).
build() {
  scripts/configure.sh "$1" && cmake --build "build/$1"
}
fuzz_all() {
  local targets each
  targets=$(ls fuzz/*Fuzz.cpp 2>/dev/null | wc -l)
  [ "$targets" -gt 0 ] || return 0
  # Every target gets the same time; they run side by side, one per core.
  each=$(( fuzz_budget / targets ))
  [ "$each" -gt 20 ] && each=20
  [ "$each" -lt 1 ] && each=1
  HALVORN_FUZZ_JOBS=$jobs scripts/fuzz.sh build/asan "$each"
}
tsan_tests() {
  if ctest --test-dir build/tsan -N -L threaded | grep -q "Total Tests: [1-9]"; then
    run_ctest tsan -L threaded
  else
    echo "no threaded tests"
  fi
}

phase "install missing packages" scripts/install-deps.sh
phase "layout (clang-format-14)" scripts/format.sh --check
phase "layers (includes go downward)" scripts/check-layers.sh
phase "1/3 GCC -Werror: build" build gcc
phase "1/3 GCC -Werror: tests" run_ctest gcc
phase "2/3 ASan+UBSan: build" build asan
phase "2/3 ASan+UBSan: tests" run_ctest asan
phase "2/3 ASan+UBSan: fuzz targets" fuzz_all
phase "3/3 TSan: build" build tsan
phase "3/3 TSan: threaded tests" tsan_tests
echo "== all builds passed"
