#!/usr/bin/env bash
# The render run: every view of a list drawn in light and dark, each render a process of its own
# with no display, and every picture put through the blank-and-clipped check.
#
#   render-run.sh PROGRAM CHECK LIST [FOLDER]
#
# PROGRAM is the built program, CHECK the render_check helper, LIST the views (renders.txt), FOLDER
# where the pictures stay (a temporary folder, removed afterwards, when none is given).
# SCRIVLET_RENDER_JOBS renders run at once (default: one per core); a render still running after
# SCRIVLET_RENDER_LIMIT seconds (default 60) is stopped and counts as hung.
#
# Prints one line per render with its time and peak resident memory, then a summary: the renders
# skipped because their mode is not in the program yet, the whole run's time, the slowest render
# and the largest process. Status 1 when any render failed or any picture has a fault.
set -u
if [ $# -lt 3 ]; then
  echo "usage: render-run.sh PROGRAM CHECK LIST [FOLDER]" >&2
  exit 2
fi
program=$1
check=$2
list=$3
if [ $# -ge 4 ]; then
  out=$4
  mkdir -p "$out" || exit 2
else
  out=$(mktemp -d "${TMPDIR:-/tmp}/scrivlet-renders.XXXXXX") || exit 2
  trap 'rm -rf "$out"' EXIT
fi
jobs=${SCRIVLET_RENDER_JOBS:-$(nproc)}
limit=${SCRIVLET_RENDER_LIMIT:-60}

names=()
words_of=()
skipped=()
faults=0
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in '' | '#'*) continue ;; esac
  # xargs splits the line as a shell would quote it, without running anything in it.
  mapfile -t words < <(printf '%s\n' "$line" | xargs printf '%s\n')
  flag=${words[0]}
  "$check" --filled "$flag"
  case $? in
    0) ;;
    1) skipped+=("$line"); continue ;;
    *) echo "✗ $line: the program has no such flag"; faults=$((faults + 1)); continue ;;
  esac
  name=$(printf '%s' "$line" | tr -c 'A-Za-z0-9-' '_' | sed 's/^--//')
  names+=("$name")
  words_of+=("$line")
done < "$list"

# One render: PROGRAM FLAG PICTURE OPTIONS… [--dark], its time, memory, output and status kept
# beside the picture.
render() {
  local base=$1
  shift
  local flag=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY timeout -k 5 "$limit" /usr/bin/time -f '%e %M' -o "$base.time" \
    "$program" "$flag" "$base.png" "$@" < /dev/null > "$base.out" 2> "$base.err"
  echo $? > "$base.status"
}

start=$(date +%s.%N)
running=0
for i in "${!names[@]}"; do
  mapfile -t words < <(printf '%s\n' "${words_of[$i]}" | xargs printf '%s\n')
  for look in light dark; do
    base="$out/${names[$i]}-$look"
    rm -f "$base.png" "$base.time" "$base.status"
    extra=()
    [ "$look" = dark ] && extra=(--dark)
    render "$base" "${words[@]}" "${extra[@]}" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n
      running=$((running - 1))
    fi
  done
done
wait
end=$(date +%s.%N)

slowest=0
slowestName=
largest=0
largestName=
for i in "${!names[@]}"; do
  for look in light dark; do
    base="$out/${names[$i]}-$look"
    status=$(cat "$base.status" 2> /dev/null || echo "?")
    read -r secs kb < <(tail -n 1 "$base.time" 2> /dev/null || true)
    secs=${secs:-?}
    kb=${kb:-0}
    echo "  ${words_of[$i]} ($look): ${secs} s, $((kb / 1024)) MB"
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
      echo "✗ ${words_of[$i]} ($look) hung: stopped after $limit s"
      faults=$((faults + 1))
    elif [ "$status" != 0 ] || [ ! -s "$base.png" ]; then
      echo "✗ ${words_of[$i]} ($look) wrote no picture (status $status):"
      sed 's/^/    /' "$base.err" | head -n 20
      faults=$((faults + 1))
    fi
    if [[ "$secs" =~ ^[0-9.]+$ ]] && awk -v a="$secs" -v b="$slowest" 'BEGIN { exit !(a > b) }'; then
      slowest=$secs
      slowestName="${words_of[$i]} ($look)"
    fi
    if [ "$kb" -gt "$largest" ]; then
      largest=$kb
      largestName="${words_of[$i]} ($look)"
    fi
  done
  light="$out/${names[$i]}-light.png"
  dark="$out/${names[$i]}-dark.png"
  if [ -s "$light" ] && [ -s "$dark" ]; then
    flag=${words_of[$i]%% *}
    if ! report=$("$check" --check "$flag" "$light" "$dark"); then
      echo "✗ ${words_of[$i]}:"
      printf '%s\n' "$report" | sed 's/^/    /'
      faults=$((faults + 1))
    fi
  fi
done

echo
for line in "${skipped[@]}"; do echo "skipped, not in this program yet: $line"; done
echo "rendered ${#names[@]} views in light and dark ($((${#names[@]} * 2)) processes, $jobs at once), ${#skipped[@]} skipped"
awk -v s="$start" -v e="$end" 'BEGIN { printf "whole run: %.2f s\n", e - s }'
[ -n "$slowestName" ] && echo "slowest render: $slowestName, $slowest s"
[ -n "$largestName" ] && echo "largest render process: $largestName, $((largest / 1024)) MB peak resident"
if [ "$faults" -gt 0 ]; then
  echo "✗ $faults render fault(s)"
  exit 1
fi
echo "✓ every render written and sound"
