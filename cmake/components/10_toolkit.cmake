# Image decoding (JPEG, PNG, ICO), the display of non-UTF-8 texts and the window toolkit on FLTK.
add_library(orlina_image_decoder STATIC
  platform/fltk/image_decoder.cpp
  platform/fltk/image_jpeg.cpp
  platform/fltk/image_png.cpp
  platform/fltk/image_ico.cpp)
target_include_directories(orlina_image_decoder PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlina_image_decoder PUBLIC JPEG::JPEG PNG::PNG)

add_library(orlina_display_text STATIC platform/linux/display_text.cpp platform/linux/utf8.cpp)
target_include_directories(orlina_display_text PUBLIC ${CMAKE_SOURCE_DIR})

# Image files written by code for the tests.
add_library(orlina_image_fixtures STATIC tests/fixtures/image_fixtures.cpp)
target_include_directories(orlina_image_fixtures PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlina_image_fixtures PUBLIC JPEG::JPEG PNG::PNG)

orlina_add_test(NAME image_decoder_test SOURCES tests/image_decoder_test.cpp
  LIBS orlina_image_decoder orlina_image_fixtures LABELS parser)
target_compile_definitions(image_decoder_test PRIVATE ORLINA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

orlina_add_test(NAME display_text_test SOURCES tests/display_text_test.cpp LIBS orlina_display_text)

# The display's scale (1, or 2 on a HiDPI screen), shared by the toolkit and the movie facility.
add_library(orlina_display_scale STATIC platform/linux/display_scale.cpp)
target_include_directories(orlina_display_scale PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlina_display_scale PUBLIC PkgConfig::XI)
orlina_add_test(NAME display_scale_test SOURCES tests/display_scale_test.cpp LIBS orlina_display_scale LABELS logic)

# The toolkit on FLTK.
add_library(orlina_fltk STATIC
  platform/fltk/fltk_toolkit.cpp
  platform/fltk/fltk_controls.cpp
  platform/fltk/fltk_text_overlay.cpp
  platform/fltk/fltk_dialogs.cpp
  platform/fltk/fltk_file_filter.cpp
  platform/fltk/fltk_widgets.cpp
  platform/fltk/fltk_window.cpp
  platform/fltk/x11_window_props.cpp)
target_include_directories(orlina_fltk PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlina_fltk PUBLIC orlina_image_decoder orlina_display_text orlina_display_scale orlina_state
  fltk_libs PkgConfig::XI)

# The toolkit's tests drive real FLTK windows under Xvfb with xdotool.
add_library(orlina_toolkit_gui_support STATIC tests/toolkit_gui_support.cpp)
target_include_directories(orlina_toolkit_gui_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orlina_toolkit_gui_support PUBLIC PkgConfig::XI GTest::gtest)

orlina_add_test(NAME toolkit_controls_test SOURCES tests/toolkit_controls_test.cpp
  LIBS orlina_fltk orlina_toolkit_gui_support orlina_image_fixtures LABELS gui)
orlina_add_test(NAME toolkit_window_test SOURCES tests/toolkit_window_test.cpp
  LIBS orlina_fltk orlina_toolkit_gui_support LABELS gui)
orlina_add_test(NAME toolkit_wm_test SOURCES tests/toolkit_wm_test.cpp
  LIBS orlina_fltk orlina_toolkit_gui_support LABELS gui)
orlina_add_test(NAME toolkit_events_test SOURCES tests/toolkit_events_test.cpp
  LIBS orlina_fltk orlina_toolkit_gui_support orlina_platform_misc LABELS gui)
# The font test asks Xft which face FLTK really got.
pkg_check_modules(XFT REQUIRED IMPORTED_TARGET xft fontconfig)
orlina_add_test(NAME toolkit_drawing_test SOURCES tests/toolkit_drawing_test.cpp
  LIBS orlina_fltk orlina_toolkit_gui_support PkgConfig::XFT LABELS gui)
orlina_add_test(NAME toolkit_scale_test SOURCES tests/toolkit_scale_test.cpp
  LIBS orlina_fltk orlina_toolkit_gui_support orlina_image_fixtures LABELS gui)
orlina_add_test(NAME toolkit_dialog_test SOURCES tests/toolkit_dialog_test.cpp
  LIBS orlina_fltk orlina_toolkit_gui_support LABELS gui)
