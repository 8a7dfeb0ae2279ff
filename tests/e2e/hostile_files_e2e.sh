#!/usr/bin/env bash
# Files that never end or never open, given on the command line of the built
# viewer under its own X server: a .raw that is a FIFO and a surface .obj that
# is a link to /dev/zero. Each time the viewer must start, tell in a box why
# the file was refused, stay responsive (a shortcut still opens its file
# dialogue) and keep its memory small.
# Arguments: the viewer, the screen grabber, the run folder.
set -euo pipefail
# shellcheck source=xserver.sh
. "$(dirname "$0")/xserver.sh"
viewer=$(realpath "$1") grab=$(realpath "$2") run=$(realpath "$3")
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$run"/. "$work"/
sed -i -e 's|^file_default_filename = .*|file_default_filename = ""|' "$work/settings.ini"
# A good header whose voxel file is a FIFO; the RAW road's box keeps its old title.
printf 'Resolution: 8 8 8\n' > "$work/pipe.dat"
mkfifo "$work/pipe.raw"
ln -s /dev/zero "$work/endless.obj"

for run in "pipe.raw WARNING" "endless.obj ERROR"; do
  read -r file title <<<"$run"
  echo "---- $file"
  xrun 1280x1024x24 timeout 120 bash "$here/hostile_files_inner.sh" "$work" "$viewer" "$grab" \
    "$work/$file" "$title" || { echo "---- viewer log ----"; cat "$work/viewer.log" 2>/dev/null || true; exit 1; }
done
echo "every hostile file was refused with a box and the viewer stayed responsive"
