#!/usr/bin/env bash
# check-layers.sh : fails when a C or C++ file includes a project header of a higher layer, or of
# another folder of its own layer, and when an interface header of platform/ names SDL (only the
# backend folders do). The layers are the table below; docs/architecture.md says what each holds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Rank and folder, lowest layer first, then the folder's parts. A file belongs to the longest
# folder that holds it. A file may include its own folder and folders of lower rank; folders of one
# rank never include each other. The parts of a folder (its sub-folders named after it) are one
# layer split by concern: they and their folder may include each other, and lower ranks only.
# Every folder with code is listed, so a new one has to be placed here; below game/ a file in a
# folder that is neither listed nor a listed part fails.
layers='
0  platform
1  framework
1  net
2  engine
2  updater
3  engine/dx8
3  audio
3  net/game
3  ui
3  samples
4  app
5  game/world           objects library mission
6  game/world/flow
6  game/screens/update
6  game/screens/webcam
7  game/screens         front online craft mission hud results
8  game/app
9  tools
10 tests
11 bench
11 fuzz
'

status=0

# Tracked and new (not ignored) files alike, so the check holds before a commit too.
if ! git grep --untracked -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- '*.h' '*.cpp' '*.c' |
  awk -v table="$layers" '
    BEGIN {
      count = split(table, rows, "\n")
      for (r = 1; r <= count; ++r) {
        fields = split(rows[r], field, " ")
        if (fields >= 2) {
          rank[field[2]] = field[1] + 0
          for (p = 3; p <= fields; ++p) {
            part = field[2] "/" field[p]
            rank[part] = field[1] + 0
            layer[part] = field[2]
            layer[field[2]] = field[2]
          }
        }
      }
    }
    # The folder of a path: the path up to its last slash.
    function folder_of(path) {
      sub(/\/[^\/]*$/, "", path)
      return path
    }
    # The longest listed folder that holds `path`, or "" when none does.
    function place(path,    best, folder) {
      best = ""
      for (folder in rank) {
        if (index(path, folder "/") == 1 && length(folder) > length(best)) {
          best = folder
        }
      }
      return best
    }
    {
      colon = index($0, ":")
      file = substr($0, 1, colon - 1)
      rest = substr($0, colon + 1)
      line = substr(rest, 1, index(rest, ":") - 1)
      match(rest, /"[^"]+"/)
      included = substr(rest, RSTART + 1, RLENGTH - 2)
      from = place(file)
      to = place(included)
      if (from == "" || (index(file, "game/") == 1 && !(folder_of(file) in rank))) {
        if (!(file in reported)) {
          printf "%s: folder not in the layer table of scripts/check-layers.sh\n", file
          reported[file] = 1
        }
        bad = 1
      } else if (to == "") {
        printf "%s:%s: \"%s\" is in no folder of the layer table\n", file, line, included
        bad = 1
      } else if (from != to && rank[to] >= rank[from] && !(from in layer && layer[from] == layer[to])) {
        printf "%s:%s: %s (layer %d) includes \"%s\" of %s (layer %d)\n", file, line, from, rank[from],
               included, to, rank[to]
        bad = 1
      }
    }
    END { exit bad }
  '; then
  status=1
fi

# The interfaces of platform/ are free of the backend: SDL is named only in the backend folders.
if git grep --untracked -l SDL -- 'platform/*.h' ':!platform/sdl/*' ':!platform/*/sdl/*' ':!platform/d3d8/gl/*'; then
  echo "platform interface headers above name SDL; their SDL side belongs in a backend folder"
  status=1
fi

if [ "$status" -ne 0 ]; then
  echo "layer check failed"
else
  echo "layers: every include goes downward"
fi
exit "$status"
