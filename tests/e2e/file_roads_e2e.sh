#!/usr/bin/env bash
# The built viewer started with a file on its command line (no default file
# in settings.ini), once with a RAW volume, once with a file of a PNG stack
# and once with a file of a 16-bit TIFF stack: each time the 3D view must
# show pixels other than the background.
# Arguments: the viewer, the screen grabber, the run folder, the volume tool.
set -euo pipefail
# shellcheck source=xserver.sh
. "$(dirname "$0")/xserver.sh"
viewer=$1 grab=$2 run=$3 tool=$4
here="$(cd "$(dirname "$0")" && pwd)"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$tool" write "$data"

fail=0
for file in "$data/cells.dat" "$data/stack/Slice000.png" "$data/deep/slice000.tif"; do
  work=$(mktemp -d)
  cp -r "$run"/. "$work"/
  sed -i 's|^file_default_filename = .*|file_default_filename = ""|' "$work/settings.ini"
  shot="$work/screen.png"
  if ! xrun 1280x1024x24 bash "$here/viewer_inner.sh" "$work" "$shot" "$viewer" "$grab" "$file"; then
    echo "$file: the viewer did not come up"; cat "$work/viewer.log"; fail=1; rm -rf "$work"; continue
  fi
  # shellcheck disable=SC1091
  . "$work/geometry.txt"
  drawn=$("$tool" drawn "$shot" $((X + WIDTH / 10)) $((Y + HEIGHT * 12 / 100)) $((WIDTH * 6 / 10)) $((HEIGHT * 78 / 100)))
  echo "$file: $drawn pixels drawn in the 3D view"
  if [ "$drawn" -lt 200 ]; then
    echo "  too few"; cp "$shot" "${TMPDIR:-/tmp}/kestrava_files_e2e_failed.png"; fail=1
  fi
  rm -rf "$work"
done
exit $fail
