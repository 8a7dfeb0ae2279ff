#!/usr/bin/env bash
# Runs inside its own X server (see viewer_e2e.sh and file_roads_e2e.sh):
# starts the viewer in the run folder $1, with the file $5 on its command line
# if given (the default file otherwise), answers the channel dialogue with
# RGBA, waits for the frames and saves the screen to $2 and the main window's
# geometry to geometry.txt.
set -uo pipefail
run=$1 shot=$2 viewer=$3 grab=$4
files=("${@:5}")
cd "$run"
# Line-buffered, so the log is whole when the viewer is stopped.
KESTRAVA_LINE_BUFFERED=1 "$viewer" "${files[@]}" </dev/null >viewer.log 2>&1 &
pid=$!
# A search walks the window tree; a window that closes meanwhile (the splash)
# makes that search fail with an X error, so search again until it appears.
dialog=""
for _ in $(seq 1 120); do
  dialog=$(xdotool search --name "Select Channel Mode" 2>/dev/null | head -1)
  [ -n "$dialog" ] && break
  sleep 0.5
done
if [ -z "$dialog" ]; then
  echo "no channel dialogue appeared"; kill "$pid"; cat viewer.log; exit 1
fi
sleep 1
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# The first of the four buttons is "RGBA".
xdotool mousemove --sync $((X + WIDTH / 8)) $((Y + HEIGHT / 2)) click 1
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh"
main_window() {
  local w
  w=$(mainwindow 1) && xdotool getwindowgeometry --shell "$w" > geometry.txt
}
# The frames come once the volume is uploaded, late on a loaded machine or in
# a sanitizer build: wait until the main window shows the volume in its 3D
# view (the left three quarters) and the screen has stopped changing, with
# the slice column (the right quarter) showing more than its frames and
# lines or, for a volume too small for that, no change for five seconds. A
# box in front of the volume (a refused or altered load) keeps it from being
# drawn and fails the run.
lit_in() { "$grab" lit "$shot" $((X + WIDTH * $1 / 100)) $((Y + HEIGHT * 12 / 100)) $((WIDTH * ($2 - $1) / 100)) $((HEIGHT * 78 / 100)) | cut -d' ' -f1; }
rc=1 steady=0
for _ in $(seq 90); do
  sleep 1
  kill -0 "$pid" 2>/dev/null || break
  main_window || continue
  # shellcheck disable=SC1091
  . ./geometry.txt
  [ -f "$shot" ] && mv "$shot" previous.png
  "$grab" grab "$shot" || break
  grep -qE "Loading 3D Texture maps|Creating 2D Texture maps" viewer.log && [ "$(lit_in 10 70)" -gt 200 ] || continue
  [ -f previous.png ] && [ "$("$grab" diff previous.png "$shot" "$X" "$Y" "$WIDTH" "$HEIGHT")" -lt 50 ] || { steady=0; continue; }
  steady=$((steady + 1))
  [ "$(lit_in 78 93)" -gt 2000 ] || [ $steady -ge 5 ] && { rc=0; break; }
done
[ $rc -eq 0 ] || echo "the volume was not drawn, or the screen never stopped changing (see $shot)"
main_window || rc=1
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $rc
