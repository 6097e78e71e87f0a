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
exit $status
