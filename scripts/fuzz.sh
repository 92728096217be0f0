#!/usr/bin/env bash
# fuzz.sh <build-dir> <seconds-per-target> [target...] : runs libFuzzer targets over their seeds
# (fuzz/corpus/<target>/) for the given time each; new inputs go to a scratch folder, never into
# the committed seeds. HALVORN_FUZZ_JOBS targets run side by side (default 1). Exits non-zero when
# a target finds a fault (no further target is started then).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: fuzz.sh <build-dir> <seconds> [target...]}
seconds=${2:?usage: fuzz.sh <build-dir> <seconds> [target...]}
jobs=${HALVORN_FUZZ_JOBS:-1}
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/*Fuzz.cpp; do
    [ -e "$f" ] || continue
    targets+=("$(basename "$f" .cpp)")
  done
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/$t" ] || { echo "fuzz: $build/fuzz/$t not built" >&2; exit 1; }
done

# One target; its report is printed in one piece when it ends, so that side-by-side runs do not mix.
fuzz_one() {
  local t=$1 exe="$build/fuzz/$1" seeds="$root/fuzz/corpus/$1"
  local dirs=("$scratch/$t")
  mkdir -p "$scratch/$t" "$scratch/$t-artifacts"
  [ -d "$seeds" ] && dirs+=("$seeds")
  if ! ASAN_OPTIONS=detect_leaks=1 "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -artifact_prefix="$scratch/$t-artifacts/" -print_final_stats=0 "${dirs[@]}" \
       >"$scratch/$t.log" 2>&1; then
    echo "fuzz: $t for ${seconds}s"
    tail -n 60 "$scratch/$t.log"
    mkdir -p "$root/build/fuzz-findings"
    cp -r "$scratch/$t-artifacts/." "$root/build/fuzz-findings/" || true
    echo "fuzz: $t found a fault (inputs kept in build/fuzz-findings)" >&2
    return 1
  fi
  echo "fuzz: $t for ${seconds}s $(grep -E '^#[0-9]+.*DONE' "$scratch/$t.log" | tail -n 1 || true)"
}

failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  [ "$failed" -eq 0 ] || break
  fuzz_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
