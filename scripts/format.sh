#!/usr/bin/env bash
# format.sh [--check] : formats every tracked C and C++ file with the layout of .clang-format
# (clang-format-14); with --check it changes nothing and fails when a file is not in that layout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--check" ]; then
  clang-format-14 --dry-run --Werror "${files[@]}"
else
  clang-format-14 -i "${files[@]}"
fi
