#!/usr/bin/env bash
# The source tree's rooms keep one order, lowest first, and every include runs downhill: a file
# includes only its own room and the rooms below it, and a room missing from the order fails too,
# so a new one has to be given its place:
#   platform (the layer's interfaces, the fixture desktop, file settings, the command-line loop)
#   < core < backends (the X11 desktop) < keeper (the small clipboard keeper's program)
#   < desktop < tools < modes (the modes that draw) < main.cpp
# Beside the order: the platform layer and the core include neither Qt nor X11, and only the text
# kit (src/core/text) talks to ICU. The core's folders keep an order of their own in the same way.
# Neither the core nor the field reader and writer (src/desktop/fields) includes the fixture desktop
# or a desktop backend; src/main.cpp alone installs the X11 backend, so nothing in src/desktop,
# src/tools or src/modes includes it; and the field reader and writer include no Qt. The shell's
# windowless logic (src/desktop/shell) reaches the desktop only through the platform layer's
# interfaces: no Qt, no fixture, no X11.
set -u
root=${1:?usage: check-layering.sh SOURCE_ROOT}
rooms="platform core backends keeper desktop tools modes main"
order="text foundation formats language prompts guard notes memory account session"
fail=0
for entry in "$root"/src/*; do
  room=$(basename "$entry")
  [ "$room" = main.cpp ] && continue
  case " $rooms " in *" $room "*) [ -d "$entry" ] && continue ;; esac
  echo "src/$room has no place in the rooms' order ($rooms)"
  fail=1
done
# An include names its room first ("core/text/Unicode.h"); src/main.cpp is the room main.
bad=$(grep -rnE '^\s*#\s*include\s*[<"](platform|core|backends|desktop|tools|modes)/' "$root/src" |
  awk -v rooms="$rooms" -v prefix="$root/src/" '
    BEGIN { n = split(rooms, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
    {
      file = substr($0, length(prefix) + 1); split(file, parts, "[/:]"); from = parts[1]
      if (from == "main.cpp") from = "main"
      line = substr(file, index(file, ":") + 1); line = substr(line, index(line, ":") + 1)
      match(line, /[<"][a-z]+\//); to = substr(line, RSTART + 1, RLENGTH - 2)
      if (!(from in rank) || rank[to] > rank[from]) print "src/" file
    }' | sort || true)
if [ -n "$bad" ]; then
  echo "includes against the rooms' order ($rooms):"
  echo "$bad"
  fail=1
fi
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/|X11/|xcb/|atspi|gtk)' "$root/src/platform" 2>/dev/null || true)
if [ -n "$bad" ]; then echo "desktop headers in src/platform:"; echo "$bad"; fail=1; fi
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
# The desktop's windows and panels, the tools and the modes reach the X11 backend only through the
# layer's interfaces: src/main.cpp installs it.
bad=$(grep -rnE '#\s*include\s*[<"]backends/x11/' "$root/src/desktop" 2>/dev/null || true)
if [ -n "$bad" ]; then echo "X11 backend headers in src/desktop:"; echo "$bad"; fail=1; fi
bad=$(grep -rnE '#\s*include\s*[<"]backends/' "$root/src/tools" "$root/src/modes" 2>/dev/null || true)
if [ -n "$bad" ]; then echo "backend headers in src/tools or src/modes:"; echo "$bad"; fail=1; fi
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' "$root/src/desktop/fields" || true)
if [ -n "$bad" ]; then echo "Qt in src/desktop/fields:"; echo "$bad"; fail=1; fi
# The caret panel's rules stay without Qt, so the self-tests reach them.
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' "$root/src/desktop/panel/rules" 2>/dev/null || true)
if [ -n "$bad" ]; then echo "Qt in src/desktop/panel/rules:"; echo "$bad"; fail=1; fi
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/|X11/|xcb/|atspi|gtk|platform/fixture/|backends/x11/)' \
  "$root/src/desktop/shell" 2>/dev/null || true)
if [ -n "$bad" ]; then echo "Qt, fixture or X11 headers in src/desktop/shell:"; echo "$bad"; fail=1; fi
# The command-line modes stay without Qt: the renders, shots and window checks that draw live in
# src/modes and fill in the tools' rows from above (the rooms' order keeps the tools from including
# them), never the other way round.
bad=$(grep -rnE '#\s*include\s*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/|desktop/(render|windows|kit|app)/)' \
  "$root/src/tools" 2>/dev/null || true)
if [ -n "$bad" ]; then echo "Qt or window headers in src/tools:"; echo "$bad"; fail=1; fi
exit $fail
