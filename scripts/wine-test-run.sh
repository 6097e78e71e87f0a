#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest (the cross-compiling
# emulator of the Windows tree):  wine-test-run.sh PROGRAM [ARGS...]
#
# The program writes into a file, not into CTest's pipe. Wine's own
# background programs (the desktop, services) that a test happens to start
# inherit its output handles; holding CTest's pipe open, they kept a test
# that had ended "running" until its time limit.
#
# A test still running after QV_WINE_HANG_REPORT seconds (default 100, under
# CTest's 120) gets its output so far and the stacks of its threads printed,
# so a hang in a CI run says where it is; it is then left to CTest's limit.
set -u

out=$(mktemp "${TMPDIR:-/tmp}/qv-wine-test.XXXXXX")
printed=0
report_after=${QV_WINE_HANG_REPORT:-100}

flush_output() {
  local size
  size=$(stat -c %s "$out" 2>/dev/null || echo 0)
  if [ "$size" -gt "$printed" ]; then
    tail -c +"$((printed + 1))" "$out" | head -c "$((size - printed))"
    printed=$size
  fi
}

# The backtraces of the hung program's threads, from winedbg's "bt all".
report_hang() {
  flush_output
  local name
  name=$(basename "$1")
  echo
  echo "== wine-test-run: $name still running after ${report_after} s; its threads:"
  timeout 60 winedbg --command "bt all" </dev/null 2>&1 |
    awk -v exe="$name" '
      /^Backtracing for thread/ { keep = index(tolower($0), tolower(exe)) > 0 }
      keep' | head -c 20000
  echo "== Wine processes:"
  timeout 20 winedbg --command "info process" </dev/null 2>&1 | head -40
  # A crashed server leaves its programs waiting, out of winedbg's sight.
  local crashes="${QV_BUILD_ROOT:-}/wineserver-crashes.log"
  if [ -n "${QV_BUILD_ROOT:-}" ] && [ -s "$crashes" ]; then
    echo "== the prefix's wineserver crashed during the run:"
    cat "$crashes"
  fi
  local log="${QV_BINARY_DIR:-}/fakeservice/fakeservice.log"
  if [ -n "${QV_BINARY_DIR:-}" ] && [ -f "$log" ]; then
    echo "== fake service log (last lines):"
    tail -n 20 "$log"
  fi
  echo "== end of report"
}

cleanup() {
  kill "${timer:-}" "${child:-}" 2>/dev/null
  flush_output
  rm -f "$out"
}
trap 'cleanup; exit 143' TERM INT

wine "$@" </dev/null >"$out" 2>&1 &
child=$!
# The timer keeps no handle on CTest's pipe either.
sleep "$report_after" </dev/null >/dev/null 2>&1 &
timer=$!
wait -n -p ended "$child" "$timer"
rc=$?
if [ "${ended:-}" = "$timer" ]; then
  timer=
  report_hang "$1"
  wait "$child"
  rc=$?
else
  kill "$timer" 2>/dev/null
fi
timer= child=
flush_output
rm -f "$out"
exit "$rc"
