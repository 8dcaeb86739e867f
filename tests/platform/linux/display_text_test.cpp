// Shown texts: UTF-8 passes unchanged, anything else is read as Windows-1252.
#include <gtest/gtest.h>

#include "platform/linux/display_text.h"

namespace orlina {
namespace {

TEST(DisplayTextTest, ValidUtf8IsShownAsItIs) {
    for (const std::string text : {"", "Korvane Orlina Player V0.805", "Motörhead – Ace", "日本語", "\xF0\x9F\x8E\xB5 note",
                                   "line\rbreak\nand tab\t"}) {
        EXPECT_EQ(displayText(text), text);
    }
}

TEST(DisplayTextTest, OtherBytesAreReadAsWindows1252) {
    struct Case {
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"Mot\xF6rhead", "Motörhead"},
        {"\x80 5", "€ 5"},                       // the code page's own letters at 0x80..0x9F
        {"\x93quoted\x94", "“quoted”"},
        {"caf\xE9 \xA0|", "café \xC2\xA0|"},      // Latin-1 half, no-break space included
        {"hole \x81\x8D\x8F\x90\x9D", "hole \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // Not UTF-8 as a whole: every byte is taken by itself, also the ones that looked like UTF-8.
        {"\xC3\xA9 and \xE9", "Ã© and é"},
        {"\xC0\xAF overlong", "À¯ overlong"},
        {"\xED\xA0\x80 surrogate", "í\xC2\xA0€ surrogate"},
        {"\xF4\x90\x80\x80 beyond", "ô\xEF\xBF\xBD€€ beyond"},
        {"cut \xE2\x82", "cut â‚"},
    };
    for (const Case& c : cases) EXPECT_EQ(displayText(c.bytes), c.shown) << c.bytes;
}

}  // namespace
}  // namespace orlina
