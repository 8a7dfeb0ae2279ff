#!/usr/bin/env bash
# The built viewer started in a fresh copy of the run folder (default
# settings.ini, Shaders/, icons/, the generated sample) under its own X
# server: the splash, then the main window; a screenshot of the whole screen
# must show the sample's colours in the 3D view and in each slice view. The
# sample loads at its full size, and every icon the program names exists.
# Arguments: the viewer, the screen grabber, the run folder.
set -euo pipefail
# shellcheck source=xserver.sh
. "$(dirname "$0")/xserver.sh"
viewer=$1 grab=$2 run=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$run"/. "$work"/
here="$(cd "$(dirname "$0")" && pwd)"
shot="$work/screen.png"

xrun 1280x1024x24 bash "$here/viewer_inner.sh" "$work" "$shot" "$viewer" "$grab" || {
  echo "the viewer did not come up"; cat "$work/viewer.log"; exit 1; }
grep -q "window_main_screen: 0" "$work/viewer.log" || { echo "no splash window"; exit 1; }
# The default settings.ini sets the texture limit after the quality keys, so
# the sample loads at its full size, not resampled.
grep -qx "Volume: 256 256 128" "$work/viewer.log" || { echo "the sample was not loaded"; exit 1; }
if grep -q "^Resized Dimensions:" "$work/viewer.log"; then
  echo "the sample was resampled:"; grep -A1 "^Original Dimensions:" "$work/viewer.log"; exit 1
fi
# Every icon the program names is in the run folder.
missing=0
for icon in $(grep -rhoE '"icons/[^"]+"' "$here/../.."/{app,editors,widgets,transfer,analysis,clipmeasure} \
                --include=*.cpp --include=*.h | tr -d '"' | sort -u); do
  [ -f "$run/$icon" ] || { echo "missing icon: $icon"; missing=1; }
done
[ $missing -eq 0 ] || exit 1
# shellcheck disable=SC1091
. "$work/geometry.txt"

fail=0
# region NAME X0 Y0 X1 Y1 (fractions of the main window) MINRED MINGREEN MINBLUE
region() {
  local name=$1 x=$((X + WIDTH * $2 / 100)) y=$((Y + HEIGHT * $3 / 100))
  local w=$((WIDTH * ($4 - $2) / 100)) h=$((HEIGHT * ($5 - $3) / 100))
  read -r red green blue < <("$grab" count "$shot" "$x" "$y" "$w" "$h")
  echo "$name: red $red green $green blue $blue"
  if [ "$red" -lt "$6" ] || [ "$green" -lt "$7" ] || [ "$blue" -lt "$8" ]; then
    echo "  $name shows too little of the volume"; fail=1
  fi
}
# The 3D view fills the left three quarters; the slice column (YZ, XY, XZ
# from the top) the right quarter.
region "3D view" 10 12 70 90 200 0 0
region "YZ view" 78 12 93 33 100 100 30
region "XY view" 78 39 93 60 100 100 30
region "XZ view" 78 66 93 88 100 100 30
if [ $fail -ne 0 ]; then
  cp "$shot" "${TMPDIR:-/tmp}/kestrava_e2e_failed.png"
  echo "screenshot kept in ${TMPDIR:-/tmp}/kestrava_e2e_failed.png"
fi
exit $fail
