# Header scan and ID3v1 tag reader, time formats and banners, folder playlist and navigation.
add_library(orlina_media STATIC media/header_scan.cpp media/id3v1_tag.cpp)
target_link_libraries(orlina_media PUBLIC orlina_state)

add_library(orlina_display STATIC ui/display_format.cpp ui/format_badge.cpp)
target_link_libraries(orlina_display PUBLIC orlina_state)

orlina_add_test(NAME header_scan_test SOURCES tests/header_scan_test.cpp LIBS orlina_media orlina_doubles LABELS logic)
orlina_add_test(NAME id3v1_tag_test SOURCES tests/id3v1_tag_test.cpp LIBS orlina_media LABELS logic)
orlina_add_test(NAME display_format_test SOURCES tests/display_format_test.cpp LIBS orlina_display orlina_doubles LABELS logic)

add_library(orlina_playlist STATIC playlist/folder_playlist.cpp playlist/name_order.cpp playlist/navigation.cpp playlist/random_draw.cpp)
target_link_libraries(orlina_playlist PUBLIC orlina_display orlina_state)
orlina_add_test(NAME folder_playlist_test SOURCES tests/folder_playlist_test.cpp LIBS orlina_playlist orlina_doubles LABELS logic)
orlina_add_test(NAME navigation_test SOURCES tests/navigation_test.cpp LIBS orlina_playlist orlina_doubles LABELS logic)

# Both parsers of song bytes are fuzzed with the other readers (cmake/components/99_hardening.cmake).

# Benchmarks against peer programs (not tests): run them by hand, they print ratios.
add_executable(header_scan_bench bench/header_scan_bench.cpp)
target_include_directories(header_scan_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(header_scan_bench PRIVATE orlina_media orlina_doubles)
add_executable(playlist_bench bench/playlist_bench.cpp)
target_include_directories(playlist_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(playlist_bench PRIVATE orlina_playlist orlina_doubles)
