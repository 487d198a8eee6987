#!/usr/bin/env bash
# interactive-start.sh LIVE_DESKTOP SCRIVLET
#
# The program without a mode on a usable desktop: it launches, arms the listener, a second copy
# ends at once and the first one greets, and SIGTERM (the menu's quit) ends it within the bounded
# waits, with status 0. Each wait is a ceiling for a busy machine, a minute, ended by what it waits for.
set -u
exec "$1" -- bash -c '
  set -u
  scrivlet=$1
  err=$TMPDIR/err.txt err2=$TMPDIR/err2.txt
  ended() {
    local state
    state=$(sed -e "s/^.*) //" -e "s/ .*//" "/proc/$1/stat" 2>/dev/null)
    [ -z "$state" ] || [ "$state" = Z ]
  }
  fail() { echo "FAILED: $*"; echo "--- stderr"; tail -n 60 "$err"; kill "$pid" 2>/dev/null; exit 1; }
  QT_QPA_PLATFORM=xcb GW_DEBUG=1 "$scrivlet" 2> "$err" &
  pid=$!
  for _ in $(seq 600); do grep -q "event tap installed\|CGEvent.tapCreate returned nil" "$err" && break; sleep 0.1; done
  grep -q "✓ event tap installed — app is armed" "$err" || fail "the listener did not start"
  # A second copy ends at once and hands the greeting to the first.
  QT_QPA_PLATFORM=xcb GW_DEBUG=1 timeout 60 "$scrivlet" 2> "$err2"
  status=$?
  [ $status = 0 ] || fail "the second copy ended with $status"
  grep -q "another instance is already running" "$err2" || fail "the second copy did not see the first"
  for _ in $(seq 600); do grep -q "Lumeno is running" "$err" && break; sleep 0.1; done
  grep -q "Lumeno is running" "$err" || fail "the first copy did not greet"
  start=$(date +%s%N)
  kill -TERM "$pid"
  for _ in $(seq 600); do ended "$pid" && break; sleep 0.1; done
  ended "$pid" || { ps -o pid,stat,etime,cmd -p "$pid"; fail "SIGTERM did not end the program within 60 s"; }
  wait "$pid"
  status=$?
  took=$(( ($(date +%s%N) - start) / 1000000 ))
  [ $status = 0 ] || fail "status $status after SIGTERM"
  echo "the program ran, greeted a second launch and quit in $took ms"
' interactive-start "$2"
