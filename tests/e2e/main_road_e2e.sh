#!/usr/bin/env bash
# The main road of a user, end to end, in the built viewer under its own X
# server: start without a volume, open a TIFF stack from the menu, shape the
# transfer function, clip, measure and save the measurement, extract and save
# a surface, record a short movie.
# Each step is driven from outside (keys, shortcuts, clicks on the windows by
# their titles) and checked on what the user gets: the pictures change, the
# files are written and read as their formats say (see main_road_inner.sh).
# Arguments: the viewer, the screen grabber, the run folder, the volume tool.
set -euo pipefail
# shellcheck source=xserver.sh
. "$(dirname "$0")/xserver.sh"
viewer=$(realpath "$1") grab=$(realpath "$2") run=$(realpath "$3") tool=$(realpath "$4")
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$run"/. "$work"/
# No volume at start; a window small enough that the editors, moved beside
# it, never cover the 3D view.
sed -i -e 's|^file_default_filename = .*|file_default_filename = ""|' \
  -e 's|^window_width = .*|window_width = 900|' -e 's|^window_height = .*|window_height = 700|' "$work/settings.ini"
"$tool" ball "$work/ball"
mkdir "$work/out"

if ! xrun 2560x1440x24 timeout 840 \
  bash "$here/main_road_inner.sh" "$work" "$viewer" "$grab"; then
  echo "---- viewer log ----"
  cat "$work/viewer.log" 2>/dev/null || true
  keep="${TMPDIR:-/tmp}/kestrava_main_road_failed"
  rm -rf "$keep"
  mkdir -p "$keep"
  cp "$work"/*.png "$keep"/ 2>/dev/null || true
  echo "screenshots kept in $keep"
  exit 1
fi
