#!/usr/bin/env bash
# unity-check.sh : compiles every target's sources as one batch, syntax only, so that two files of
# one target that define the same file-local name are found now rather than when a new file moves
# them into the same batch. Uses build/unity-check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build/unity-check
launcher=$dir/syntax-only
mkdir -p "$dir"
# The compiler checks syntax only and leaves an empty object; precompiled headers are made for real.
cat >"$launcher" <<'LAUNCHER'
#!/usr/bin/env bash
case " $* " in *c++-header*) exec "$@" ;; esac
out="" prev=""
for a in "$@"; do [ "$prev" = "-o" ] && out=$a; prev=$a; done
"$@" -fsyntax-only || exit $?
[ -n "$out" ] && : >"$out"
exit 0
LAUNCHER
chmod +x "$launcher"
# Links only leave their output behind: the programs that some tests run come before those tests.
cat >"$dir/no-link" <<'LAUNCHER'
#!/usr/bin/env bash
out="" prev=""
for a in "$@"; do [ "$prev" = "-o" ] && out=$a; prev=$a; done
[ -n "$out" ] && : >"$out"
exit 0
LAUNCHER
chmod +x "$dir/no-link"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DHALVORN_WERROR=ON \
  -DHALVORN_UNITY_BATCH=0 -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
  -DCMAKE_CXX_LINKER_LAUNCHER="$dir/no-link" -DCMAKE_C_LINKER_LAUNCHER="$dir/no-link" >/dev/null
cd "$dir"
units=$(ninja -t targets all | grep -o '^[^:]*Unity/unity_[0-9]*_cxx\.cxx\.o' | sort -u)
if ninja -k 0 $units >unity-check.log 2>&1 || ! grep -q '^FAILED: .*Unity/unity_' unity-check.log; then
  echo "unity check: no two files of a target define the same file-local name"
else
  grep -A20 '^FAILED: .*Unity/unity_' unity-check.log | grep -E 'error:' | sort -u
  exit 1
fi
