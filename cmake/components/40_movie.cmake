# The movie facility on libmpv, and movie mode.
add_library(orlina_mpv_movie STATIC platform/mpv/mpv_movie_facility.cpp platform/mpv/mpv_movie_player.cpp)
target_link_libraries(orlina_mpv_movie PUBLIC orlina_state orlina_display_scale orlina_mpv_library PkgConfig::XI)

add_library(orlina_movie_mode STATIC playback/movie_mode.cpp)
target_link_libraries(orlina_movie_mode PUBLIC orlina_state orlina_channel orlina_display orlina_settings)

orlina_add_test(NAME mpv_movie_facility_test
  SOURCES tests/movie/mpv_movie_facility_test.cpp tests/movie/movie_fixtures.cpp tests/movie/x11_window.cpp
  LIBS orlina_mpv_movie PkgConfig::XI
  LABELS gui)

orlina_add_test(NAME movie_mode_test
  SOURCES tests/movie/movie_mode_test.cpp
  LIBS orlina_movie_mode orlina_settings orlina_doubles
  LABELS logic)
