#!/usr/bin/env bash
# How the viewer ends, or does not: the run command without a display says so
# in one line and exits non-zero; without settings.ini the viewer says so and exits
# 1, without OpenGL it says so and exits -1, never waiting for input; a
# settings.ini that disappears while it runs keeps the session, and one put
# back by a rename is read again.
# Arguments: the viewer, the screen grabber (unused), the run folder.
set -uo pipefail
# shellcheck source=xserver.sh
. "$(dirname "$0")/xserver.sh"
viewer=$(realpath "$1") run=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The run command without a display: one line saying so, a non-zero exit,
# before it installs or builds anything.
root="$(cd "$(dirname "$0")/../.." && pwd)"
env -u DISPLAY -u WAYLAND_DISPLAY bash "$root/scripts/run.sh" </dev/null >"$work/run.txt" 2>&1
rc=$?
[ $rc -ne 0 ] || fail "run.sh without a display: exit code 0"
[ "$(wc -l <"$work/run.txt")" -eq 1 ] || { cat "$work/run.txt"; fail "run.sh without a display: not one line"; }
grep -q "No display" "$work/run.txt" || { cat "$work/run.txt"; fail "run.sh without a display: no message"; }

mkdir "$work/empty"
(cd "$work/empty" && xrun 1280x1024x24 timeout 30 "$viewer" </dev/null >out.txt 2>&1)
rc=$?
[ $rc -eq 1 ] || { cat "$work/empty/out.txt"; fail "no settings.ini: exit code $rc, expected 1"; }
grep -q "Error loading INI file!" "$work/empty/out.txt" || fail "no settings.ini: message missing"

(cd "$work/empty" && QT_XCB_GL_INTEGRATION=none xrun 1280x1024x24 timeout 30 "$viewer" </dev/null >out.txt 2>&1)
rc=$?
[ $rc -eq 255 ] || { cat "$work/empty/out.txt"; fail "no OpenGL: exit code $rc, expected 255 (-1)"; }
grep -q "This system has no OpenGL support. Exiting." "$work/empty/out.txt" || fail "no OpenGL: message missing"

# A running session: no default file, so no dialogue waits.
mkdir "$work/live"
cp -r "$run/Shaders" "$run/icons" "$work/live/"
grep -v "file_default_filename" "$run/settings.ini" >"$work/live/settings.ini"
cat >"$work/live/session.sh" <<'INNER'
cd "$1"
KESTRAVA_LINE_BUFFERED=1 "$2" </dev/null >log.txt 2>&1 &
pid=$!
for _ in $(seq 120); do grep -q showNormal log.txt && break; sleep 0.5; done
sleep 1
rm settings.ini
for _ in $(seq 60); do grep -q "settings.ini is missing" log.txt && break; sleep 0.5; done
kill -0 $pid 2>/dev/null || { echo "ended when settings.ini went away"; exit 1; }
sed 's/window_width = .*/window_width = 900/' saved.ini >next.ini
mv next.ini settings.ini
for _ in $(seq 40); do [ "$(grep -c showNormal log.txt)" -ge 2 ] && break; sleep 0.5; done
kill -0 $pid 2>/dev/null || { echo "ended after settings.ini came back"; exit 1; }
kill $pid
wait $pid 2>/dev/null
exit 0
INNER
cp "$work/live/settings.ini" "$work/live/saved.ini"
xrun 1280x1024x24 timeout 150 bash "$work/live/session.sh" "$work/live" "$viewer" ||
  { cat "$work/live/log.txt"; fail "the session did not survive"; }
grep -q "settings.ini is missing: the current settings stay in use." "$work/live/log.txt" ||
  { cat "$work/live/log.txt"; fail "no message for the missing file"; }
loads=$(grep -c "Loading INI FILE" "$work/live/log.txt")
[ "$loads" -ge 2 ] || { cat "$work/live/log.txt"; fail "settings.ini put back by a rename was not read again ($loads loads)"; }
echo "exit paths as expected"
