# The sound facility (FLAC decoded into memory, played through PulseAudio) and the PulseAudio mixer.
add_library(orlina_flac_decoder STATIC
  platform/pulse/sample_buffer.cpp
  platform/pulse/flac_part_decoder.cpp
  platform/pulse/flac_decoder.cpp)
target_include_directories(orlina_flac_decoder PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlina_flac_decoder PUBLIC PkgConfig::LIBFLAC Threads::Threads)

add_library(orlina_pulse_connection STATIC platform/pulse/pulse_connection.cpp)
target_include_directories(orlina_pulse_connection PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlina_pulse_connection PUBLIC PkgConfig::PULSE Threads::Threads)

add_library(orlina_pulse_sound STATIC platform/pulse/pulse_sound_output.cpp platform/pulse/pulse_sound_facility.cpp)
target_link_libraries(orlina_pulse_sound PUBLIC orlina_flac_decoder orlina_pulse_connection PkgConfig::PULSE
  PkgConfig::LIBFLAC)

add_library(orlina_pulse_mixer STATIC platform/pulse/pulse_mixer.cpp)
target_link_libraries(orlina_pulse_mixer PUBLIC orlina_pulse_connection PkgConfig::PULSE)

add_library(orlina_sound_fixtures STATIC tests/sound/audio_fixtures.cpp)
target_include_directories(orlina_sound_fixtures PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlina_sound_fixtures PUBLIC GTest::gtest)

orlina_add_test(NAME flac_decoder_test SOURCES tests/sound/flac_decoder_test.cpp
  LIBS orlina_flac_decoder orlina_sound_fixtures LABELS sound)

add_executable(flac_load_bench bench/flac_load_bench.cpp)
target_link_libraries(flac_load_bench PRIVATE orlina_flac_decoder)

add_library(orlina_sink_probe STATIC tests/sound/sink_probe.cpp)
target_link_libraries(orlina_sink_probe PUBLIC orlina_sound_fixtures)

orlina_add_test(NAME pulse_sound_facility_test SOURCES tests/sound/pulse_sound_facility_test.cpp tests/sound/libpulse_tsan_suppressions.cpp
  LIBS orlina_pulse_sound orlina_sink_probe LABELS sound)
orlina_add_test(NAME pulse_sound_no_server_test SOURCES tests/sound/pulse_sound_no_server_test.cpp tests/sound/libpulse_tsan_suppressions.cpp
  LIBS orlina_pulse_sound orlina_sound_fixtures LABELS sound)
orlina_add_test(NAME pulse_mixer_test SOURCES tests/sound/pulse_mixer_test.cpp tests/sound/libpulse_tsan_suppressions.cpp
  LIBS orlina_pulse_mixer orlina_sink_probe LABELS sound)
