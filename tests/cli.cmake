# Command-line modes registered as tests: a test name, then the command (SCRIVLET is the program).
scrivlet_cli_test(cli_coverage_fresh ${SCRIVLET_EXPECT} --status 0
  --stdout "Nothing recorded yet. The trigger has not been used on this computer." -- SCRIVLET --coverage)
# A pipe, or settings nested far too deeply, at the settings file's place: the mode still answers
# (and leaves the pipe where it is).
scrivlet_cli_test(cli_coverage_settings_fifo ${SCRIVLET_EXPECT} --status 0
  --stdout-contains "Nothing recorded yet." -- bash -c [=[mkdir -p "$XDG_CONFIG_HOME/Lumeno" &&
  mkfifo "$XDG_CONFIG_HOME/Lumeno/io.harborkit.scrivlet.json" && "$0" --coverage &&
  test -p "$XDG_CONFIG_HOME/Lumeno/io.harborkit.scrivlet.json"]=] SCRIVLET)
scrivlet_cli_test(cli_coverage_settings_deep ${SCRIVLET_EXPECT} --status 0
  --stdout-contains "Nothing recorded yet." -- bash -c [=[f="$XDG_CONFIG_HOME/Lumeno/io.harborkit.scrivlet.json" &&
  mkdir -p "$XDG_CONFIG_HOME/Lumeno" && printf '{"x": ' > "$f" &&
  head -c 100000 /dev/zero | tr '\0' '[' >> "$f" && head -c 100000 /dev/zero | tr '\0' ']' >> "$f" &&
  printf '}' >> "$f" && "$0" --coverage]=] SCRIVLET)
set_tests_properties(cli_coverage_settings_fifo cli_coverage_settings_deep PROPERTIES TIMEOUT 30)
# The log file named by SCRIVLET_LOG: a link is not followed and is said so; a file of the user's that
# others could open is set aside (a descriptor another account holds on it gets no line) and a new
# private one takes the lines.
scrivlet_cli_test(cli_log_file_link ${SCRIVLET_EXPECT} --status 0
  --stderr-contains "is a symbolic link — nothing is written to it" -- bash -c [=[ln -s "$TMPDIR/elsewhere" "$TMPDIR/link.log" &&
  SCRIVLET_LOG="$TMPDIR/link.log" "$0" --coverage && test ! -e "$TMPDIR/elsewhere"]=] SCRIVLET)
scrivlet_cli_test(cli_log_file_open_to_others ${SCRIVLET_EXPECT} --status 0
  --stderr-contains "was open to other accounts" -- bash -c [=[f="$TMPDIR/shared.log" && : > "$f" && chmod 644 "$f" &&
  exec 3<"$f" && SCRIVLET_LOG="$f" "$0" --coverage && test "$(stat -c %a "$f")" = 600 && test -s "$f" &&
  test -z "$(cat <&3)"]=] SCRIVLET)
scrivlet_cli_test(cli_compiled_out ${SCRIVLET_EXPECT} --status 2
  --stderr-contains "--eval is not in this build." -- SCRIVLET --test-guard --eval)
