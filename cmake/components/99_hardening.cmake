# Every reader of outside bytes under libFuzzer with address and undefined-behaviour checks, each
# for a short bounded time in the default run (tools/fuzz_long.sh runs them for longer); the
# player under faults; and the soak run, which is long and left out of the default run.
set(ORLINA_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzzer runs in the test suite")

# tests/fuzz/targets names each target, its sources and libraries, one a line.
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/fuzz/targets ORLINA_FUZZ_TARGETS REGEX "^[a-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/targets)
foreach(line ${ORLINA_FUZZ_TARGETS})
  separate_arguments(words UNIX_COMMAND "${line}")
  list(POP_FRONT words name)
  add_test(NAME fuzz_${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzzer.sh ${name} ${ORLINA_FUZZ_SECONDS} ${words}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 300
    ENVIRONMENT "FUZZ_OUT_DIR=${CMAKE_BINARY_DIR}/fuzz")
endforeach()

orlina_binary_test(faults_test)
orlina_binary_test(soak_test)
set_tests_properties(soak_test PROPERTIES LABELS long TIMEOUT 1200)

# The player under random actions: half a minute in the default run, two minutes when built
# with address checks (where the actions meet slower code), ten minutes under the long label.
if(ORLINA_SANITIZE STREQUAL "address")
  set(ORLINA_RANDOM_ACTIONS_SECONDS 120)
else()
  set(ORLINA_RANDOM_ACTIONS_SECONDS 30)
endif()
orlina_binary_test(random_actions_test ${ORLINA_RANDOM_ACTIONS_SECONDS})
add_test(NAME random_actions_long_test COMMAND bash ${CMAKE_SOURCE_DIR}/tests/binary/random_actions_test.sh
  $<TARGET_FILE:orlina-player> $<TARGET_FILE:orlina-xtool> 600)
set_tests_properties(random_actions_long_test PROPERTIES LABELS long TIMEOUT 900)
