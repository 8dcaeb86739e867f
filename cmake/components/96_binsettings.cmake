# Tests of the real player binary: settings file and window placement, view modes, always-on-top
# and the About box under a window manager.
orlina_binary_test(settings_placement_test)
orlina_binary_test(view_about_test)
orlina_binary_test(wm_refusal_test $<TARGET_FILE:orlina-refusing-wm>)
orlina_binary_test(settings_writes_test $<TARGET_FILE:orlina-slow-fsync>)
# The same placement on a HiDPI screen: the screen's pixels double, the settings' do not.
add_test(NAME settings_placement_scale2_test COMMAND bash ${CMAKE_SOURCE_DIR}/tests/binary/settings_placement_test.sh
  $<TARGET_FILE:orlina-player> $<TARGET_FILE:orlina-xtool> 2)
set_tests_properties(settings_placement_scale2_test PROPERTIES LABELS binary TIMEOUT 300)
# The window, its controls, its skin and the scale's sources on a HiDPI screen.
orlina_binary_test(hidpi_test)
# The views and the About box under a window manager on a HiDPI screen.
add_test(NAME view_about_scale2_test COMMAND bash ${CMAKE_SOURCE_DIR}/tests/binary/view_about_test.sh
  $<TARGET_FILE:orlina-player> $<TARGET_FILE:orlina-xtool> 2)
set_tests_properties(view_about_scale2_test PROPERTIES LABELS binary TIMEOUT 300)
