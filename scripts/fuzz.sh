#!/usr/bin/env bash
# fuzz.sh <build-dir> <seconds-per-target> [target...] : runs libFuzzer targets over their seeds
# (fuzz/corpus/<target>/) for the given time each; new inputs go to a scratch folder, never into
# the committed seeds. Exits non-zero on the first finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: fuzz.sh <build-dir> <seconds> [target...]}
seconds=${2:?usage: fuzz.sh <build-dir> <seconds> [target...]}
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
  exe="$build/fuzz/$t"
  seeds="$root/fuzz/corpus/$t"
  [ -x "$exe" ] || { echo "fuzz: $exe not built" >&2; exit 1; }
  mkdir -p "$scratch/$t" "$scratch/$t-artifacts"
  echo "fuzz: $t for ${seconds}s"
  dirs=("$scratch/$t")
  [ -d "$seeds" ] && dirs+=("$seeds")
  if ! ASAN_OPTIONS=detect_leaks=1 "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=65536 -artifact_prefix="$scratch/$t-artifacts/" -print_final_stats=0 "${dirs[@]}" \
       >"$scratch/$t.log" 2>&1; then
    tail -n 60 "$scratch/$t.log"
    mkdir -p "$root/build/fuzz-findings"
    cp -r "$scratch/$t-artifacts/." "$root/build/fuzz-findings/" || true
    echo "fuzz: $t found a fault (inputs kept in build/fuzz-findings)" >&2
    exit 1
  fi
  grep -E '^#[0-9]+.*DONE' "$scratch/$t.log" | tail -n 1 || true
done
