# The skin images, kept inside the program: each file of assets/images, and its double-size
# drawing in assets/images_2x, becomes bytes of a generated source at build time (CMake alone, no
# other tool), decoded from memory at start.
file(GLOB ORLINA_SKIN_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/images/[0-9][0-9]_*
  ${CMAKE_SOURCE_DIR}/assets/images_2x/[0-9][0-9]_*)
set(ORLINA_SKIN_SOURCE ${CMAKE_BINARY_DIR}/generated/skin_data.cpp)
add_custom_command(OUTPUT ${ORLINA_SKIN_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DIMAGE_DIR=${CMAKE_SOURCE_DIR}/assets/images
    -DIMAGE_DIR_2X=${CMAKE_SOURCE_DIR}/assets/images_2x -DOUTPUT=${ORLINA_SKIN_SOURCE}
    -P ${CMAKE_SOURCE_DIR}/assets/embed_images.cmake
  DEPENDS ${ORLINA_SKIN_FILES} ${CMAKE_SOURCE_DIR}/assets/embed_images.cmake
  COMMENT "Embedding the skin images"
  VERBATIM)

add_library(orlina_skin STATIC ui/skin_images.cpp ${ORLINA_SKIN_SOURCE})
target_link_libraries(orlina_skin PUBLIC orlina_state)

# The main window's controls, colours and tooltips.
add_library(orlina_main_window STATIC ui/main_window.cpp)
target_link_libraries(orlina_main_window PUBLIC orlina_state)

orlina_add_test(NAME main_window_test SOURCES tests/main_window_test.cpp
  LIBS orlina_main_window orlina_doubles LABELS logic)
orlina_add_test(NAME skin_images_test SOURCES tests/skin_images_test.cpp
  LIBS orlina_skin orlina_doubles LABELS logic)
# The embedded files through the player's own decoder: the pictures the user will see.
orlina_add_test(NAME skin_decode_test SOURCES tests/skin_decode_test.cpp
  LIBS orlina_skin orlina_image_decoder LABELS parser)
