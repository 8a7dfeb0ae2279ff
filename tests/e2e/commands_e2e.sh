#!/usr/bin/env bash
# The commands that are neither editors nor file roads, end to end, in the
# built viewer under its own X server: on the sample, "Label" (after a lower
# threshold set in the transfer-function editor) writes the cell report and
# repaints the volume, "Filter" and "VertFinder" change the view, and the
# "Windows" menu shows the channel editor and the image-server client.
# Arguments: the viewer, the screen grabber, the run folder.
set -euo pipefail
# shellcheck source=xserver.sh
. "$(dirname "$0")/xserver.sh"
viewer=$(realpath "$1") grab=$(realpath "$2") run=$(realpath "$3")
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$run"/. "$work"/

if ! xrun 1280x1024x24 timeout 420 \
  bash "$here/commands_inner.sh" "$work" "$viewer" "$grab"; then
  echo "---- viewer log ----"
  cat "$work/viewer.log" 2>/dev/null || true
  keep="${TMPDIR:-/tmp}/kestrava_commands_failed"
  rm -rf "$keep"
  mkdir -p "$keep"
  cp "$work"/*.png "$keep"/ 2>/dev/null || true
  echo "screenshots kept in $keep"
  exit 1
fi
