# At home on a Linux desktop: the media controls on the session bus (MPRIS2 through sd-bus),
# and what `cmake --install` puts beside the binary: the menu entry and the icons.
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)

add_library(orlina_file_uri STATIC platform/file_uri.cpp)
target_include_directories(orlina_file_uri PUBLIC ${CMAKE_SOURCE_DIR})

add_library(orlina_sdbus STATIC platform/dbus/sdbus_media_control_bus.cpp platform/dbus/mpris_vtables.cpp)
target_link_libraries(orlina_sdbus PUBLIC orlina_file_uri orlina_display_text PkgConfig::SYSTEMD)

target_link_libraries(orlina-player PRIVATE orlina_sdbus)

install(FILES assets/orlina-player.desktop DESTINATION share/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES assets/icons/orlina-player-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME orlina-player.png)
endforeach()

orlina_add_test(NAME file_uri_test SOURCES tests/desktop/file_uri_test.cpp LIBS orlina_file_uri LABELS parser)

orlina_add_test(NAME media_controls_test SOURCES tests/desktop/media_controls_test.cpp
  LIBS -Wl,--start-group ${ORLINA_LOGIC_LIBS} -Wl,--end-group orlina_doubles orlina_platform_misc
  LABELS logic)

# The real bus: a private dbus-daemon started by the tests themselves.
add_library(orlina_private_bus STATIC tests/desktop/private_bus.cpp)
target_include_directories(orlina_private_bus PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlina_private_bus PUBLIC GTest::gtest)

orlina_add_test(NAME sdbus_media_control_bus_test SOURCES tests/desktop/sdbus_media_control_bus_test.cpp
  LIBS orlina_sdbus orlina_private_bus LABELS platform thread)

orlina_add_test(NAME mpris_player_test SOURCES tests/desktop/mpris_player_test.cpp
  LIBS orlina_private_bus LABELS gui sound)
if(TARGET mpris_player_test)
  add_dependencies(mpris_player_test orlina-player)
  target_compile_definitions(mpris_player_test PRIVATE ORLINA_PLAYER_BINARY="$<TARGET_FILE:orlina-player>")
endif()

# The real player answering on a bus of the test's own while the About box or a dialog waits.
orlina_binary_test(bus_held_loop_test)

# The install tree: a menu entry the desktop accepts, the icons at every size, the binary.
add_test(NAME desktop_install_test
  COMMAND ${CMAKE_SOURCE_DIR}/tests/desktop/desktop_install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(desktop_install_test PROPERTIES LABELS install)

# The URI reader's fuzzer: tests/fuzz/run_fuzzer.sh file_uri SECONDS tests/fuzz/file_uri_fuzz.cpp
# platform/file_uri.cpp (it needs clang's libFuzzer, so it is built outside this project).

# One press of a track key steps one song: the real player beside a stand-in media-key daemon
# that grabs the keys and answers each press with a media-controls call, on a bus of the test's own.
add_executable(orlina-keyd tests/binary/keyd.cpp)
target_link_libraries(orlina-keyd PRIVATE PkgConfig::XI PkgConfig::SYSTEMD)
orlina_binary_test(media_key_once_test $<TARGET_FILE:orlina-keyd>)

# Song tags for the media controls: title, artists, album, track number and cover art.
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
add_library(orlina_tags STATIC platform/tags/file_tag_reader.cpp platform/tags/id3_tags.cpp platform/tags/vorbis_comment_tags.cpp
  platform/tags/asf_tags.cpp platform/tags/tag_text.cpp)
target_include_directories(orlina_tags PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlina_tags PUBLIC orlina_display_text orlina_file_write PkgConfig::LIBFLAC PkgConfig::OGG)
target_link_libraries(orlina-player PRIVATE orlina_tags)

# Fixtures made by the Debian tagging tools from sounds of the test's own.
orlina_add_test(NAME song_tags_test SOURCES tests/tags/song_tags_test.cpp LIBS orlina_tags LABELS parser)

# The real player's Metadata on a bus of the test's own, for each kind of tagged song.
orlina_binary_test(bus_metadata_test)

# Files dropped onto the main window: the real player beside an XDND drag source of the test's own.
add_executable(orlina-xdnd-drop tests/binary/xdnd_drop.cpp)
target_link_libraries(orlina-xdnd-drop PRIVATE PkgConfig::XI)
orlina_binary_test(drop_test $<TARGET_FILE:orlina-xdnd-drop>)
