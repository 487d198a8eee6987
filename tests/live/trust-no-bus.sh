#!/usr/bin/env bash
# trust-no-bus.sh LIVE_DESKTOP LIVE_CHECK: on a desktop without a session bus the trust check says
# no with its reason, the program ends normally, and no bus daemon was ever started.
set -u
out=$(mktemp); err=$(mktemp); trap 'rm -f "$out" "$err"' EXIT
"$1" --no-bus -- "$2" >"$out" 2>"$err"
status=$?
fail=0
[ $status = 0 ] || { echo "status $status"; fail=1; }
grep -qF "trusted: no" "$out" || { echo "no 'trusted: no'"; fail=1; }
grep -qF "accessibility: not available (no session bus)" "$out" || { echo "no reason"; fail=1; }
last=$(tail -n 1 "$err")
case "$last" in "live_desktop: stopped"*) ;; *) echo "no holder line"; fail=1 ;; esac
case "$last" in *dbus-daemon*|*dbus-launch*) echo "a bus was started: $last"; fail=1 ;; esac
[ $fail = 0 ] || { echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$err"; }
exit $fail
