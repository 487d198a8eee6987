#!/usr/bin/env bash
# clipboard-end-sweep.sh LIVE_DESKTOP SCRIVLET GTK_APP [RUNS [QUIT_SWEEP]]
#
# Run by hand (it takes a while): ends the program at random moments of forced clipboard writes,
# and right after a write's clipboard restore, and counts the runs that lose the user's clipboard.
# Each run the user's text and HTML are copied from an owner that exits once it loses the
# clipboard (the program's own keeping mode), so after the program's end only what the program
# left behind can serve them. RUNS runs (24 unless given) of each leg:
#   - during writes, with SIGTERM, SIGINT, SIGHUP, SIGKILL, SIGSEGV and SIGABRT: the program writes
#     into the test application's field through the clipboard again and again (--probe
#     live_gtk_app --write --cycles 50 with GW_FORCE_CLIPBOARD=1), the signal comes 1 to 7 s in;
#   - after the restore, with SIGKILL, SIGSEGV, SIGABRT and SIGHUP: the program's paste staging
#     (clipboard_holder, beside GTK_APP: the user's clipboard saved, the draft staged, the restore
#     due after a second, then the program idles as after a write) is signalled as soon as the
#     clipboard serves the user's HTML again, the program then being its only owner. The probe's
#     writes follow each other without the restore in between (the next write takes it over).
# Once the program ended, the clipboard must hold the user's text and HTML. Prints one line a run
# and a table; the status is 1 when any run lost the clipboard. The last leg, the tray item's
# Quit, needs the whole program signed in and its tray: QUIT_SWEEP is bench_quit_sweep_live, run
# with RUNS on its own private desktop after the signals when given.
set -u
"$1" -- bash -c '
  set -u
  scrivlet=$1 gtk=$2 runs=$3
  holder=$(dirname "$gtk")/clipboard_holder
  QT_QPA_PLATFORM=xcb "$gtk" >/dev/null 2>&1 &
  app=$!
  trap "kill $app 2>/dev/null" EXIT
  sleep 3  # the application, the accessibility bus and its registry are up by now

  # An item as the keeping mode reads it: each type as its name'"'"'s length (4 bytes), the name,
  # its data'"'"'s length (8 bytes, both little-endian) and the data.
  le() {
    local i out=
    for ((i = 0; i < $2; i++)); do out+=$(printf "\\\\x%02x" $((($1 >> (8 * i)) & 255))); done
    printf "$out"
  }
  typed() { local LC_ALL=C; le ${#1} 4; printf "%s" "$1"; le ${#2} 8; printf "%s" "$2"; }
  copy() {  # TEXT HTML: owned by a keeper, which ends when it loses the clipboard
    { printf K; le 0 8; typed public.utf8-plain-text "$1"; typed public.html "$2"; } |
      "$scrivlet" --keep-clipboard >/dev/null 2>&1 &
    for _ in $(seq 100); do [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ] && return; sleep 0.1; done
  }

  declare -A kept lost
  legs="during:TERM during:INT during:HUP during:KILL during:SEGV during:ABRT after:KILL after:SEGV after:ABRT after:HUP"
  for leg in $legs; do
    when=${leg%%:*} how=${leg#*:}
    kept[$leg]=0 lost[$leg]=0
    for run in $(seq "$runs"); do
      want=$(printf "the user\xe2\x80\x99s text, run %s of %s" "$run" "$leg")
      wantHtml="<p>the user\xe2\x80\x99s <b>HTML</b>, run $run of $leg</p>"
      wantHtml=$(printf "$wantHtml")
      copy "$want" "$wantHtml"
      out=$TMPDIR/out-$when-$how-$run.txt err=$TMPDIR/err-$when-$how-$run.txt
      started=$(date +%s%N)
      if [ "$when" = during ]; then
        GW_FORCE_CLIPBOARD=1 GW_DEBUG=1 "$scrivlet" --probe live_gtk_app --write --cycles 50 >"$out" 2>"$err" &
        pid=$!
        at=$((1000 + RANDOM % 6000))
        sleep "$(printf "%d.%03d" $((at / 1000)) $((at % 1000)))"
      else
        GW_DEBUG=1 "$holder" 1 "$scrivlet" >"$out" 2>"$err" &
        pid=$!
        for _ in $(seq 200); do [ "$(xclip -o -selection clipboard 2>/dev/null)" = "the draft" ] && break; sleep 0.05; done
        for _ in $(seq 200); do
          [ "$(xclip -o -selection clipboard -t text/html 2>/dev/null)" = "$wantHtml" ] && break
          sleep 0.05
        done
        at=$((($(date +%s%N) - started) / 1000000))
      fi
      kill -s "$how" "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      status=$?
      # The keeper is a new process: on a loaded machine it holds the clipboard a moment later.
      got= gotHtml=
      for _ in $(seq 100); do
        got=$(xclip -o -selection clipboard 2>/dev/null)
        [ "$got" = "$want" ] && break
        sleep 0.1
      done
      gotHtml=$(xclip -o -selection clipboard -t text/html 2>/dev/null)
      writes=$(grep -c "^WRITE" "$out")
      if [ "$got" = "$want" ] && [ "$gotHtml" = "$wantHtml" ]; then
        kept[$leg]=$((kept[$leg] + 1)); verdict=kept
      else
        lost[$leg]=$((lost[$leg] + 1))
        verdict="LOST (the clipboard holds: $(printf "%s" "$got" | head -c 60) / $(printf "%s" "$gotHtml" | head -c 60))"
      fi
      echo "SIG$how $when run $run: after ${at} ms, status $status, $writes write(s) done: $verdict"
      [ "$verdict" = kept ] || tail -n 15 "$err" | sed "s/^/    /"
    done
  done
  echo
  echo "ending    moment         runs  clipboard kept  lost"
  total=0
  for leg in $legs; do
    moment="during writes"; [ "${leg%%:*}" = after ] && moment="after restore"
    printf "SIG%-6s %-13s %4d  %14d  %4d\n" "${leg#*:}" "$moment" "$runs" "${kept[$leg]}" "${lost[$leg]}"
    total=$((total + lost[$leg]))
  done
  [ "$total" = 0 ]
' clipboard-end-sweep "$2" "$3" "${4:-24}"
status=$?
if [ -n "${5:-}" ]; then
  "$1" --keyring=unlocked -- "$5" "${4:-24}" || status=1
fi
exit "$status"
