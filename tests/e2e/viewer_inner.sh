#!/usr/bin/env bash
# Runs inside its own X server (see viewer_e2e.sh): starts the viewer in the
# run folder $1, answers the channel dialogue of the default file with RGBA,
# waits for the frames and saves the screen to $2.
set -uo pipefail
run=$1 shot=$2 viewer=$3 grab=$4
cd "$run"
"$viewer" </dev/null >viewer.log 2>&1 &
pid=$!
dialog=$(timeout 60 xdotool search --sync --name "Select Channel Mode" | head -1)
if [ -z "$dialog" ]; then
  echo "no channel dialogue appeared"; kill "$pid"; cat viewer.log; exit 1
fi
sleep 1
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# The first of the four buttons is "RGBA".
xdotool mousemove --sync $((X + WIDTH / 8)) $((Y + HEIGHT / 2)) click 1
main=$(timeout 60 xdotool search --sync --onlyvisible --name "Kestrava Viewer v2.04" | tail -1)
sleep 8
"$grab" grab "$shot"
rc=$?
xdotool search --name "Kestrava Viewer v2.04" getwindowgeometry --shell "$main" > geometry.txt 2>/dev/null
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $rc
