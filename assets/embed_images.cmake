# Turns the skin image files into a C++ source that holds their bytes, so that the player never
# reads an image from disk. Run in script mode:
#   cmake -DIMAGE_DIR=<assets/images> -DOUTPUT=<file.cpp> -P embed_images.cmake
# Each file is named NN_<what>.<ext>; NN is its image number.
cmake_minimum_required(VERSION 3.25)

if(NOT IMAGE_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "embed_images: IMAGE_DIR and OUTPUT must be given")
endif()

file(GLOB files LIST_DIRECTORIES false "${IMAGE_DIR}/[0-9][0-9]_*")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "embed_images: no images in ${IMAGE_DIR}")
endif()

# CMake's regular expressions have no counted repeats, so sixteen bytes are spelled out.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 sixteen_bytes)

set(arrays "")
set(cases "")
set(seen "")
foreach(file ${files})
  get_filename_component(name "${file}" NAME)
  string(SUBSTRING "${name}" 0 2 digits)
  math(EXPR number "${digits}")
  if(number IN_LIST seen)
    message(FATAL_ERROR "embed_images: two files for image ${number}")
  endif()
  list(APPEND seen ${number})

  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  if(hex_length EQUAL 0)
    message(FATAL_ERROR "embed_images: ${name} is empty")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes a line keeps the generated file readable in a diff or a debugger.
  string(REGEX REPLACE "(${sixteen_bytes})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "// ${name}\nconst unsigned char image${number}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND cases "        case ${number}: return {image${number}, sizeof image${number}};\n")
endforeach()

set(source "// Generated from assets/images by assets/embed_images.cmake at build time. Do not edit.
#include \"assets/skin_data.h\"

namespace orlina {

namespace {

${arrays}}  // namespace

SkinImageData embeddedSkinImage(int number) {
    switch (number) {
${cases}        default: return {};
    }
}

}  // namespace orlina
")

file(WRITE "${OUTPUT}" "${source}")
