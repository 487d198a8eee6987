#!/usr/bin/env bash
# The core stays free of the desktop: no file under src/core includes Qt or X11, and only the text
# kit (src/core/text) talks to ICU.
set -u
root=${1:?usage: check-layering.sh SOURCE_ROOT}
fail=0
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/|X11/|xcb/|atspi|gtk)' "$root/src/core" || true)
if [ -n "$bad" ]; then echo "desktop headers in src/core:"; echo "$bad"; fail=1; fi
bad=$(grep -rnE '#\s*include\s*[<"]unicode/' "$root/src/core" | grep -v "^$root/src/core/text/" || true)
if [ -n "$bad" ]; then echo "ICU outside src/core/text:"; echo "$bad"; fail=1; fi
exit $fail
