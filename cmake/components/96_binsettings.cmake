# Tests of the real player binary: settings file and window placement, view modes, always-on-top
# and the About box under a window manager.
orlina_binary_test(settings_placement_test)
orlina_binary_test(view_about_test)
orlina_binary_test(wm_refusal_test $<TARGET_FILE:orlina-refusing-wm>)
orlina_binary_test(settings_writes_test $<TARGET_FILE:orlina-slow-fsync>)
