# Settings file, window placement and view modes, About box.
add_library(orlina_file_write STATIC platform/file_write.cpp)
target_include_directories(orlina_file_write PUBLIC ${CMAKE_SOURCE_DIR})

add_library(orlina_settings STATIC settings/settings_file.cpp)
target_link_libraries(orlina_settings PUBLIC orlina_state orlina_file_write)

add_library(orlina_placement STATIC ui/placement.cpp)
target_link_libraries(orlina_placement PUBLIC orlina_state)

add_library(orlina_about STATIC ui/about_box.cpp)
target_link_libraries(orlina_about PUBLIC orlina_state orlina_settings)

orlina_add_test(NAME settings_file_test SOURCES tests/settings_file_test.cpp LIBS orlina_settings LABELS logic)
orlina_add_test(NAME placement_test SOURCES tests/placement_test.cpp LIBS orlina_placement orlina_doubles LABELS logic)
orlina_add_test(NAME about_box_test SOURCES tests/about_box_test.cpp LIBS orlina_about orlina_doubles LABELS logic)
