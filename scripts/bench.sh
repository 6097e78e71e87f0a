#!/usr/bin/env bash
# Builds the benchmarks (native, Release) and runs each one. Benchmarks that
# talk to the fake service start it themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
status=0
for b in build/bench/bench/qv_bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QV_SOURCE_DIR=$(pwd) QV_BINARY_DIR=$(pwd)/build/bench "$b" --benchmark_min_time=0.2 || status=1
done
# Main-window and player-overlay paints and start-up to the first frame, under
# Wine (Windows tree).
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target qv_bench_paint QuorvexNativeSmoke \
  qv_fake_mpv qv_bench_play_floor qv_bench_empty_window qv_bench_overlay qv_bench_danmaku_layer
# The smoke build's entry port as this tree was configured (each worktree has its own).
port=$(sed -n 's/^QV_SMOKE_ENTRY_PORT:STRING=//p' build/windows/CMakeCache.txt)
(export QV_BUILD_ROOT="$(pwd)/build" QV_SMOKE_ENTRY_PORT="${port:-18090}"; . scripts/wine-env.sh; trap qv_stop_wine EXIT; qv_prepare_wine &&
  echo "== qv_bench_paint" && wine build/windows/native/windows/app/qv_bench_paint.exe &&
  echo "== qv_bench_overlay" && wine build/windows/native/windows/app/qv_bench_overlay.exe &&
  echo "== qv_bench_danmaku_layer (with xcompmgr, as layered windows are shown)" &&
  bash scripts/with-compositor.sh wine build/windows/native/windows/app/qv_bench_danmaku_layer.exe &&
  echo "== start-up and memory against an empty window" && /usr/bin/python3 bench/paint_bench_startup.py \
    build/windows/native/windows/app/QuorvexNativeSmoke.exe \
    build/windows/bench/qv_bench_empty_window.exe build/windows &&
  echo "== play click to first loadfile" && /usr/bin/python3 bench/play_bench.py \
    build/windows/native/windows/app/QuorvexNativeSmoke.exe build/windows/tests/fakempv/mpv.exe \
    build/windows/bench/qv_bench_play_floor.exe build/windows) || status=1
exit $status
