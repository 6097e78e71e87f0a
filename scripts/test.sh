#!/usr/bin/env bash
# Builds both trees and runs every test: native (ASan+UBSan) and Windows under Wine.
#   scripts/test.sh            everything
#   scripts/test.sh native     only the native tree
#   scripts/test.sh windows    only the Windows tree
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
what=${1:-all}
jobs=$(nproc)

bash scripts/install-deps.sh

status=0
if [ "$what" = all ] || [ "$what" = native ]; then
  echo "== formatting of the C++ sources (.clang-format)"
  git ls-files '*.cpp' '*.h' | grep -v '/corpus/' | xargs clang-format --dry-run -Werror || status=1
  cmake --preset native >/dev/null
  cmake --build --preset native -j "$jobs"
  echo "== GUI layers include only downward"
  python3 scripts/check-layers.py || status=1
  ctest --preset native -j "$jobs" || status=1
  # A short bounded run of the JSON reader's fuzzer from the kept corpus.
  echo "== fuzzing the JSON reader for 30 s"
  bash scripts/fuzz.sh 30 >build/fuzz.log 2>&1 || { tail -40 build/fuzz.log; status=1; }
  tail -3 build/fuzz.log
  echo "== fuzzing the updater's ZIP reader for 30 s"
  bash scripts/fuzz.sh 30 zip >build/fuzz-zip.log 2>&1 || { tail -40 build/fuzz-zip.log; status=1; }
  tail -3 build/fuzz-zip.log
fi

if [ "$what" = all ] || [ "$what" = windows ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
  export QV_BUILD_ROOT="$root/build"
  # shellcheck source=wine-env.sh
  . scripts/wine-env.sh
  trap qv_stop_wine EXIT
  qv_prepare_wine
  # Only a test that timed out is run again, up to three runs in all: under
  # load Wine's own server now and then crashes, and the programs it served
  # wait for good (see qv_keep_wineserver). A test that fails fails,
  # and so does one that timed out twice: that is a hang, not a slow start.
  # The tests that needed a retry are named at the end.
  log="$root/build/windows-ctest.log"
  wine_status=0
  ctest --preset windows -j 6 --repeat after-timeout:3 2>&1 | tee "$log" || wine_status=1
  hung="$root/build/hung-tests.txt"
  retries_status=0
  python3 scripts/ctest-retries.py "$log" "$hung" || retries_status=1
  if [ -s build/wineserver-crashes.log ]; then
    echo "== Wine's own server crashed during the run (the tests it held timed out and ran again):"
    cat build/wineserver-crashes.log
    # A test that was talking to the server when it went down can also fail
    # outright (a refused connection, a lost window), or time out on its retry
    # as well, and the programs the crash stranded keep their windows on the
    # display. Those tests run once more, alone, on a fresh display and
    # server; a test that fails or hangs on its own fails again here.
    if [ "$wine_status" != 0 ] || [ "$retries_status" != 0 ]; then
      crashes=$(cat build/wineserver-crashes.log)
      qv_stop_wine
      if [ -n "${QV_XVFB_PID:-}" ]; then
        wait "$QV_XVFB_PID" 2>/dev/null || true
        unset DISPLAY QV_XVFB_PID
      fi
      qv_prepare_wine
      if [ "$wine_status" != 0 ]; then
        echo "== the tests that failed while Wine's server crashed, run once more:"
        wine_status=0
        ctest --preset windows --rerun-failed --output-on-failure 2>&1 | tee -a "$log" || wine_status=1
      fi
      if [ "$retries_status" != 0 ]; then
        echo "== the tests that timed out twice while Wine's server crashed, run once more:"
        names=$(sed 's/[.]/[.]/g' "$hung" | paste -sd'|')
        retries_status=0
        ctest --preset windows -R "^($names)\$" --output-on-failure 2>&1 | tee -a "$log" || retries_status=1
      fi
      printf '%s\n' "$crashes" >>build/wineserver-crashes.log
    fi
  fi
  [ "$retries_status" = 0 ] || status=1
  [ "$wine_status" = 0 ] || status=1
fi
exit $status
