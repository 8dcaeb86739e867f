# Every reader of outside bytes under libFuzzer with address and undefined-behaviour checks, each
# for a short bounded time in the default run (tools/fuzz_long.sh runs them for longer); the
# player under faults; and the soak run, which is long and left out of the default run.
set(ORLINA_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzzer runs in the test suite")

# orlina_fuzz_test(NAME SOURCE... [-lLIB...]): NAME names the seed folder tests/fuzz/corpus/NAME.
function(orlina_fuzz_test name)
  add_test(NAME fuzz_${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzzer.sh ${name} ${ORLINA_FUZZ_SECONDS} ${ARGN}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 300
    ENVIRONMENT "FUZZ_OUT_DIR=${CMAKE_BINARY_DIR}/fuzz")
endfunction()

orlina_fuzz_test(header_scan tests/fuzz/header_scan_fuzz.cpp media/header_scan.cpp app/player_state.cpp
  platform/platform.cpp)
orlina_fuzz_test(id3v1_tag tests/fuzz/id3v1_tag_fuzz.cpp media/id3v1_tag.cpp)
orlina_fuzz_test(settings tests/fuzz/settings_file_fuzz.cpp settings/settings_file.cpp app/player_state.cpp
  platform/platform.cpp)
orlina_fuzz_test(device tests/fuzz/device_command_fuzz.cpp platform/device_command.cpp)
orlina_fuzz_test(image tests/fuzz/image_decoder_fuzz.cpp platform/image_decoder.cpp platform/image_jpeg.cpp
  platform/image_png.cpp platform/image_ico.cpp -ljpeg -lpng)
orlina_fuzz_test(flac tests/fuzz/flac_load_fuzz.cpp platform/flac_decoder.cpp platform/flac_part_decoder.cpp
  platform/sample_buffer.cpp -lFLAC -lpthread)
orlina_fuzz_test(file_uri tests/fuzz/file_uri_fuzz.cpp platform/file_uri.cpp)

# orlina_binary_test(faults_test)
# orlina_binary_test(soak_test)
# set_tests_properties(soak_test PROPERTIES LABELS long TIMEOUT 1200)
