#!/usr/bin/env bash
# The whole render run as CI runs it: every off-screen render in light and dark, each render a
# process of its own with no display, in a fresh home, every picture checked. Prints each render's
# time and peak resident memory, the whole run's time, the slowest render and the largest process,
# with the machine's load before and after (the figures mean little on a busy machine).
#
#   bench/render-run.sh [BUILD-FOLDER]     (default: build)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
for f in "$build/scrivlet" "$build/tests/render/render_check"; do
  [ -x "$f" ] || { echo "build $f first (targets scrivlet and render_check)" >&2; exit 2; }
done
echo "cores: $(nproc)   load before: $(uptime | sed 's/.*load average: //')"
"$root/tests/support/isolated.sh" "$root/tests/render/render-run.sh" "$build/scrivlet" \
  "$build/tests/render/render_check" "$root/tests/render/renders.txt"
status=$?
echo "load after: $(uptime | sed 's/.*load average: //')"
exit $status
