#!/usr/bin/env bash
# The core stays free of the desktop: no file under src/core includes Qt or X11, and only the text
# kit (src/core/text) talks to ICU. The core's folders keep one order, lowest first, and a file
# includes only its own folder and the folders below it; a folder missing from the order fails
# too, so a new one has to be given its place. Neither the core nor the field reader and writer
# (src/desktop/fields) includes the fixture desktop or a desktop backend, nothing in src/desktop
# includes the X11 backend, and the field reader and writer include no Qt. The shell's windowless
# logic (src/desktop/shell) reaches the desktop only through the platform layer's interfaces: no Qt,
# no fixture, no X11.
set -u
root=${1:?usage: check-layering.sh SOURCE_ROOT}
order="text foundation formats language prompts guard notes memory account session"
fail=0
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/|X11/|xcb/|atspi|gtk)' "$root/src/core" || true)
if [ -n "$bad" ]; then echo "desktop headers in src/core:"; echo "$bad"; fail=1; fi
bad=$(grep -rnE '#\s*include\s*[<"]unicode/' "$root/src/core" | grep -v "^$root/src/core/text/" || true)
if [ -n "$bad" ]; then echo "ICU outside src/core/text:"; echo "$bad"; fail=1; fi

for dir in "$root"/src/core/*/; do
  folder=$(basename "$dir")
  case " $order " in *" $folder "*) ;; *) echo "src/core/$folder has no place in the core's order ($order)"; fail=1 ;; esac
done
bad=$(grep -rnE '^\s*#\s*include\s*[<"]core/[^/]+/' "$root/src/core" |
  awk -v order="$order" -v prefix="$root/src/core/" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
    {
      file = substr($0, length(prefix) + 1); split(file, parts, "/"); from = parts[1]
      line = substr(file, index(file, ":") + 1); line = substr(line, index(line, ":") + 1)
      match(line, /core\/[^\/]+\//); to = substr(line, RSTART + 5, RLENGTH - 6)
      if (from == to) next
      if (!(to in rank) || (from in rank && rank[to] > rank[from])) print "src/core/" file
    }' || true)
if [ -n "$bad" ]; then
  echo "includes against the core's order ($order), or of a folder outside it:"
  echo "$bad"
  fail=1
fi
# The field reader and writer run on the platform layer's interfaces alone: no backend, no
# fixture (tests install one) and no Qt, so they work the same on every desktop.
bad=$(grep -rnE '#\s*include\s*[<"](platform/fixture|backends/x11)/' "$root/src/core" "$root/src/desktop/fields" || true)
if [ -n "$bad" ]; then echo "backend or fixture headers in src/core or src/desktop/fields:"; echo "$bad"; fail=1; fi
# The desktop's windows and panels reach the X11 backend only through the layer's interfaces.
bad=$(grep -rnE '#\s*include\s*[<"]backends/x11/' "$root/src/desktop" 2>/dev/null || true)
if [ -n "$bad" ]; then echo "X11 backend headers in src/desktop:"; echo "$bad"; fail=1; fi
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' "$root/src/desktop/fields" || true)
if [ -n "$bad" ]; then echo "Qt in src/desktop/fields:"; echo "$bad"; fail=1; fi
# The caret panel's rules stay without Qt, so the self-tests reach them.
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' "$root/src/desktop/panel/rules" 2>/dev/null || true)
if [ -n "$bad" ]; then echo "Qt in src/desktop/panel/rules:"; echo "$bad"; fail=1; fi
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/|X11/|xcb/|atspi|gtk|platform/fixture/|backends/x11/)' \
  "$root/src/desktop/shell" 2>/dev/null || true)
if [ -n "$bad" ]; then echo "Qt, fixture or X11 headers in src/desktop/shell:"; echo "$bad"; fail=1; fi
# The command-line modes stay without Qt: the renders, shots and window checks that draw live in
# src/modes and fill in the tools' rows from above, never the other way round.
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/|modes/|desktop/(render|windows|kit|app)/)' \
  "$root/src/tools" 2>/dev/null || true)
if [ -n "$bad" ]; then echo "Qt or window headers in src/tools:"; echo "$bad"; fail=1; fi
exit $fail
