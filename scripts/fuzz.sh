#!/usr/bin/env bash
# Builds the JSON reader's libFuzzer target with clang (ASan+UBSan) and runs
# it for a bounded time from the checked-in corpus.
#   scripts/fuzz.sh [seconds]      default 60
# Inputs the fuzzer finds go to build/fuzz/corpus (not checked in). A crash or
# a broken read-back is written to build/fuzz/artifacts/ and the script fails:
# copy that file into native/windows/app/shell/base/tests/fuzz/corpus/ so the
# corpus replay test (shell_json_corpus_tests) keeps it in both trees.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz
seeds=native/windows/app/shell/base/tests/fuzz/corpus

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON >/dev/null
cmake --build "$build" --target qv_fuzz_json
mkdir -p "$build/corpus" "$build/artifacts"
"$build/native/windows/app/shell/base/tests/fuzz/qv_fuzz_json" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$build/corpus" "$seeds"
