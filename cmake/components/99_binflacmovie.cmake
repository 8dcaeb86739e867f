# Tests of the real player binary: FLAC files heard at the null sink, and movie mode with its
# window, its dialog and its error box.
orlina_binary_test(flac_test)
orlina_binary_test(movie_test)
# Coming back to a song from a FLAC file and from a movie: its controls and its A-B box.
orlina_binary_test(mode_change_test)