add_test(NAME layering COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check-layering.sh ${CMAKE_SOURCE_DIR})
# The same check on a small tree with one include against the order fails and names that include.
add_test(NAME layering_reversed_include COMMAND ${SCRIVLET_EXPECT} --status 1 --stdout [=[includes against the core's order (text foundation formats language prompts guard notes memory account session), or of a folder outside it:
src/core/prompts/Block.h:3:#include "core/guard/Repair.h"]=]
  -- ${CMAKE_CURRENT_SOURCE_DIR}/support/check-layering.sh ${CMAKE_CURRENT_SOURCE_DIR}/support/layering-fixture)
# And on a tree of every room, where each reaches once into a room above it and the modes reach for
# the X11 backend: exactly those includes, and the room outside the order, are named (the includes
# that run downhill are not).
set(layering_rooms ${CMAKE_CURRENT_SOURCE_DIR}/support/layering-fixture-rooms)
add_test(NAME layering_rooms COMMAND ${SCRIVLET_EXPECT} --status 1 --stdout
  "src/extras has no place in the rooms' order (platform core backends keeper desktop tools modes main)
includes against the rooms' order (platform core backends keeper desktop tools modes main):
src/backends/x11/Install.cpp:3:#include \"desktop/kit/Workspace.h\"
src/desktop/windows/Pane.cpp:3:#include \"tools/Report.h\"
src/desktop/windows/Pane.cpp:4:#include \"modes/Shot.h\"
src/extras/Notes.h:3:#include \"core/text/Words.h\"
src/platform/Clock.h:3:#include \"core/text/Words.h\"
src/tools/Report.h:3:#include \"modes/Shot.h\"
backend headers in src/tools or src/modes:
${layering_rooms}/src/modes/Shot.h:6:#include \"backends/x11/Install.h\""
  -- ${CMAKE_CURRENT_SOURCE_DIR}/support/check-layering.sh ${layering_rooms})
# And on a tree whose core includes the fixture desktop, whose field writer includes the X11
# backend and Qt, and whose panel rules include Qt: each is named.
add_test(NAME layering_fields COMMAND ${SCRIVLET_EXPECT} --status 1
  --stdout-contains "backend or fixture headers in src/core or src/desktop/fields:"
  --stdout-contains [=[src/core/text/Reader.h:3:#include "platform/fixture/FixtureDesktop.h"]=]
  --stdout-contains [=[src/desktop/fields/Writer.cpp:3:#include "backends/x11/X11Keys.h"]=]
  --stdout-contains "Qt in src/desktop/fields:"
  --stdout-contains "src/desktop/fields/Writer.cpp:4:#include <QString>"
  --stdout-contains "Qt in src/desktop/panel/rules:"
  --stdout-contains "src/desktop/panel/rules/Sizing.cpp:2:#include <QFontMetrics>"
  -- ${CMAKE_CURRENT_SOURCE_DIR}/support/check-layering.sh ${CMAKE_CURRENT_SOURCE_DIR}/support/layering-fields-fixture)
# The shell's code reaches the desktop only through the platform layer's interfaces.
add_test(NAME layering_shell_includes COMMAND ${SCRIVLET_EXPECT} --status 1
  --stdout-contains "Qt, fixture or X11 headers in src/desktop/shell:"
  --stdout-contains "shell/Monitor.h:3:#include <QObject>"
  --stdout-contains "shell/Monitor.h:5:#include \"platform/fixture/FixtureDesktop.h\""
  --stdout-contains "shell/Monitor.h:6:#include \"backends/x11/X11KeySource.h\""
  -- ${CMAKE_CURRENT_SOURCE_DIR}/support/check-layering.sh ${CMAKE_CURRENT_SOURCE_DIR}/support/layering-fixture-shell)
scrivlet_cli_test(cli_test_memory ${SCRIVLET_EXPECT} --status 0
  --stdout-contains "✓ all checks passed" -- SCRIVLET --test-memory)
scrivlet_cli_test(cli_test_correction ${SCRIVLET_EXPECT} --status 0
  --stdout-contains "✓ all 7 cases behaved" -- SCRIVLET --test-correction)
scrivlet_cli_test(cli_test_stream ${SCRIVLET_EXPECT} --status 0
  --stdout-contains "lines delivered: 5   reassembled: \"Explain what this regex does\""
  --stdout-contains "✓ all checks passed" -- SCRIVLET --test-stream)
# The account-data suite against a stand-in of its own; a remote origin is refused before anything
# is touched, and a local service that is down fails at registration.
set(SCRIVLET_WITH_STAND_IN ${CMAKE_CURRENT_SOURCE_DIR}/support/with-stand-in.sh $<TARGET_FILE:scrivlet-proxy>)
# Twice in a row against one service: each run starts from nothing and leaves neither its defaults
# suite (nor its lock file) nor its memory file behind.
scrivlet_cli_test(cli_test_account_data ${SCRIVLET_WITH_STAND_IN} -- ${SCRIVLET_EXPECT} --status 0
  --stdout-contains "✓ all checks passed" -- bash -c [=["$0" --test-account-data && "$0" --test-account-data &&
  test ! -e "$XDG_CONFIG_HOME/Lumeno/io.harborkit.scrivlet.test-account-data.json" &&
  test ! -e "$XDG_CONFIG_HOME/Lumeno/io.harborkit.scrivlet.test-account-data.lock" &&
  test -z "$(find "$TMPDIR" -name 'lumeno-account-data-*')"]=] SCRIVLET)
scrivlet_cli_test(cli_test_account_data_remote env SCRIVLET_PROXY_ORIGIN=https://example.com ${SCRIVLET_EXPECT}
  --status 2
  --stdout "--test-account-data runs against a local worker only (SCRIVLET_PROXY_ORIGIN=http://localhost:8799)"
  -- SCRIVLET --test-account-data)
scrivlet_cli_test(cli_test_account_data_down ${SCRIVLET_WITH_STAND_IN} --down -- ${SCRIVLET_EXPECT} --status 1
  --stdout-contains "  ❌ registered with the local worker  — "
  --stdout-contains "✗ 1 failed" -- SCRIVLET --test-account-data)
scrivlet_cli_test(cli_test_account_data_refused env SCRIVLET_PROXY_ORIGIN=http://example.com ${SCRIVLET_EXPECT}
  --status 2 --stdout-contains "runs against a local worker only" -- SCRIVLET --test-account-data)
# The autostart entry starts the program with "--login-item", and a relaunched copy may get
# "--installed": both take the interactive path, exactly as a start without arguments does.
scrivlet_cli_test(cli_interactive_flags bash -c [=[
  plain=$("$0" 2>&1
    echo "status $?")
  for flag in --login-item --installed
  do
    got=$("$0" "$flag" 2>&1
      echo "status $?")
    if [ "$got" != "$plain" ]
    then
      printf '%s gave:\n%s\nwithout it:\n%s\n' "$flag" "$got" "$plain"
      exit 1
    fi
  done]=] SCRIVLET)
# The guard suite: every check passes, and the output ends with a blank line and the summary.
# (No semicolons in these scripts: CMake would split the argument there.)
scrivlet_cli_test(cli_test_guard ${SCRIVLET_EXPECT} --status 0 --stdout-contains "✓ all checks passed"
  -- bash -c [=["$0" --test-guard > "$TMPDIR/guard.out"
  s=$?
  cat "$TMPDIR/guard.out"
  test "$(tail -n 2 "$TMPDIR/guard.out")" = "$(printf '\n\342\234\223 all checks passed')" || exit 9
  exit $s]=] SCRIVLET)
# It runs on settings of its own: the user's settings file is the same byte for byte after a
# whole run and after a run killed part-way.
scrivlet_cli_test(cli_test_guard_settings ${SCRIVLET_EXPECT} --status 0
  -- bash -c [=[d="$XDG_CONFIG_HOME/Lumeno" && mkdir -p "$d" || exit 1
  printf '{"betterModelAlways": true, "qualityForCreative": false, "contributeRewrites": true, "model": "claude-opus-5"}\n' > "$d/io.harborkit.scrivlet.json"
  cp "$d/io.harborkit.scrivlet.json" "$TMPDIR/before.json" || exit 1
  "$0" --test-guard > /dev/null && cmp "$TMPDIR/before.json" "$d/io.harborkit.scrivlet.json" || exit 1
  "$0" --test-guard > /dev/null &
  p=$!
  sleep 0.005
  kill -KILL $p 2>/dev/null
  wait $p
  cmp "$TMPDIR/before.json" "$d/io.harborkit.scrivlet.json"]=] SCRIVLET)
# Without the prompt blocks the prompt-wording checks fail, and so does the run.
scrivlet_cli_test(cli_test_guard_no_prompts ${SCRIVLET_EXPECT} --status 1
  --stdout-contains "  ❌ the prompt teaches the `assumed:` prefix"
  --stdout-contains "  ✅ the parser recognises `assumed:`"
  --stdout-contains "  ❌ an English email prompt does show Kind regards"
  --stdout-contains "  ❌ an English email prompt does show Cheers"
  --stdout-contains "  ❌ the prompt says returning unchanged means printing the draft"
  --stdout-contains "  ❌ the em dash ban is still stated"
  --stdout-contains "  ✅ rules precedence: the proxy's team block says it wins over the person's rules and profile  — proxy source not in this checkout"
  -- bash -c [=[mkdir -p "$TMPDIR/no-blocks" && LUMENO_PROMPTS_DIR="$TMPDIR/no-blocks" exec "$0" --test-guard]=] SCRIVLET)
# The live-field probes without a display: nothing is installed, so every read answers absent.
scrivlet_cli_test(cli_probe_untrusted ${SCRIVLET_EXPECT} --status 2
  --stdout "✗ no Accessibility permission" -- SCRIVLET --probe Mail)
# "--probe" as the last argument is no mode: the program goes on as if started alone.
scrivlet_cli_test(cli_probe_last ${SCRIVLET_EXPECT} --status 0 -- bash -c [=[
  "$0" > "$TMPDIR/alone.out" 2> "$TMPDIR/alone.err"
  a=$?
  "$0" --probe > "$TMPDIR/probe.out" 2> "$TMPDIR/probe.err"
  b=$?
  [ "$a" = "$b" ] && cmp "$TMPDIR/alone.out" "$TMPDIR/probe.out" && cmp "$TMPDIR/alone.err" "$TMPDIR/probe.err"]=] SCRIVLET)
set(SCRIVLET_TUI_HINT [=[no Accessibility permission for this process.
The desktop's accessibility switch is off, or its accessibility bus does not answer.
Turn it on in the desktop's Accessibility settings, then run again:

  build/scrivlet --probe-tui --out /tmp/tui-probe.txt]=])
# The transcript holds exactly what was said, readable by its owner only.
scrivlet_cli_test(cli_probe_tui_out ${SCRIVLET_EXPECT} --status 2 --stdout "${SCRIVLET_TUI_HINT}" -- bash -c [=[
  "$0" --probe-tui --out "$TMPDIR/tui.txt" > "$TMPDIR/said.txt"
  s=$?
  cat "$TMPDIR/said.txt"
  cmp -s "$TMPDIR/said.txt" "$TMPDIR/tui.txt" && [ "$(stat -c %a "$TMPDIR/tui.txt")" = 600 ] && exit $s
  exit 97]=] SCRIVLET)
scrivlet_cli_test(cli_probe_tui_out_last ${SCRIVLET_EXPECT} --status 2 --stdout "${SCRIVLET_TUI_HINT}" -- bash -c [=[
  mkdir "$TMPDIR/cwd" && cd "$TMPDIR/cwd" || exit 96
  before=$(ls -A "$TMPDIR")
  "$0" --probe-tui --out
  s=$?
  [ -z "$(ls -A)" ] && [ "$(ls -A "$TMPDIR")" = "$before" ] && exit $s
  exit 97]=] SCRIVLET)
scrivlet_cli_test(cli_probe_input ${SCRIVLET_EXPECT} --status 1
  --stdout "no terminal is running" -- SCRIVLET --probe-input abc)
scrivlet_cli_test(cli_test_copy ${SCRIVLET_EXPECT} --status 0 --stdout [=[anchor window: NONE — a message would fall back to the screen bottom
✅ reported nothing selected (this is the safe answer)
✅ clipboard restored unchanged]=] -- SCRIVLET --test-copy)
# The resolution tables: every row of the host and title fixtures right.
scrivlet_cli_test(cli_hosts ${SCRIVLET_EXPECT} --status 0 --stdout-contains "21/21 correct" -- SCRIVLET --hosts)
scrivlet_cli_test(cli_titles ${SCRIVLET_EXPECT} --status 0 --stdout-contains "12/12 correct" -- SCRIVLET --titles)
# Without a display there is no clipboard to stage the document on.
scrivlet_cli_test(cli_stage_doc ${SCRIVLET_EXPECT} --status 1 --stdout "✗ no clipboard to stage the document on"
  -- SCRIVLET --stage-doc)
# The prompt matrix: the same bytes twice from the checkout's blocks.
scrivlet_cli_test(cli_prompt_matrix env LUMENO_PROMPTS_DIR=${CMAKE_SOURCE_DIR}/proxy/prompts ${SCRIVLET_EXPECT}
  --status 0 --stdout-contains "116 prompts written to "
  -- bash -c [=["$0" --dump-prompt-matrix "$TMPDIR/m.json" || exit 1
  cp "$TMPDIR/m.json" "$TMPDIR/first.json" || exit 1
  "$0" --dump-prompt-matrix "$TMPDIR/m.json" || exit 1
  cmp "$TMPDIR/first.json" "$TMPDIR/m.json"]=] SCRIVLET)
# No block folder: the reason, status 1 and no file. No path: the usage line, status 2, and the
# working folder as it was.
scrivlet_cli_test(cli_prompt_matrix_no_blocks ${SCRIVLET_EXPECT} --status 1
  --stdout-contains "✗ The prompt text is not in this build"
  -- bash -c [=[LUMENO_PROMPTS_DIR="$TMPDIR/missing" "$0" --dump-prompt-matrix "$TMPDIR/m.json"
  s=$?
  test ! -e "$TMPDIR/m.json" || exit 9
  exit $s]=] SCRIVLET)
scrivlet_cli_test(cli_prompt_matrix_usage ${SCRIVLET_EXPECT} --status 2 --stdout "usage: --dump-prompt-matrix <out.json>"
  -- bash -c [=[mkdir -p "$TMPDIR/work" && cd "$TMPDIR/work" || exit 9
  touch earlier.json
  before=$(ls -lA --time-style=full-iso)
  "$0" --dump-prompt-matrix
  s=$?
  test "$(ls -lA --time-style=full-iso)" = "$before" || exit 9
  exit $s]=] SCRIVLET)
scrivlet_cli_test(cli_dump_prefix_no_blocks ${SCRIVLET_EXPECT} --status 0 --stdout [=[⟦invariants⟧

⟦standards⟧

⟦examples⟧]=]
  -- bash -c [=[mkdir -p "$TMPDIR/empty" && LUMENO_PROMPTS_DIR="$TMPDIR/empty" exec "$0" --dump-prefix]=] SCRIVLET)
# Without a display nothing is installed: no application, no trust.
scrivlet_cli_test(cli_modes ${SCRIVLET_EXPECT} --status 0
  --stdout-contains "APP                      MODE        SURFACE      HOST (as read)           WINDOW"
  --stdout-contains "────────────────────────────────────────────────────────────────────────────────────────────────────────────────"
  -- SCRIVLET --modes)
scrivlet_cli_test(cli_resolve_nothing ${SCRIVLET_EXPECT} --status 1
  -- bash -c [=[out=$("$0" --resolve "a photo of a cat")
  s=$?
  test -z "$out" || exit 9
  exit $s]=] SCRIVLET)
# The permission message alone, at once: the delay is waited only after the trust check. The delay
# asked for is ten times the time allowed, so a run that waited it first still fails however busy
# the machine, and one that answers at once has a minute to do so.
scrivlet_cli_test(cli_dry_run_untrusted ${SCRIVLET_EXPECT} --status 2
  --stderr-contains "✗ Accessibility permission not granted to this binary."
  --stderr-contains "  Turn on the desktop's accessibility switch (its Accessibility settings), then run it again."
  -- bash -c [=[out=$(timeout 60 "$0" --dry-run 600)
  s=$?
  test -z "$out" || exit 9
  exit $s]=] SCRIVLET)
scrivlet_cli_test(cli_probe_links_untrusted ${SCRIVLET_EXPECT} --status 1
  --stdout "✗ this binary is not trusted for Accessibility. Grant the TERMINAL, not the app."
  -- SCRIVLET --probe-links Mail)
# The caret panel render: a PNG and its log line; the argument after the flag is the path whatever
# it is ("--dark" both names the file and asks for the dark render); "--added" wins over
# "--flagged"; "--mark none" (exact case only) takes the badge's 23 points off the register
# layout; a folder that does not exist fails with its message.
scrivlet_cli_test(cli_render_panel bash -c [=[
set -eu
cd "$TMPDIR"
export GW_DEBUG=1
png() {
  [ "$(head -c 4 "$1" | tail -c 3)" = PNG ]
}
width() {
  sed -n 's/.*rendered panel \([0-9]*\)x[0-9]* to .*/\1/p' "$1"
}
"$0" --render-panel out.png --added 2> log
grep -q "rendered panel [0-9]*x[0-9]* to out.png$" log
png out.png
"$0" --render-panel light.png
"$0" --render-panel --dark 2> log
grep -q " to --dark$" log
png ./--dark
! cmp -s light.png ./--dark
"$0" --render-panel both.png --flagged --added
cmp out.png both.png
"$0" --render-panel flagged.png --flagged
! cmp -s out.png flagged.png
"$0" --render-panel reg.png --register 2> a
"$0" --render-panel none.png --register --mark none 2> b
[ $(( $(width a) - $(width b) )) = 23 ]
"$0" --render-panel caps.png --register --mark None 2> c
[ "$(width c)" = "$(width a)" ]
cmp reg.png caps.png
status=0
"$0" --render-panel no/such/folder.png 2> err || status=$?
[ "$status" = 1 ]
grep -q "^write failed: " err
[ ! -e no ]
echo fine]=] SCRIVLET)
# Onboarding runs again: the seen flags of this and earlier builds and an update's marker go, the
# rest of the settings and a pending resume note stay, and no display is needed.
scrivlet_cli_test(cli_reset_welcome ${SCRIVLET_EXPECT} --status 0
  --stdout "✓ onboarding will run again on next launch
  (the accessibility switch is untouched — turn the desktop's accessibility support off
   to see the permission pages too)" -- bash -c [=[f="$XDG_CONFIG_HOME/Lumeno/io.harborkit.scrivlet.json" &&
  mkdir -p "$XDG_CONFIG_HOME/Lumeno" &&
  printf '%s' '{"io.harborkit.scrivlet.welcomeSeen": true, "io.harborkit.scrivlet.welcomeSeenVersion": "0.1.0",
    "io.harborkit.scrivlet.arrivedByUpdate": "0.1.0", "hasSeenWelcome": true, "formality": "casual",
    "io.harborkit.scrivlet.resumePermissionPage": 5}' > "$f" &&
  "$0" --reset-welcome && ! grep -q -e welcomeSeen -e arrivedByUpdate -e hasSeenWelcome "$f" &&
  grep -q '"formality"' "$f" && grep -q resumePermissionPage "$f"]=] SCRIVLET)
# The live panel modes without an X display: a line on standard error and status 1, for each.
scrivlet_cli_test(cli_panel_shots_no_display bash -c [=[
for mode in "--shoot-panel p.png" "--shoot-entry e.png" "--test-panel-visible"
do
  env -u DISPLAY "$0" $mode 2> err
  status=$?
  if [ $status != 1 ] || ! grep -qF "✗ no X display" err
  then
    echo "$mode: status $status" && cat err && exit 1
  fi
done]=] SCRIVLET)
