# The application core, the playback features and FLAC mode, the small Linux facilities
# (instance lock, shell folders, key state, clock, trace) and the player binary.
add_library(orlina_platform_misc STATIC
  platform/linux/unix_instance_lock.cpp
  platform/linux/xdg_shell_folders.cpp
  platform/linux/x11_key_state.cpp
  platform/linux/trace.cpp)
target_link_libraries(orlina_platform_misc PUBLIC orlina_state PkgConfig::XI)

add_library(orlina_app STATIC
  app/player.cpp
  app/main_loop.cpp
  app/control_handlers.cpp
  app/load_dialog.cpp
  app/file_drop.cpp
  app/track_loader.cpp
  app/next_song.cpp
  app/media_controls.cpp
  app/media_control_snapshot.cpp
  core/track_press_pairing.cpp
  features/volume.cpp
  features/fade_in.cpp
  features/fade_out.cpp
  features/fade_levels.cpp
  features/cross_fade.cpp
  features/section_repeat.cpp
  playback/flac_mode.cpp)
target_link_libraries(orlina_app PUBLIC orlina_state orlina_file_uri Threads::Threads)

# The logic libraries call each other (a handler starts a track, the track loader draws the
# playlist, the movie mode shows the song volume), so they are linked as one group.
set(ORLINA_LOGIC_LIBS orlina_app orlina_channel orlina_media orlina_display orlina_playlist orlina_settings
  orlina_placement orlina_about orlina_main_window orlina_skin orlina_movie_mode orlina_state)

add_executable(orlina-player app/main.cpp)
target_link_libraries(orlina-player PRIVATE
  -Wl,--start-group ${ORLINA_LOGIC_LIBS} -Wl,--end-group
  orlina_fltk orlina_mpv_device orlina_mpv_movie orlina_pulse_sound orlina_pulse_mixer orlina_platform_misc
  Threads::Threads)
install(TARGETS orlina-player RUNTIME DESTINATION bin)

# Logic tests of the application core on the doubles.
# The features test starts the A-B worker thread.
foreach(t app_startup_test track_loader_test control_handlers_test features_test flac_mode_test file_drop_test)
  set(labels logic)
  if(t STREQUAL features_test)
    list(APPEND labels thread)
  endif()
  orlina_add_test(NAME ${t} SOURCES tests/${t}.cpp
    LIBS -Wl,--start-group ${ORLINA_LOGIC_LIBS} -Wl,--end-group orlina_doubles orlina_platform_misc
    LABELS ${labels})
endforeach()

orlina_add_test(NAME instance_lock_test SOURCES tests/instance_lock_test.cpp LIBS orlina_platform_misc LABELS platform)
orlina_add_test(NAME x11_key_state_test SOURCES tests/x11_key_state_test.cpp LIBS orlina_platform_misc LABELS gui)

# Tests of the real player binary under Xvfb and PulseAudio.
add_executable(orlina-xtool tests/binary/xtool.cpp)
target_link_libraries(orlina-xtool PRIVATE PkgConfig::XI)
add_executable(orlina-refusing-wm tests/binary/refusing_wm.cpp)
target_link_libraries(orlina-refusing-wm PRIVATE PkgConfig::XI)
add_library(orlina-slow-fsync MODULE tests/binary/slow_fsync.cpp)
target_link_libraries(orlina-slow-fsync PRIVATE ${CMAKE_DL_LIBS})
# Arguments after the name are passed on to the script after the player and the X tool.
function(orlina_binary_test name)
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/binary/${name}.sh
    $<TARGET_FILE:orlina-player> $<TARGET_FILE:orlina-xtool> ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS binary TIMEOUT 300)
endfunction()
orlina_binary_test(startup_test)
orlina_binary_test(instance_end_test)
