# Turns the skin image files into a C++ source that holds their bytes, so that the player never
# reads an image from disk. Run in script mode:
#   cmake -DIMAGE_DIR=<assets/images> -DIMAGE_DIR_2X=<assets/images_2x> -DOUTPUT=<file.cpp> -P embed_images.cmake
# Each file is named NN_<what>.<ext>; NN is its image number. IMAGE_DIR_2X holds the same files
# drawn at twice the size, for HiDPI screens; every image must have its double-size drawing.
cmake_minimum_required(VERSION 3.25)

if(NOT IMAGE_DIR OR NOT IMAGE_DIR_2X OR NOT OUTPUT)
  message(FATAL_ERROR "embed_images: IMAGE_DIR, IMAGE_DIR_2X and OUTPUT must be given")
endif()

# CMake's regular expressions have no counted repeats, so sixteen bytes are spelled out.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 sixteen_bytes)

# Appends the arrays of the images in DIR, named PREFIX<number>, to the variable arrays, and sets
# NUMBERS_OUT to their numbers and NAMES_OUT to their file names.
function(embed_folder dir prefix numbers_out names_out)
  file(GLOB files LIST_DIRECTORIES false "${dir}/[0-9][0-9]_*")
  list(SORT files)
  if(NOT files)
    message(FATAL_ERROR "embed_images: no images in ${dir}")
  endif()
  set(seen "")
  set(names "")
  foreach(file ${files})
    get_filename_component(name "${file}" NAME)
    string(SUBSTRING "${name}" 0 2 digits)
    math(EXPR number "${digits}")
    if(number IN_LIST seen)
      message(FATAL_ERROR "embed_images: two files for image ${number} in ${dir}")
    endif()
    list(APPEND seen ${number})
    list(APPEND names ${name})

    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    if(hex_length EQUAL 0)
      message(FATAL_ERROR "embed_images: ${dir}/${name} is empty")
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Sixteen bytes a line keeps the generated file readable in a diff or a debugger.
    string(REGEX REPLACE "(${sixteen_bytes})" "\\1\n    " bytes "${bytes}")
    string(APPEND arrays "// ${name}\nconst unsigned char ${prefix}${number}[] = {\n    ${bytes}\n};\n\n")
  endforeach()
  set(arrays "${arrays}" PARENT_SCOPE)
  set(${numbers_out} "${seen}" PARENT_SCOPE)
  set(${names_out} "${names}" PARENT_SCOPE)
endfunction()

set(arrays "")
embed_folder("${IMAGE_DIR}" image numbers names)
embed_folder("${IMAGE_DIR_2X}" double numbers_2x names_2x)
if(NOT names STREQUAL names_2x)
  message(FATAL_ERROR "embed_images: ${IMAGE_DIR_2X} must hold the same files as ${IMAGE_DIR}:\n"
    "  ${names}\n  ${names_2x}\nRun assets/draw_skin.py to draw both sets.")
endif()

set(cases "")
set(doubles "")
foreach(number ${numbers})
  string(APPEND cases "        case ${number}: return {image${number}, sizeof image${number}};\n")
  string(APPEND doubles "    if (normal == image${number}) return {double${number}, sizeof double${number}};\n")
endforeach()

set(source "// Generated from assets/images and assets/images_2x by assets/embed_images.cmake at build time.
// Do not edit.
#include \"assets/skin_data.h\"

namespace orlina {

namespace {

${arrays}}  // namespace

SkinImageData embeddedSkinImage(int number) {
    switch (number) {
${cases}        default: return {};
    }
}

SkinImageData embeddedDoubleSizeSkinImage(const unsigned char* normal) {
${doubles}    return {};
}

}  // namespace orlina
")

file(WRITE "${OUTPUT}" "${source}")
