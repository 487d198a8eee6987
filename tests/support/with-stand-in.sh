#!/usr/bin/env bash
# with-stand-in.sh PROXY [--down] -- CMD...
# Starts the service stand-in in its test mode on a free port of 127.0.0.1, runs CMD with
# SCRIVLET_PROXY_ORIGIN naming it and SCRIVLET_PROXY_SECRET holding its secret, stops the stand-in and passes CMD's status on.
# --down: the stand-in is stopped again before CMD runs, so CMD meets a local service that is down.
set -u
proxy=$1; shift
down=0
while [ $# -gt 0 ]; do
  case "$1" in
    --down) down=1; shift ;;
    --) shift; break ;;
    *) echo "with-stand-in.sh: unknown option $1" >&2; exit 99 ;;
  esac
done
exec {from_proxy}< <(exec "$proxy" --port 0 --test-mode 2>/dev/null)
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
if ! read -r -t 30 -u "$from_proxy" origin || [ -z "$origin" ] ||
   ! read -r -t 30 -u "$from_proxy" secret || [ -z "$secret" ]; then
  echo "with-stand-in.sh: the stand-in did not start" >&2
  exit 99
fi
if [ $down = 1 ]; then kill "$pid"; wait "$pid" 2>/dev/null; fi
SCRIVLET_PROXY_ORIGIN=$origin SCRIVLET_PROXY_SECRET=$secret "$@"
