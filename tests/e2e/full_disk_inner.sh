#!/usr/bin/env bash
# Runs inside its own X server (see full_disk_e2e.sh): the viewer in the run
# folder $1 opens the sample and saves it onto the full disk $1/full.
set -uo pipefail
work=$1 viewer=$2 grab=$3
cd "$work" || exit 1
KESTRAVA_LINE_BUFFERED=1 "$viewer" </dev/null >viewer.log 2>&1 &
pid=$!
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh"

channel=$(window "Select Channel Mode" 60) || fail "no channel dialogue"
geometry "$channel"
click $((X + WIDTH / 8)) $((Y + HEIGHT / 2)) # "RGBA"
until_ok 60 grep -q "^Volume: 256 256 128" viewer.log || fail "the sample was not loaded"
main=$(mainwindow 60) || fail "no main window"

# save_over KEY FILE: the save shortcut, the old file's name typed into the
# file dialogue, and Yes to Qt's "already exists. Do you want to replace it?"
# once that question is shown: a slow (sanitizer) build shows it late, and a
# completion list open under the name takes the first Return.
save_over() {
  local dialog question
  dialog=$(shortcut "$main" "$1" "Save As") || fail "$1 opened no file dialogue"
  focus "$dialog"
  xdotool type --delay 8 "$work/full/$2"
  for _ in 1 2 3; do
    question=$(asked "$dialog" 1) || {
      focus "$dialog"
      xdotool key Return
      question=$(asked "$dialog" 20)
    }
    if [ -n "$question" ]; then
      focus "$question"
      xdotool key alt+y
    fi
    gone "$dialog" 15 && return 0
  done
  fail "the file dialogue did not take $2"
}
# refused TITLE FILE WHAT: the box of that title appears, the console names
# the file and the cause, and the box closes on Return.
refused() {
  local box
  box=$(window "$1" 30) || fail "no box told that the $3 was not saved"
  until_ok 5 grep -q "Could not save .*$2: No space left on device" viewer.log ||
    fail "the console does not name $2 and the cause"
  focus "$box"
  xdotool key Return
  gone "$box" 10 || fail "the box did not close"
  alive
  say "$3 refused on the full disk"
}

# ---- the RAW pair: its box keeps the title it always had
save_over alt+r old.dat
refused WARNING 'old\.raw' "RAW pair"

# ---- the snapshot of the rendering
before=$(shown)
save_over alt+p old.png
choice=$(newwindow "$before" 30) || fail "no RENDERING / XY / XZ / YZ choice"
sleep 0.5
focus "$choice"
xdotool key Return # "RENDERING", the first of the choice's buttons, has the focus
refused ERROR 'old\.png' snapshot
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
