#!/usr/bin/env bash
# exit-keeps-clipboard.sh LIVE_DESKTOP SCRIVLET
#
# A command-line mode that ends owning the user's clipboard (the copy test puts it back): the
# program ends normally, its hand-over logged while the log still exists, and the user's text is
# still there for a plain clipboard reader after it ended, served by the keeper it left, which
# ends once another program takes the clipboard.
set -u
exec "$1" -- bash -c '
  set -u
  scrivlet=$1
  out=$TMPDIR/out.txt err=$TMPDIR/err.txt
  # Whether the process ended (a zombie its new parent has not reaped yet counts as ended).
  ended() {
    local state
    state=$(sed -e "s/^.*) //" -e "s/ .*//" "/proc/$1/stat" 2>/dev/null)
    [ -z "$state" ] || [ "$state" = Z ]
  }
  fail() { echo "FAILED: $*"; echo "--- stdout"; cat "$out"; echo "--- stderr"; tail -n 40 "$err"; exit 1; }
  printf "the user\xe2\x80\x99s text" | xclip -i -selection clipboard
  for _ in $(seq 50); do [ "$(xclip -o -selection clipboard 2>/dev/null)" ] && break; sleep 0.1; done
  GW_DEBUG=1 "$scrivlet" --test-copy > "$out" 2> "$err"
  status=$?
  [ $status = 0 ] || fail "status $status"
  grep -q "clipboard restored unchanged" "$out" || fail "the copy test did not restore the clipboard"
  keeper=$(sed -n "s/.*so process \([0-9]*\) keeps serving it until another program takes it.*/\1/p" "$err")
  [ -n "$keeper" ] || fail "no keeper"
  # The keeper is a new process: on a loaded machine it may hold the clipboard a moment after the
  # program ended.
  want=$(printf "the user\xe2\x80\x99s text")
  for _ in $(seq 50); do [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$want" ] && break; sleep 0.1; done
  [ "$(xclip -o -selection clipboard)" = "$want" ] || fail "the clipboard is lost"
  printf "newer" | xclip -i -selection clipboard
  for _ in $(seq 50); do ended "$keeper" && break; sleep 0.1; done
  ended "$keeper" || { kill "$keeper"; fail "the keeper did not end once the clipboard was taken"; }
  [ "$(xclip -o -selection clipboard)" = newer ] || fail "the newer copy is not there"
  echo "the clipboard outlived the program"
' exit-keeps-clipboard "$2"
