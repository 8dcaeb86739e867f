orlina_add_test(NAME player_state_test SOURCES tests/player_state_test.cpp LIBS orlina_state LABELS thread)
