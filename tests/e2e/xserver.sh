#!/usr/bin/env bash
# Sourced by each *_e2e.sh: its X servers.
#
# xrun SCREEN COMMAND...: runs COMMAND with DISPLAY on an X server of its own
# of size SCREEN ("WxHxD"), ends the server and waits for it to go; returns
# COMMAND's exit code.
#
# The server is started on a number of our own choosing, taken at random
# from 300-899 (xvfb-run -a counts up from 99): a server given its number
# takes the display's lock before it touches any socket, and gives up when
# the number is in use, so another number is tried. (A server left to pick
# its number with -displayfd tries each number's socket first, and in doing
# so removed the socket of a running server on a lower number, whose clients
# then could not connect; fixed numbers raced with a server of the same
# number still shutting down.) The server counts as ours once it takes a
# client and is still running. It never resets: by default a server resets
# when its last client leaves, and a client that connects meanwhile is
# refused, which is what the viewer met right after the check's client left
# (under load, a few times in a few hundred).
xrun() {
  local screen=$1 xlog xpid display="" rc=0 n
  shift
  xlog=$(mktemp)
  for _ in $(seq 10); do
    n=$((300 + RANDOM % 600))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "$screen" -nolisten tcp -noreset >"$xlog" 2>&1 &
    xpid=$!
    for _ in $(seq 200); do
      kill -0 "$xpid" 2>/dev/null || break
      if [ -S "/tmp/.X11-unix/X$n" ] && timeout 10 xdpyinfo -display ":$n" >/dev/null 2>&1; then
        kill -0 "$xpid" 2>/dev/null && display=$n
        break
      fi
      sleep 0.05
    done
    [ -n "$display" ] && break
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
  done
  if [ -z "$display" ]; then
    echo "xrun: no X server started; the last said:" >&2
    cat "$xlog" >&2
    rm -f "$xlog"
    return 125
  fi
  DISPLAY=":$display" "$@" || rc=$?
  if [ $rc -ne 0 ] && [ -s "$xlog" ]; then
    echo "xrun: the X server on :$display said:" >&2
    cat "$xlog" >&2
  fi
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
  rm -f "$xlog"
  return "$rc"
}
