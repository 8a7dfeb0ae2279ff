#!/usr/bin/env bash
# Runs inside its own X server (see main_road_e2e.sh): the viewer in the run
# folder $1 walks the main road. There is no window manager: windows are found
# by their titles, focused and moved with xdotool; buttons inside editors are
# reached at their places in the editor's window.
set -uo pipefail
work=$1 viewer=$2 grab=$3
cd "$work" || exit 1
KESTRAVA_LINE_BUFFERED=1 "$viewer" </dev/null >viewer.log 2>&1 &
pid=$!
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh"
# editor TITLE ICON: presses the tool button with that icon and moves the
# editor that opens to the top left corner of the screen, beside the main
# window.
editor() {
  local icon w
  icon=$("$grab" find start.png "icons/simple/$2.png") || { echo "no tool button with $2.png" >&2; return 1; }
  click $icon
  w=$(window "$1" 60) || { echo "no window \"$1\"" >&2; return 1; }
  xdotool windowmove --sync "$w" 0 0 2>/dev/null || xdotool windowmove "$w" 0 0
  sleep 0.5
  echo "$w"
}

# Places of the controls inside the editors (x y from the window's corner),
# as Qt lays the editors out here; a changed layout shows in the screenshot
# failed.png, from which they are measured again.
TF_LUMINANCE="70 244"   # "Luminance" of the transfer-function editor
CLIP_PLANE_BOX="83 186" # the plane box of the clipping editor
MEAS_NEW="74 254" MEAS_SAVE="74 117"
MEAS_LINE="233 183" MEAS_OK="233 527" # in the Measurement Editor
ISO_NEW="74 186" ISO_SAVE="74 117"
ISO_VALUE="31 318" ISO_OK="71 598" # the value slider's handle, "OK" of the item dialogue
MOVIE_CHOOSE="164 87" MOVIE_ROTATION="164 312"
MOVIE_ANGLE="141 45" MOVIE_OK="141 148" # in the rotation dialogue

# ---- start
main=$(window "Kestrava Viewer v2.04" 60) || fail "no main window"
until_ok 10 grep -q showNormal viewer.log || true
sleep 1
main=$(mainwindow 30) || fail "no main window"
geometry "$main"
say "main window $WIDTH x $HEIGHT at $X,$Y"

view3d
shot empty.png

# ---- open the TIFF stack: Ctrl+S, a name typed into the file dialogue,
# RGBA in the channel dialogue
dialog=$(shortcut "$main" ctrl+s "Open") || fail "Ctrl+S opened no file dialogue"
filename "$dialog" "$work/ball/ball000.tif"
channel=$(window "Select Channel Mode" 60) || fail "no channel dialogue"
geometry "$channel"
click $((X + WIDTH / 8)) $((Y + HEIGHT / 2))
drawn() { settle start.png && [ "$(changed empty.png start.png)" -gt 2000 ]; }
until_ok 30 drawn || fail "the stack was not drawn: $(lit start.png)"
say "stack drawn: $(lit start.png)"

# ---- shape the transfer function: in the editor, "Luminance", then in its
# histogram drag the second point of the ramp (value 64) up near the top, so
# that every value above it comes out bright
tf=$(editor "Transfer Function Editor" function) || fail "no transfer-function editor"
at "$tf" $TF_LUMINANCE
sleep 0.5
shot tf_editor.png
geometry "$tf"
read -r hx hy hw hh < <("$grab" box tf_editor.png 128 128 128 "$X" "$Y" "$WIDTH" "$HEIGHT") ||
  fail "no histogram in the transfer-function editor"
# The graph fills the painted grey square but for a tenth on each side.
gx=$((hx + hw / 10)) gy=$((hy + hh / 10)) gw=$((hw * 8 / 10)) gh=$((hh * 8 / 10))
px=$((gx + gw / 4)) py=$((gy + gh * 3 / 4))
xdotool mousemove --sync "$px" "$py" mousedown 1
for k in 1 2 3 4 5 6; do xdotool mousemove --sync "$px" $((py - gh * 3 * k / 32)); done
xdotool mouseup 1
differs start.png shaped.png 2000
d=$(changed start.png shaped.png)
say "transfer function shaped: $(lit shaped.png), $d pixels changed"
[ "$d" -gt 2000 ] || fail "the 3D view did not change with the transfer function ($d pixels)"
[ "$(lit shaped.png | cut -d' ' -f2)" -gt "$(lit start.png | cut -d' ' -f2)" ] ||
  fail "a raised curve did not brighten the volume"

