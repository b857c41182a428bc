#!/usr/bin/env bash
# Builds the model-import fuzzer with clang in a build tree of its own and runs
# it for a while on small models: the seeds in fuzz/gltf_corpus and the small
# generated ones from the game's build.
#   run_gltf_fuzz.sh SOURCE_DIR FUZZ_BUILD_DIR [SECONDS] [GAME_BUILD_DIR]
set -euo pipefail
src="${1:?source dir}"
build="${2:?fuzz build dir}"
seconds="${3:-20}"
game="${4:-}"
cxx="${PILEUP_FUZZ_CXX:-clang++}"

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S "$src/fuzz" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target gltf_reader_fuzz --parallel "${PILEUP_FUZZ_JOBS:-4}"

# The fuzzer adds what it finds to the first corpus directory: keep it in the build tree.
corpus="$build/gltf-corpus"
mkdir -p "$corpus" "$build/gltf-artifacts"
cp "$src"/fuzz/gltf_corpus/* "$corpus"/
if [ -n "$game" ] && [ -d "$game/assets" ]; then
  find "$game/assets" -maxdepth 1 -name '*.glb' -size -16k -exec cp {} "$corpus"/ \;
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/gltf_reader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -dict="$src/fuzz/gltf_reader.dict" -artifact_prefix="$build/gltf-artifacts/" \
  -print_final_stats=1 "$corpus"
