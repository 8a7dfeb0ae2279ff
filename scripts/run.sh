#!/usr/bin/env bash
# Builds the viewer, prepares its run folder (build/run: settings.ini,
# Shaders/, icons/ and the generated sample volume) and starts it there on the
# sample. `bash scripts/run.sh FILE` opens FILE (a .dat/.raw volume, one image
# of a stack, or any file the viewer opens by its extension) instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# The viewer opens its files relative to the run folder: make the argument absolute first.
args=()
if [ $# -gt 0 ]; then
  if [ -e "$1" ]; then args=("$(realpath "$1")"); else args=("$1"); fi
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the viewer needs an X11 or Wayland session (DISPLAY is not set)." >&2
  exit 1
fi

cd "$root"
bash scripts/deps.sh
if [ ! -f app/main.cpp ]; then
  echo "The viewer is not built yet: only its libraries and their tests exist so far."
  exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target kestrava kv_run_folder
cd build/run
exec ../app/kestrava "${args[@]}"
