#!/usr/bin/env bash
# Runs inside its own X server (see hostile_files_e2e.sh): the viewer in the
# run folder $1 with the file $4 on its command line; the box that refuses it
# has the title $5.
set -uo pipefail
work=$1 viewer=$2 grab=$3 file=$4 title=$5
cd "$work" || exit 1
KESTRAVA_LINE_BUFFERED=1 "$viewer" "$file" </dev/null >viewer.log 2>&1 &
pid=$!
# shellcheck source=e2e_lib.sh
. "$(dirname "$0")/e2e_lib.sh"

# A volume file is asked for its channels first.
case "$file" in
*.raw)
  channel=$(window "Select Channel Mode" 60) || fail "no channel dialogue"
  geometry "$channel"
  click $((X + WIDTH / 8)) $((Y + HEIGHT / 2)) # "RGBA"
  ;;
esac
box=$(window "$title" 60) || fail "no box told why $file was refused"
grep -q "$(basename "$file")" viewer.log || fail "the console does not name $file"
focus "$box"
xdotool key Return
gone "$box" 10 || fail "the box did not close"
main=$(mainwindow 60) || fail "no main window"
dialog=$(shortcut "$main" ctrl+s "Open") || fail "the viewer no longer answers: Ctrl+S opened no file dialogue"
focus "$dialog"
xdotool key Escape
gone "$dialog" 10 || fail "the file dialogue did not close"
rss=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
[ "${rss:-0}" -lt 1048576 ] || fail "the viewer took ${rss} kB at its peak"
say "$(basename "$file") refused, viewer responsive, peak ${rss} kB"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
