# The song channel's command texts, and the song device on libmpv that understands them.
add_library(orlina_channel STATIC playback/media_channel.cpp)
target_link_libraries(orlina_channel PUBLIC orlina_state)

add_library(orlina_device_command STATIC platform/mpv/device_command.cpp)
target_include_directories(orlina_device_command PUBLIC ${CMAKE_SOURCE_DIR})

# libmpv is opened at run time (platform/mpv/mpv_library.h): its headers are used, its library is not
# linked.
add_library(orlina_mpv_library STATIC platform/mpv/mpv_library.cpp)
target_include_directories(orlina_mpv_library PUBLIC ${MPV_INCLUDE_DIRS})
target_compile_options(orlina_mpv_library PUBLIC ${MPV_CFLAGS_OTHER})
target_link_libraries(orlina_mpv_library PUBLIC orlina_state ${CMAKE_DL_LIBS} Threads::Threads)

add_library(orlina_mpv_device STATIC platform/mpv/mpv_song.cpp platform/mpv/mpv_media_device.cpp)
target_link_libraries(orlina_mpv_device PUBLIC orlina_device_command orlina_state orlina_mpv_library Threads::Threads)

orlina_add_test(NAME media_channel_test SOURCES tests/media_channel_test.cpp
  LIBS orlina_channel orlina_doubles LABELS logic thread)
orlina_add_test(NAME device_command_test SOURCES tests/device_command_test.cpp
  LIBS orlina_device_command LABELS logic)
orlina_add_test(NAME mpv_device_test SOURCES tests/mpv_device_test.cpp tests/device_songs.cpp
  tests/sound/libpulse_tsan_suppressions.cpp
  LIBS orlina_mpv_device orlina_sink_probe LABELS sound thread)

add_executable(device_bench_driver bench/device_bench_driver.cpp)
target_link_libraries(device_bench_driver PRIVATE orlina_mpv_device)

# The parser's fuzzer: tests/fuzz/run_fuzzer.sh device SECONDS tests/fuzz/device_command_fuzz.cpp
# platform/mpv/device_command.cpp (it needs clang's libFuzzer, so it is built outside this project).
