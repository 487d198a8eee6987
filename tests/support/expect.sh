#!/usr/bin/env bash
# expect.sh [--status N] [--stdout TEXT] [--stdout-contains TEXT] [--stderr-contains TEXT] -- CMD...
# Runs CMD and checks its exit status and output. --stdout compares the whole standard output
# (one final line feed ignored).
set -u
status=0; want_out=; has_out=0; out_has=(); err_has=()
while [ $# -gt 0 ]; do
  case "$1" in
    --status) status=$2; shift 2 ;;
    --stdout) want_out=$2; has_out=1; shift 2 ;;
    --stdout-contains) out_has+=("$2"); shift 2 ;;
    --stderr-contains) err_has+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "expect.sh: unknown option $1" >&2; exit 99 ;;
  esac
done
out=$(mktemp); err=$(mktemp); trap 'rm -f "$out" "$err"' EXIT
"$@" >"$out" 2>"$err" </dev/null
got=$?
fail=0
if [ "$got" != "$status" ]; then echo "exit status $got, expected $status"; fail=1; fi
if [ $has_out = 1 ] && [ "$(cat "$out")" != "$want_out" ]; then echo "stdout differs"; fail=1; fi
for t in ${out_has[@]+"${out_has[@]}"}; do grep -qF -- "$t" "$out" || { echo "stdout lacks: $t"; fail=1; }; done
for t in ${err_has[@]+"${err_has[@]}"}; do grep -qF -- "$t" "$err" || { echo "stderr lacks: $t"; fail=1; }; done
if [ $fail = 1 ]; then echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$err"; exit 1; fi
exit 0