# ---- clip: "Front" in the clipping editor's plane box (seen edge-on at the
# right of the box from the front), then the mouse wheel over the 3D view,
# which slides the selected plane into the box up to the ball's middle
clip=$(editor "Clipping Editor" cut) || fail "no clipping editor"
# plane NAME INDEX [SECONDS]: chooses the plane in the plane box's list and
# waits until the editor has taken this choice (a line more in the log). A
# choice from the open list counts even when that plane was chosen already.
selections() { grep -c "planespinbox_event: selected: $1" viewer.log; }
plane() {
  local seen before
  seen=$(selections "$2")
  before=$(shown)
  at "$clip" $CLIP_PLANE_BOX
  newwindow "$before" "${3:-60}" >/dev/null || fail "the plane box did not open its list"
  sleep 0.3
  xdotool type --delay 20 "$1"
  xdotool key Return
  until_ok "${3:-60}" [ "$(selections "$2")" -gt "$seen" ] || fail "plane $1 not selected"
}
plane Front 3
xdotool mousemove --sync $((VX + VW / 2)) $((VY + VH / 2))
xdotool click --repeat 90 --delay 20 5
# Choosing the plane again queues behind the wheel steps: once the editor has
# taken it, every step has moved the plane and its frame has been drawn,
# however slowly a loaded machine or a sanitizer build works through them
# (a sanitizer build at load 40 took more than 120 s).
plane Front 3 300
# Half the ball is cut away: a tenth less of the view is lit, the plane's
# outline drawn over it included (and the frame of the last step may still be
# on its way).
fewer() { [ "$(lit clipped.png | cut -d' ' -f1)" -lt $(($(lit shaped.png | cut -d' ' -f1) * 9 / 10)) ]; }
until_ok 60 eval 'shot clipped.png && fewer' || true
settle clipped.png
d=$(changed shaped.png clipped.png)
say "clipped: $(lit clipped.png), $d pixels changed"
[ "$d" -gt 2000 ] || fail "the 3D view did not change with the clipping plane ($d pixels)"
fewer || fail "the clipped volume covers no less of the view"

# ---- measure on "Left", the plane facing the viewer: "New" in the measuring
# editor, "Line", two clicks on the plane in the 3D view, "OK", then "Save"
# under a typed name
plane Left 4
meas=$(editor "Measuring Editor" ruler) || fail "no measuring editor"
before=$(shown)
at "$meas" $MEAS_NEW
popup=$(newwindow "$before" 60) || fail "\"New\" opened no Measurement Editor"
xdotool windowmove --sync "$popup" 0 750 2>/dev/null || xdotool windowmove "$popup" 0 750
sleep 0.5
at "$popup" $MEAS_LINE
sleep 0.3
click $((VX + VW / 2 - VW / 8)) $((VY + VH / 2))
sleep 0.5
click $((VX + VW / 2 + VW / 8)) $((VY + VH / 2))
sleep 0.5
at "$popup" $MEAS_OK
gone "$popup" 30 || fail "the Measurement Editor stayed open after OK"
at "$meas" $MEAS_SAVE
dialog=$(window "Save As" 60) || fail "\"Save\" opened no file dialogue"
filename "$dialog" "$work/out/ball.msr"
until_ok 60 grep -q "^VERT" out/ball.msr || fail "no measurement file written"
sleep 0.3
cat out/ball.msr
grep -qx "OBJECTCOUNT = 1" out/ball.msr || fail "the file does not hold one measurement"
grep -qx "OBJECTNAME = 'object1'" out/ball.msr || fail "no measurement named object1"
grep -qx "OBJECTTYPE = 'GL_LINES'" out/ball.msr || fail "the measurement is no line"
grep -q "^PLANE = 4 " out/ball.msr || fail "the measurement does not lie on plane Left"
[ "$(grep -c "^VERT = " out/ball.msr)" -eq 2 ] || fail "the line does not have two vertices"
length=$(sed -n 's/^OBJECTLENGTH = //p' out/ball.msr)
# Two clicks an eighth of the view either side of its middle lie some 10 to
# 60 units apart on a plane through a box 64 wide.
awk -v l="$length" 'BEGIN { exit !(l > 5 && l < 64) }' || fail "implausible length $length"
say "measured a line of length $length"

