# CTest tests "fuzz_text_reader", "fuzz_prefs_store" and "fuzz_save_loading":
# each builds its fuzzer with clang in ${CMAKE_BINARY_DIR}/fuzz-build (the game
# itself builds with g++) and runs it for a short while on its seed corpus.
# Skipped when clang is missing.
find_program(PILEUP_FUZZ_CLANGXX NAMES clang++ clang++-14)
if(PILEUP_FUZZ_CLANGXX)
  foreach(fuzzer IN ITEMS text_reader prefs_store save_loading replay_reader)
    add_test(NAME fuzz_${fuzzer}
      COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run_fuzz.sh ${CMAKE_SOURCE_DIR}
              ${CMAKE_BINARY_DIR}/fuzz-build 20 ${fuzzer})
    set_tests_properties(fuzz_${fuzzer} PROPERTIES
      TIMEOUT 300
      LABELS fuzz
      # One build tree: the three must not configure it at the same time.
      RESOURCE_LOCK pileup_fuzz_build
      ENVIRONMENT "PILEUP_FUZZ_CXX=${PILEUP_FUZZ_CLANGXX}")
  endforeach()
else()
  message(STATUS "clang++ not found: the fuzz_* tests are not added")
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
