#!/usr/bin/env bash
# What the end-to-end runs share inside their X server: finding the viewer's
# windows by title, clicking inside them, typing into Qt's file dialogue,
# waiting on a state and comparing screenshots of the 3D view. The caller
# sets pid (the viewer), grab (the screen grabber) and, before view3d, main
# (the main window).
say() { echo "[$(date +%T)] $*"; }
# (Inside $(...) it ends only that subshell: callers there add "|| fail".)
fail() {
  echo "FAIL: $*" >&2
  "$grab" grab failed.png
  kill "$pid" 2>/dev/null
  exit 1
}
alive() { kill -0 "$pid" 2>/dev/null || fail "the viewer ended"; }

# A search walks the window tree; a window that closes meanwhile (the splash)
# makes that search fail with an X error, so search again until it appears.
# window TITLE [SECONDS [SKIP]]: the id of the largest visible window of that
# title, passing over windows of the size SKIP ("W H").
window() {
  local title=$1 tries=$((${2:-20} * 4)) skip=${3:-} w best="" area=0 g
  for _ in $(seq "$tries"); do
    alive
    for w in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
      g=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
      eval "$g"
      [ -n "$skip" ] && [ "$WIDTH $HEIGHT" = "$skip" ] && continue
      if [ $((WIDTH * HEIGHT)) -gt "$area" ]; then
        area=$((WIDTH * HEIGHT))
        best=$w
      fi
    done
    [ -n "$best" ] && { echo "$best"; return 0; }
    sleep 0.25
  done
  return 1
}
# gone ID [SECONDS]: waits until the window is no longer shown.
gone() {
  local tries=$((${2:-20} * 4))
  for _ in $(seq "$tries"); do
    xdotool getwindowgeometry "$1" >/dev/null 2>&1 || return 0
    xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable" || return 0
    sleep 0.25
  done
  return 1
}
# The windows of the viewer shown now, one id a line.
shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort; }
# newwindow BEFORE [SECONDS]: a window shown now that was not in BEFORE (a
# dialogue without a title of its own).
newwindow() {
  local before=$1 tries=$((${2:-20} * 4)) w
  for _ in $(seq "$tries"); do
    alive
    w=$(comm -13 <(echo "$before") <(shown) | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.25
  done
  return 1
}
# opens ID DX DY [SECONDS]: clicks there until a modal dialogue the click
# opens is shown (under load a click now and then reaches no button; a
# click while the dialogue is up is blocked by it), and prints its id.
opens() {
  local before tries w
  before=$(shown)
  tries=$(((${4:-60} + 14) / 15))
  for _ in $(seq "$tries"); do
    at "$1" "$2" "$3"
    w=$(newwindow "$before" 15) && { echo "$w"; return 0; }
  done
  return 1
}
geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; }
click() { xdotool mousemove --sync "$1" "$2" click "${3:-1}"; }
# at ID DX DY [BUTTON]: a click at that place inside the window.
at() {
  geometry "$1"
  click $((X + $2)) $((Y + $3)) "${4:-1}"
}
# (--sync waits for good on a window that closed meanwhile)
focus() { timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null; }
# asked DIALOG SECONDS: a box over a file dialogue (a question, a file not
# found), which bears the dialogue's title.
asked() {
  local title w
  title=$(xdotool getwindowname "$1" 2>/dev/null) || return 1
  for _ in $(seq $(($2 * 4))); do
    w=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -vx "$1" | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.25
  done
  return 1
}
# filename ID PATH: types a path into Qt's own file dialogue and accepts it.
# Now and then, on a loaded machine, the dialogue takes the typed path only as
# far as its folder: it goes there and empties the name. The name is then
# typed again over whatever the field holds, after any box over the dialogue
# (a file not found) is closed.
filename() {
  local try box
  xdotool mousemove 0 0 # a pointer over the completion list would choose from it
  for try in 1 2 3; do
    focus "$1"
    xdotool key ctrl+a
    xdotool type --delay 8 "$2"
    xdotool key Return
    sleep 0.5
    # A completion list open under the name takes the first Return.
    gone "$1" 2 || xdotool key Return
    gone "$1" 10 && return 0
    say "the file dialogue did not take $2 (try $try), screenshot filename_$try.png"
    "$grab" grab "filename_$try.png"
    if box=$(asked "$1" 1); then
      focus "$box"
      xdotool key Return
      gone "$box" 5
    fi
  done
  fail "the file dialogue did not take $2"
}
# until SECONDS COMMAND...: retries the command until it succeeds.
until_ok() {
  local tries=$(($1 * 4))
  shift
  for _ in $(seq "$tries"); do
    alive
    "$@" && return 0
    sleep 0.25
  done
  return 1
}
# The 3D view: the left three quarters of the central area of the main
# window, below the tool bars.
view3d() {
  geometry "$main"
  VX=$((X + WIDTH * 10 / 100)) VY=$((Y + HEIGHT * 14 / 100))
  VW=$((WIDTH * 58 / 100)) VH=$((HEIGHT * 74 / 100))
}
shot() { "$grab" grab "$1" || fail "no screenshot"; }
# settle NAME: a screenshot once the 3D view has stopped changing (a frame
# drawn at full quality after the quick ones, a progress dialogue gone).
settle() {
  local n
  shot "$1"
  for _ in $(seq 40); do
    sleep 0.3
    mv "$1" settle_prev.png
    shot "$1"
    n=$(changed settle_prev.png "$1")
    [ "$n" -lt 50 ] && return 0
  done
  say "the 3D view of $1 did not settle"
}
# differs BEFORE NAME PIXELS [SECONDS]: waits until a picture of the 3D view
# differs from BEFORE in more than PIXELS, then lets it settle into NAME. A
# loaded machine draws the new frame late, and the old one stays steady until
# then, so settling alone can catch the old one.
differs() {
  for _ in $(seq $((${4:-60} * 2))); do
    alive
    shot "$2"
    [ "$(changed "$1" "$2")" -gt "$3" ] && break
    sleep 0.5
  done
  settle "$2"
}
lit() { "$grab" lit "$1" "$VX" "$VY" "$VW" "$VH"; }
changed() { "$grab" diff "$1" "$2" "$VX" "$VY" "$VW" "$VH"; }
# The size of a PNG file as "W H", from its header.
pngsize() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}
# mainwindow [SECONDS]: the id of the main window once it is shown (run in
# the run folder); the splash, of the same title, is told apart by the size
# of its image.
mainwindow() {
  window "Kestrava Viewer v2.04" "${1:-30}" "$(pngsize icons/splash.png 2>/dev/null)"
}
# shortcut ID KEY TITLE: presses KEY in the window until a window of that
# title opens. A window just given the focus takes its shortcuts only once Qt
# has made it active, which a slow (sanitizer) build may not have done yet.
shortcut() {
  local w
  for _ in 1 2 3 4 5; do
    focus "$1"
    xdotool key "$2"
    w=$(window "$3" 6) && { echo "$w"; return 0; }
  done
  return 1
}
