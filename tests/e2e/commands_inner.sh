#!/usr/bin/env bash
# Runs inside its own X server (see commands_e2e.sh): the viewer in the run
# folder $1 opens the sample, and the buttons of the "Analysis" tool bar and
# its "Windows" menu are pressed as a user presses them.
set -uo pipefail
work=$1 viewer=$2 grab=$3
cd "$work" || exit 1
KESTRAVA_LINE_BUFFERED=1 "$viewer" </dev/null >viewer.log 2>&1 &
pid=$!
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh"

# The "Min. Threshold" slider's handle in the transfer-function editor (x y
# from the window's corner), as Qt lays the editor out here; a changed layout
# shows in failed.png, from which it is measured again.
TF_MIN_THRESHOLD="247 584"

channel=$(window "Select Channel Mode" 60) || fail "no channel dialogue"
geometry "$channel"
click $((X + WIDTH / 8)) $((Y + HEIGHT / 2)) # "RGBA"
until_ok 60 grep -q "^Volume: 256 256 128" viewer.log || fail "the sample was not loaded"
main=$(mainwindow 60) || fail "no main window"
geometry "$main"
say "main window $WIDTH x $HEIGHT at $X,$Y"
view3d
settle start.png

# icon FILE: the centre of the tool-bar button showing that icon file at its
# own size (the tool bars at the top; the left one draws its icons smaller).
icon() { "$grab" find start.png "$1" || fail "no button with $1"; }
read -r fx fy < <(icon icons/quality.png) # "Filter": the first of its two
read -r lx ly < <(icon icons/onoff.png)   # "Label"
read -r tx ty < <(icon icons/simple/function.png)
geometry "$main"
[ "$fy" -eq "$ly" ] && [ "$lx" -gt "$fx" ] && [ "$ly" -lt $((Y + 100)) ] ||
  fail "\"Filter\" ($fx,$fy) and \"Label\" ($lx,$ly) are not side by side at the top"
# "VertFinder" follows "Label" as "Label" follows "Filter" (their texts are
# of about the same width): the second button with the same icon.
vx=$((lx + lx - fx)) vy=$ly
say "Filter at $fx,$fy, Label at $lx,$ly, VertFinder at $vx,$vy"

# runs BUTTON X Y LINE PICTURE PIXELS: clicks the button, waits until the
# console shows LINE and the texture reload after it, then a picture of the
# view once it stopped changing, in which more than PIXELS differ from the
# one before.
before=start.png
# (after a line of progress counts without its newline)
reloads() { grep -c "Loading Texture\.\.\.$" viewer.log; }
more_reloads() { [ "$(reloads)" -gt "$1" ]; }
runs() {
  local loads d
  loads=$(reloads)
  click "$2" "$3"
  until_ok 30 grep -q "^$4$" viewer.log || fail "\"$1\" did not run"
  # (a few seconds here; much longer in a sanitizer build)
  until_ok 240 more_reloads "$loads" || fail "\"$1\" reloaded no textures"
  # Away from the buttons: no highlight or tool tip in the pictures.
  xdotool mousemove --sync $((VX + VW / 2)) $((VY + VH + 20))
  differs "$before" "$5" "$6" 120
  d=$(changed "$before" "$5")
  say "\"$1\": $d pixels of the view changed"
  [ "$d" -gt "$6" ] || fail "\"$1\" left the view as it was ($d pixels changed)"
  before=$5
}

# ---- a lower threshold: "Min. Threshold" raised from 0 to 60 in the
# transfer-function editor, so that the dark background between the cells
# is no region of its own kind (at 0 every speck of noise is one)
click "$tx" "$ty"
tf=$(window "Transfer Function Editor" 30) || fail "no transfer-function editor"
xdotool windowmove --sync "$tf" 0 0 2>/dev/null || xdotool windowmove "$tf" 0 0
sleep 0.5
at "$tf" $TF_MIN_THRESHOLD
xdotool key --repeat 60 --delay 5 Right
sleep 0.5
focus "$tf"
xdotool key Escape
gone "$tf" 15 || fail "the transfer-function editor stayed open"
settle threshold.png
before=threshold.png

