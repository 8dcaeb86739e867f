# Fade-out and cross-fade: logic tests on the doubles, and the real binary at the sound server.
orlina_add_test(NAME fade_out_test SOURCES tests/fade_out_test.cpp
  LIBS -Wl,--start-group ${ORLINA_LOGIC_LIBS} -Wl,--end-group orlina_doubles orlina_platform_misc
  LABELS logic)
orlina_binary_test(fade_test)
