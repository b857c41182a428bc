# CTest test "fuzz_text_reader": builds the text-reader fuzzer with clang in
# ${CMAKE_BINARY_DIR}/fuzz-build (the game itself builds with g++) and runs it
# for 20 s on a seed corpus from content/data. Skipped when clang is missing.
find_program(PILEUP_FUZZ_CLANGXX NAMES clang++ clang++-14)
if(PILEUP_FUZZ_CLANGXX)
  add_test(NAME fuzz_text_reader
    COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run_fuzz.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/fuzz-build 20)
  set_tests_properties(fuzz_text_reader PROPERTIES
    TIMEOUT 300
    LABELS fuzz
    ENVIRONMENT "PILEUP_FUZZ_CXX=${PILEUP_FUZZ_CLANGXX}")
else()
  message(STATUS "clang++ not found: the fuzz_text_reader test is not added")
endif()
# CTest test "fuzz_gltf_reader": the model-import fuzzer, built the same way in
# ${CMAKE_BINARY_DIR}/fuzz-build-gltf, run for 20 s on small models.
if(PILEUP_FUZZ_CLANGXX)
  add_test(NAME fuzz_gltf_reader
    COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run_gltf_fuzz.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/fuzz-build-gltf 20 ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz_gltf_reader PROPERTIES
    TIMEOUT 600
    LABELS fuzz
    ENVIRONMENT "PILEUP_FUZZ_CXX=${PILEUP_FUZZ_CLANGXX}")
endif()