# ---- surface: "New" in the iso-surface editor, the iso value raised with
# the arrow keys, "OK"; then "Save" into a typed directory
iso=$(editor "Iso-Surface Editor" surface) || fail "no iso-surface editor"
before=$(shown)
at "$iso" $ISO_NEW
item=$(newwindow "$before" 60) || fail "\"New\" opened no item dialogue"
sleep 0.5
at "$item" $ISO_VALUE
xdotool key --repeat 40 --delay 5 Right
at "$item" $ISO_OK
gone "$item" 60 || fail "the item dialogue stayed open"
differs clipped.png surface.png 500
d=$(changed clipped.png surface.png)
say "surface extracted: $d pixels changed"
[ "$d" -gt 500 ] || fail "the 3D view shows no surface ($d pixels changed)"
at "$iso" $ISO_SAVE
dialog=$(window "Please pick a save directory." 60) || fail "\"Save\" asked for no directory"
filename "$dialog" "$work/out"
obj=out/Iso-Surface-0.obj
until_ok 60 grep -q "^f " "$obj" || fail "no surface file written"
sleep 0.5
# Counts in the header, lines, face indices, and the Euler characteristic of
# the faces' edges: a ball's surface is one closed sphere, V - E + F = 2.
read -r nv nf vlines flines bad euler < <(awk '
  /^NumbV / { nv = $2 } /^NumbF / { nf = $2 }
  /^v / { v++ }
  /^f / {
    f++
    for (i = 2; i <= 4; i++) if ($i < 1 || $i > nv) bad++
    for (i = 2; i <= 4; i++) {
      a = $i; b = (i == 4 ? $2 : $(i + 1))
      e[a < b ? a " " b : b " " a] = 1
    }
  }
  END { n = 0; for (k in e) n++; print nv + 0, nf + 0, v + 0, f + 0, bad + 0, v - n + f }' "$obj")
say "surface saved: $nv vertices, $nf faces, Euler characteristic $euler"
[ "$nv" -eq "$vlines" ] && [ "$nf" -eq "$flines" ] || fail "the counts ($nv, $nf) do not match the lines ($vlines, $flines)"
[ "$nv" -ge 50 ] && [ "$nv" -le 100000 ] || fail "implausible vertex count $nv"
[ "$bad" -eq 0 ] || fail "$bad face indices outside the vertices"
[ "$euler" -eq 2 ] || fail "the surface of the ball is not one closed surface (V - E + F = $euler)"

# ---- movie: "Movie Output", "Choose Output Directory" with a directory
# typed into the chooser, "Rotation", 40 degrees typed into the angle field
# of its dialogue, "OK": at the frame step of 8 that is the frames
# 100000.png to 100005.png (0, 8, ..., 40 degrees), each an image, the view
# turned between the first and the last
movie=$(editor "Movie Editor" movie) || fail "no movie editor"
mkdir -p movie
at "$movie" $MOVIE_CHOOSE
dialog=$(window "Please pick a save directory." 60) || fail "\"Choose Output Directory\" asked for no directory"
filename "$dialog" "$work/movie"
rot=$(opens "$movie" $MOVIE_ROTATION 60) || fail "\"Rotation\" opened no dialogue"
sleep 0.5
at "$rot" $MOVIE_ANGLE
xdotool key ctrl+a
xdotool type "40"
at "$rot" $MOVIE_OK
until_ok 60 test -s movie/100005.png || fail "the rotation movie wrote no sixth frame: $(ls movie | tr '\n' ' ')"
sleep 1
frames=$(ls movie | grep -c '^1000[0-9][0-9]\.png$')
[ "$frames" -eq 6 ] || fail "$frames frames instead of 6: $(ls movie | tr '\n' ' ')"
for f in movie/*.png; do
  read -r fw fh < <("$grab" size "$f") || fail "$f is no image"
  [ "$fw" -gt 16 ] && [ "$fh" -gt 16 ] || fail "$f is only $fw x $fh"
done
turned=$("$grab" diff movie/100000.png movie/100005.png 0 0 "$fw" "$fh")
say "movie recorded: $frames frames of $fw x $fh, $turned pixels differ between the first and the last"
[ "$turned" -gt 50 ] || fail "the first and the last frame show the same view"

say "main road walked"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
