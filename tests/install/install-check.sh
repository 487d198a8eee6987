#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there, then packages it with
# CPack and checks the package lists the same files and depends on the libraries the program links.
#   install-check.sh <build folder>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install-check: $*" >&2; exit 1; }
id=io.harborkit.scrivlet
sizes="16 22 24 32 48 64 128 256 512"

# A prefix with a space in it: the desktop entry's Exec must still name the executable.
prefix="$work/the prefix"
# Under a umask that leaves folders writable by the group, as many desktops set it: no folder
# installed may be writable by anyone but its owner.
(umask 0002 && cmake --install "$build" --prefix "$prefix" >/dev/null)
open_folders=$(find "$prefix" -mindepth 1 -type d -perm /022)
[ -z "$open_folders" ] || fail "installed folders are writable by others: $open_folders"
for f in bin/scrivlet bin/scrivlet-proxy bin/scrivlet-keeper; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as an executable"
done
# The clipboard keeper lives for hours holding a copy: it is the small executable, not the program.
keeper_libraries=$(ldd "$prefix/bin/scrivlet-keeper" | awk '{print $1}')
! grep -qiE 'libQt|libatspi|libicu|libcurl' <<<"$keeper_libraries" ||
  fail "the clipboard keeper links more than the X libraries: $(tr '\n' ' ' <<<"$keeper_libraries")"
[ -s "$prefix/share/scrivlet/prompts/team-rules-head.md" ] || fail "the prompt blocks are not installed"
[ -s "$prefix/share/doc/lumeno/README.md" ] || fail "the README is not installed"
entry="$prefix/share/applications/$id.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
grep -qx 'Name=Lumeno' "$entry" || fail "the entry's Name is not Lumeno"
grep -qx "Icon=$id" "$entry" || fail "the entry's Icon is not $id"
grep -qx 'Categories=Utility;' "$entry" || fail "the entry's Categories are not Utility;"
grep -qxF "Exec=\"$prefix/bin/scrivlet\"" "$entry" || fail "the entry's Exec does not name the installed executable: $(grep ^Exec= "$entry")"
for n in $sizes; do
  png="$prefix/share/icons/hicolor/${n}x${n}/apps/$id.png"
  [ -f "$png" ] || fail "no ${n}px icon"
  # The PNG header's width and height (big-endian, bytes 16-23).
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$n" ] && [ "$h" = "$n" ] || fail "the ${n}px icon is ${w}x${h}"
done

# The installed stand-in serves the installed prompt blocks, not the checkout's.
out="$work/proxy.out"
# Its state in memory: a test never writes the user's own state file.
env -u LUMENO_PROMPTS_DIR "$prefix/bin/scrivlet-proxy" --port 0 --state :memory: >"$out" 2>"$work/proxy.err" &
proxy=$!
for _ in $(seq 100); do grep -q "prompt blocks from" "$work/proxy.err" && break; sleep 0.05; done
kill "$proxy"; wait "$proxy" || true
grep -qF "from $prefix/share/scrivlet/prompts" "$work/proxy.err" ||
  fail "the installed stand-in reads its blocks elsewhere: $(cat "$work/proxy.err")"

# The Debian package.
(cd "$work" && umask 0002 && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null) ||
  fail "cpack failed"
deb=$(ls "$work"/package/*.deb)
open_folders=$(dpkg-deb --contents "$deb" | awk '$1 ~ /^d/ && (substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w") {print $6}')
[ -z "$open_folders" ] || fail "the package's folders are writable by others: $open_folders"
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for f in ./usr/bin/scrivlet ./usr/bin/scrivlet-proxy ./usr/bin/scrivlet-keeper ./usr/share/applications/$id.desktop \
         ./usr/share/scrivlet/prompts/team-rules-head.md ./usr/share/doc/lumeno/README.md; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
for n in $sizes; do
  grep -qxF "./usr/share/icons/hicolor/${n}x${n}/apps/$id.png" <<<"$contents" || fail "the package lacks the ${n}px icon"
done
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/$id.desktop | grep -qx 'Exec=/usr/bin/scrivlet' ||
  fail "the packaged entry's Exec is not /usr/bin/scrivlet"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6gui6 libicu72 libcurl4 libatspi2.0-0; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib: $depends"
done
echo "install-check: installed, validated and packaged $(basename "$deb")"