# ---- "Filter": an in-slice median of the red channel, which takes the
# specks out of the sample's faint red (on labelled cells it would change
# only their rims); the sample fills a small part of the view (some 1400
# pixels changed in a release build, 241 in a sanitizer build; a still
# screen differs in less than 50)
runs Filter "$fx" "$fy" "Filtering\.\.\." filtered.png 150

# ---- "Label": the cell report, one block per kept cell
rm -f Cells.txt
runs Label "$lx" "$ly" "Labelling\.\.\." labelled.png 2000
test -s Cells.txt || fail "\"Label\" wrote no Cells.txt"
kept=$(sed -n 's/^ Regions to keep: \([0-9]*\) $/\1/p' viewer.log | tail -1)
[ -n "$kept" ] && [ "$kept" -gt 0 ] || fail "no cell kept: $(grep -a "Regions" viewer.log | tr '\n' ' ')"
num='-?[0-9.]+(e[-+]?[0-9]+)?'
three="^\t\t$num $num $num$"
# The timepoint line, then per cell: its id, the mean, three axes and their lengths.
bad=$(awk -v three="$three" -v kept="$kept" '
  function want(ok, what) { if (!ok) { print NR ": " what ": " $0; exit } }
  NR == 1 { want($0 == "TIMEPOINT: 0", "timepoint"); next }
  {
    i = (NR - 2) % 9; cell = int((NR - 2) / 9)
    if (i == 0) want($0 == "\tCELLID: " cell, "cell id")
    else if (i == 1) want($0 == "\t\tMEAN:", "mean header")
    else if (i == 3) want($0 == "\t\tEIGENVECTORS:", "axes header")
    else if (i == 7) want($0 == "\t\tLENGTHS:", "lengths header")
    else want($0 ~ three, "three numbers")
  }
  END { if (NR != 1 + 9 * kept) print "lines: " NR " for " kept " cells" }' Cells.txt)
[ -z "$bad" ] || fail "Cells.txt is not the cell report: $bad"
say "Cells.txt: $kept cells"

# ---- "VertFinder": the volume thresholded to a mask, the corner measure in green
runs VertFinder "$vx" "$vy" "Appling Harris Corner Detector\.\.\." corners.png 2000

# ---- the "Windows" menu, the last button of the tool bar: found by clicking
# leftwards from the row's end until a menu opens
geometry "$main"
menu_x=$((X + WIDTH - 8))
# menu ITEM: the menu opened, then its ITEM-th entry chosen with the keys.
menu() {
  local x m before_menu
  # Off the button (a tool tip is a window too), without waiting for a move
  # that does not happen when the pointer is there already.
  xdotool mousemove $((VX + VW / 2)) $((VY + VH + 30))
  sleep 1
  before_menu=$(shown)
  for x in $(seq "$menu_x" -12 $((vx + 60))); do
    click "$x" "$ly"
    if m=$(newwindow "$before_menu" 3); then
      menu_x=$x
      sleep 0.3
      xdotool key --repeat "$1" --delay 50 Down
      xdotool key Return
      gone "$m" 15 || fail "the menu stayed open"
      return 0
    fi
  done
  fail "no \"Windows\" menu right of \"VertFinder\""
}
menu 1
channels=$(window "Channeling Editor" 30) || fail "\"Channel Editor\" showed no channel editor"
say "the channel editor is shown"
# Below the tool bars, out of the way of the menu's button.
xdotool windowmove --sync "$channels" 0 600 2>/dev/null || xdotool windowmove "$channels" 0 600
menu 2
window "Image Server" 30 >/dev/null || fail "\"Image Server\" showed no image-server client"
shot windows.png
say "the image-server client is shown"

say "every command of the analysis bar ran"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
