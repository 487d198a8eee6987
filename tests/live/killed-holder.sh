#!/usr/bin/env bash
# killed-holder.sh LIVE_DESKTOP GTK_APP QT_APP: a holder killed with SIGKILL mid-run (with both
# test applications up) leaves none of its processes behind 5 s later.
set -u
dir=$(mktemp -d); trap 'rm -rf "$dir"' EXIT
"$1" -- bash -c 'echo "$SCRIVLET_LIVE_DESKTOP" > "$0/id"; QT_QPA_PLATFORM=xcb "$1" & QT_QPA_PLATFORM=xcb "$2" & sleep 300' \
  "$dir" "$2" "$3" 2>/dev/null &
holder=$!
for _ in $(seq 1 300); do [ -s "$dir/id" ] && break; sleep 0.1; done
id=$(cat "$dir/id" 2>/dev/null)
[ -n "$id" ] || { echo "the desktop did not start"; kill -9 $holder; exit 1; }
sleep 3  # the applications, the accessibility bus and its registry are up by now
kill -9 $holder
wait $holder 2>/dev/null
sleep 5
left=$(grep -ls "SCRIVLET_LIVE_DESKTOP=$id" /proc/[0-9]*/environ 2>/dev/null)
if [ -n "$left" ]; then
  echo "left behind:"
  for f in $left; do p=${f#/proc/}; p=${p%/environ}; echo "$p $(cat /proc/$p/comm 2>/dev/null)"; kill -9 $p 2>/dev/null; done
  exit 1
fi
exit 0
