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
stdbuf -oL "$viewer" "${files[@]}" </dev/null >viewer.log 2>&1 &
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
sleep 8
"$grab" grab "$shot"
rc=$?
# The splash window has the same title but is gone by now; take the largest.
best=0
for w in $(xdotool search --onlyvisible --name "Kestrava Viewer v2.04" 2>/dev/null); do
  geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
  eval "$geometry"
  if [ $((WIDTH * HEIGHT)) -gt "$best" ]; then
    best=$((WIDTH * HEIGHT))
    printf '%s\n' "$geometry" > geometry.txt
  fi
done
[ "$best" -gt 0 ] || rc=1
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $rc
