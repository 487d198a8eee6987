#!/usr/bin/env bash
# Runs a command in a fresh temporary home: HOME, XDG folders and TMPDIR of its own, no session
# bus, no display, and none of the program's own variables from the caller's shell (a test that
# needs one sets it in its command), the stand-in's model variables among them, so a developer's key
# never sends a test to a real model. Removes the folder afterwards and passes the command's status
# on.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/scrivlet-test.XXXXXX") || exit 99
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/state" "$dir/cache" "$dir/runtime" "$dir/tmp"
chmod 700 "$dir/runtime"
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY -u AT_SPI_BUS_ADDRESS -u XAUTHORITY \
  -u XDG_SESSION_TYPE \
  -u SCRIVLET_LOG -u GW_DEBUG -u GW_FORCE_CLIPBOARD -u SCRIVLET_PROXY_ORIGIN -u SCRIVLET_PROXY_SECRET -u LUMENO_PROMPTS_DIR \
  -u SCRIVLET_SCAN_LINKS -u SCRIVLET_SHOT_DELAY -u SCRIVLET_UPSTREAM -u ANTHROPIC_API_KEY \
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" \
  XDG_STATE_HOME="$dir/state" XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/runtime" \
  TMPDIR="$dir/tmp" QT_QPA_PLATFORM=offscreen \
  SCRIVLET_TEST_HOME="$dir" "$@"
