# Tests of the real player binary: FLAC files heard at the null sink, and movie mode with its
# window, its dialog and its error box.
orlina_binary_test(flac_test)
orlina_binary_test(movie_test)
# Coming back to a song from a FLAC file and from a movie: its controls and its A-B box.
orlina_binary_test(mode_change_test)
# Movie mode on a HiDPI screen: the windows' screen pixels double, the player's own do not.
add_test(NAME movie_scale2_test COMMAND bash ${CMAKE_SOURCE_DIR}/tests/binary/movie_test.sh
  $<TARGET_FILE:orlina-player> $<TARGET_FILE:orlina-xtool> 2)
set_tests_properties(movie_scale2_test PROPERTIES LABELS binary TIMEOUT 300)
# libmpv opened only for the first song, and a player that goes on without it.
orlina_binary_test(lazy_mpv_test)
