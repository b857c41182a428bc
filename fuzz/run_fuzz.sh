#!/usr/bin/env bash
# Builds the fuzzers with clang in a build tree of their own and runs one of
# them for a while on its seed corpus.
#   run_fuzz.sh SOURCE_DIR FUZZ_BUILD_DIR [SECONDS] [FUZZER] [extra libFuzzer flags...]
# FUZZER: text_reader (default), prefs_store, save_loading or replay_reader.
set -euo pipefail
src="${1:?source dir}"
build="${2:?fuzz build dir}"
seconds="${3:-20}"
fuzzer="${4:-text_reader}"
shift $(( $# < 4 ? $# : 4 ))
cxx="${PILEUP_FUZZ_CXX:-clang++}"

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S "$src/fuzz" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "${fuzzer}_fuzz"

# The fuzzer adds what it finds to the first corpus directory: keep it in the build tree.
corpus="$build/corpus-$fuzzer"
mkdir -p "$corpus" "$build/artifacts"
case "$fuzzer" in
  text_reader) cp "$src"/content/data/*.txt "$corpus"/ 2>/dev/null || true ;;
  save_loading) cp "$src"/content/data/Globals.txt "$corpus"/ 2>/dev/null || true ;;
esac
[ -d "$src/fuzz/seeds/$fuzzer" ] && cp "$src/fuzz/seeds/$fuzzer"/* "$corpus"/ 2>/dev/null || true
[ "$fuzzer" = text_reader ] && [ -d "$src/fuzz/corpus" ] && cp "$src"/fuzz/corpus/* "$corpus"/ 2>/dev/null || true
dict="$src/fuzz/$fuzzer.dict"
[ -f "$dict" ] || dict="$src/fuzz/text_reader.dict"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/${fuzzer}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$dict" -artifact_prefix="$build/artifacts/$fuzzer-" -print_final_stats=1 "$@" "$corpus"
