#!/usr/bin/env bash
# Builds a libFuzzer target with clang (ASan+UBSan) and runs it for a bounded
# time from its checked-in corpus.
#   scripts/fuzz.sh [seconds] [json|zip]   default 60 s, the JSON reader
#     json  the GUI's JSON reader
#     zip   the updater's ZIP reader (corpus internal/winupdate/tests/fuzz/corpus)
# Inputs the fuzzer finds go to build/fuzz/corpus-<target> (not checked in).
# A crash or a broken read-back is written to build/fuzz/artifacts/ and the
# script fails: copy that file into the target's corpus folder so its corpus
# replay test (shell_json_corpus_tests, winupdate_zip_corpus_tests) keeps it
# in both trees.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
what=${2:-json}
build=build/fuzz
case "$what" in
  json) seeds=native/windows/app/shell/base/tests/fuzz/corpus target=native/windows/app/shell/base/tests/fuzz/qv_fuzz_json max_len=65536 ;;
  zip) seeds=internal/winupdate/tests/fuzz/corpus target=internal/winupdate/tests/fuzz/qv_fuzz_zip max_len=262144 ;;
  *) echo "fuzz.sh: unknown target $what" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON >/dev/null
cmake --build "$build" --target "$(basename "$target")"
mkdir -p "$build/corpus-$what" "$build/artifacts"
"$build/$target" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$build/corpus-$what" "$seeds"
