#!/usr/bin/env bash
# clipboard-end-sweep.sh LIVE_DESKTOP SCRIVLET GTK_APP [RUNS [QUIT_SWEEP]]
#
# Run by hand (it takes a few minutes): ends the program at random moments of forced clipboard
# writes and counts the runs that lose the user's clipboard. For SIGTERM and SIGINT, RUNS runs each
# (24 unless given): the user's text is copied, the program writes into the test application's
# field through the clipboard again and again (--probe live_gtk_app --write --cycles 50 with
# GW_FORCE_CLIPBOARD=1), and the signal comes 1 to 7 s in. Once the program ended, the clipboard
# must hold the user's text, served by the keeper the program left. Prints one line a run and a
# table; the status is 1 when any run lost the clipboard. The third leg, the tray item's Quit,
# needs the whole program signed in and its tray: QUIT_SWEEP is bench_quit_sweep_live, run with
# RUNS on its own private desktop after the signals when given.
set -u
"$1" -- bash -c '
  set -u
  scrivlet=$1 gtk=$2 runs=$3
  QT_QPA_PLATFORM=xcb "$gtk" >/dev/null 2>&1 &
  app=$!
  trap "kill $app 2>/dev/null" EXIT
  sleep 3  # the application, the accessibility bus and its registry are up by now
  declare -A kept lost
  for how in TERM INT; do
    kept[$how]=0 lost[$how]=0
    for run in $(seq "$runs"); do
      want=$(printf "the user\xe2\x80\x99s text, run %s of %s" "$run" "$how")
      printf "%s" "$want" | xclip -i -selection clipboard
      for _ in $(seq 50); do [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$want" ] && break; sleep 0.1; done
      out=$TMPDIR/out-$how-$run.txt err=$TMPDIR/err-$how-$run.txt
      GW_FORCE_CLIPBOARD=1 GW_DEBUG=1 "$scrivlet" --probe live_gtk_app --write --cycles 50 >"$out" 2>"$err" &
      pid=$!
      at=$((1000 + RANDOM % 6000))
      sleep "$(printf "%d.%03d" $((at / 1000)) $((at % 1000)))"
      kill -s "$how" "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      status=$?
      # The keeper is a new process: on a loaded machine it holds the clipboard a moment later.
      got=
      for _ in $(seq 50); do
        got=$(xclip -o -selection clipboard 2>/dev/null)
        [ "$got" = "$want" ] && break
        sleep 0.1
      done
      writes=$(grep -c "^WRITE" "$out")
      if [ "$got" = "$want" ]; then
        kept[$how]=$((kept[$how] + 1)); verdict=kept
      else
        lost[$how]=$((lost[$how] + 1)); verdict="LOST (the clipboard holds: $(printf "%s" "$got" | head -c 60))"
      fi
      echo "SIG$how run $run: after ${at} ms, status $status, $writes write(s) done: $verdict"
      [ "$verdict" = kept ] || tail -n 15 "$err" | sed "s/^/    /"
    done
  done
  echo
  echo "ending    runs  clipboard kept  lost"
  total=0
  for how in TERM INT; do
    printf "SIG%-6s %4d  %14d  %4d\n" "$how" "$runs" "${kept[$how]}" "${lost[$how]}"
    total=$((total + lost[$how]))
  done
  [ "$total" = 0 ]
' clipboard-end-sweep "$2" "$3" "${4:-24}"
status=$?
if [ -n "${5:-}" ]; then
  "$1" --keyring=unlocked -- "$5" "${4:-24}" || status=1
fi
exit "$status"
