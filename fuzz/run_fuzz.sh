#!/usr/bin/env bash
# Builds the text-reader fuzzer with clang in a build tree of its own and runs
# it for a while with a seed corpus from content/data.
#   run_fuzz.sh SOURCE_DIR FUZZ_BUILD_DIR [SECONDS]
set -euo pipefail
src="${1:?source dir}"
build="${2:?fuzz build dir}"
seconds="${3:-20}"
cxx="${PILEUP_FUZZ_CXX:-clang++}"

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S "$src/fuzz" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target text_reader_fuzz

# The fuzzer adds what it finds to the first corpus directory: keep it in the build tree.
corpus="$build/corpus"
mkdir -p "$corpus" "$build/artifacts"
cp "$src"/content/data/*.txt "$corpus"/ 2>/dev/null || true
[ -d "$src/fuzz/corpus" ] && cp "$src"/fuzz/corpus/* "$corpus"/ 2>/dev/null || true

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/text_reader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$src/fuzz/text_reader.dict" -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$corpus"
