// The open-file filter as the player writes it, "Name|*.a;*.b|Name2|*.c", in FLTK's form,
// "Name\t*.{a,b}\nName2\t*.c".
#pragma once

#include <string>

namespace orlina::fltk {

std::string fileFilter(const std::string& pipeSeparated);

}  // namespace orlina::fltk
