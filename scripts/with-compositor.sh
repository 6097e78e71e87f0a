#!/usr/bin/env bash
# Runs a command with xcompmgr compositing the current display, so that
# layered windows blend (and are handed over) as on a composited desktop;
# without xcompmgr the command runs as it is.
set -u
pid=""
if command -v xcompmgr >/dev/null 2>&1; then
  xcompmgr -n >/dev/null 2>&1 &
  pid=$!
  sleep 0.5
fi
"$@"
status=$?
if [ -n "$pid" ]; then
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
fi
exit $status
