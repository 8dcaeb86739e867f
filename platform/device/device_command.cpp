/*
 * Parses one command text into a Command record without touching a device or any shared state. The
 * first word picks the path: an open is scanned by character position, because its quoted path may
 * hold blanks, while the other commands are split into words and checked by count and keyword. The
 * helpers fill a local record and return a device code. The caller's record is assigned only once
 * the whole text has been accepted.
 */
#include "platform/device/device_command.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace orlina::device {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only A to Z change, whatever the locale, so the bytes of a non-ASCII alias pass through as they
// are.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = lowerAscii(c);
    return out;
}

// Only word is folded, so expected must be given in lower case or it can never match.
bool keyword(std::string_view word, std::string_view expected) {
    if (word.size() != expected.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (lowerAscii(word[i]) != expected[i]) return false;
    }
    return true;
}

// The views point into text and are valid only while its bytes live. Quotes mean nothing here, so
// a path with blanks would be cut apart.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

// A whole word of digits with an optional sign; anything else, or a value past 64 bits, fails.
bool number(std::string_view word, int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    if (i == word.size()) return false;
    // Built downwards so that the most negative value fits.
    int64_t v = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
        int digit = word[i] - '0';
        // Tests before multiplying, as signed overflow is undefined. With v at
        // -922337203685477580, digit 8 gives the limit -922337203685477580 and passes, landing
        // exactly on INT64_MIN; digit 9 gives -922337203685477579 and fails.
        if (v < (INT64_MIN + digit) / 10) return false;
        v = v * 10 - digit;
    }
    if (!negative) {
        // 9223372036854775808 without a minus gets here as INT64_MIN, which has no positive
        // counterpart to negate to.
        if (v == INT64_MIN) return false;
        v = -v;
    }
    value = v;
    return true;
}

// The words after the path: "type mpegvideo" and "alias NAME", each at most once, alias needed.
int parseOpenTail(std::string_view tail, Command& cmd) {
    auto w = words(tail);
    bool typed = false, named = false;
    // Words are taken in pairs, in either order. A keyword without its value, or a repeated one,
    // is a syntax error.
    for (size_t i = 0; i < w.size(); i += 2) {
        if (i + 1 >= w.size()) return ErrorSyntax;
        if (keyword(w[i], "type") && !typed) {
            if (!keyword(w[i + 1], "mpegvideo")) return ErrorSyntax;
            typed = true;
        } else if (keyword(w[i], "alias") && !named) {
            cmd.alias = lower(w[i + 1]);
            named = true;
        } else {
            return ErrorSyntax;
        }
    }
    return named ? DeviceOk : ErrorSyntax;
}

int parseOpen(std::string_view text, size_t afterVerb, Command& cmd) {
    size_t first = afterVerb;
    while (first < text.size() && isBlank(text[first])) ++first;
    if (first >= text.size() || text[first] != '"') return ErrorSyntax;
    // The quote at first guarantees a hit, so last is never npos; last equal to first means there
    // is no closing quote.
    size_t last = text.rfind('"');
    if (last == first) return ErrorSyntax;
    cmd.path = std::string(text.substr(first + 1, last - first - 1));
    // No file name holds a NUL byte, and the engine takes the path as a C string.
    if (cmd.path.empty() || cmd.path.find('\0') != std::string::npos) return ErrorSyntax;
    return parseOpenTail(text.substr(last + 1), cmd);
}

// The order is fixed: "play s from 5 to 9" moves i from 2 to 4 to 6, the word count. With "to 9
// from 5", i stops at 4 and the leftover words fail the final check, as does a "from" without a
// number.
int parsePlay(const std::vector<std::string_view>& w, Command& cmd) {
    size_t i = 2;
    if (i + 1 < w.size() && keyword(w[i], "from")) {
        int64_t v;
        if (!number(w[i + 1], v)) return ErrorSyntax;
        cmd.from = v;
        i += 2;
    }
    if (i + 1 < w.size() && keyword(w[i], "to")) {
        int64_t v;
        if (!number(w[i + 1], v)) return ErrorSyntax;
        cmd.to = v;
        i += 2;
    }
    return i == w.size() ? DeviceOk : ErrorSyntax;
}

// Checks that the words after the alias are exactly `expected` followed by one number.
int parseValue(const std::vector<std::string_view>& w, std::initializer_list<std::string_view> expected,
               Command& cmd) {
    // Two words for verb and alias, then the keywords, then the number: "seek s to 5" needs four.
    // Checking the count first keeps the indexing below in bounds.
    if (w.size() != 2 + expected.size() + 1) return ErrorSyntax;
    size_t i = 2;
    for (auto k : expected) {
        if (!keyword(w[i++], k)) return ErrorSyntax;
    }
    return number(w[i], cmd.value) ? DeviceOk : ErrorSyntax;
}

int parseStatus(const std::vector<std::string_view>& w, Command& cmd) {
    if (w.size() != 3) return ErrorSyntax;
    if (keyword(w[2], "mode")) {
        cmd.item = StatusItem::Mode;
    } else if (keyword(w[2], "length")) {
        cmd.item = StatusItem::Length;
    } else if (keyword(w[2], "position")) {
        cmd.item = StatusItem::Position;
    } else {
        return ErrorSyntax;
    }
    return DeviceOk;
}

}  // namespace

int parseCommand(std::string_view text, Command& out) {
    size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    // The verb ends at a blank or at the quote of an open written without a blank before it.
    size_t end = start;
    while (end < text.size() && !isBlank(text[end]) && text[end] != '"') ++end;
    std::string_view verb = text.substr(start, end - start);

    Command cmd;
    int result;
    if (keyword(verb, "open")) {
        cmd.verb = Verb::Open;
        // Gets the raw text and the verb's end, not words, so that the path's blanks survive.
        result = parseOpen(text, end, cmd);
    } else {
        auto w = words(text);
        static const struct {
            std::string_view word;
            Verb verb;
        } verbs[] = {{"close", Verb::Close}, {"play", Verb::Play},      {"pause", Verb::Pause},
                     {"stop", Verb::Stop},   {"seek", Verb::Seek},      {"setaudio", Verb::SetVolume},
                     {"set", Verb::SetSpeed}, {"status", Verb::Status}};
        const auto* found = std::find_if(std::begin(verbs), std::end(verbs),
                                         [&](const auto& v) { return !w.empty() && keyword(w[0], v.word); });
        // Blank text ends here too, whereas a known verb without an alias is a syntax error.
        if (found == std::end(verbs)) return ErrorUnknownCommand;
        cmd.verb = found->verb;
        if (w.size() < 2) return ErrorSyntax;
        cmd.alias = lower(w[1]);
        switch (cmd.verb) {
            case Verb::Close:
            case Verb::Pause:
            case Verb::Stop: result = w.size() == 2 ? DeviceOk : ErrorSyntax; break;
            case Verb::Play: result = parsePlay(w, cmd); break;
            case Verb::Seek: result = parseValue(w, {"to"}, cmd); break;
            case Verb::SetVolume:
                // setaudio takes two words: the volume, and the song's own gain.
                if (w.size() > 2 && keyword(w[2], "gain")) {
                    // The table maps setaudio to SetVolume; only the third word tells the two
                    // apart.
                    cmd.verb = Verb::SetGain;
                    result = parseValue(w, {"gain", "to"}, cmd);
                } else {
                    result = parseValue(w, {"volume", "to"}, cmd);
                }
                break;
            case Verb::SetSpeed: result = parseValue(w, {"speed"}, cmd); break;
            case Verb::Status: result = parseStatus(w, cmd); break;
            default: result = ErrorSyntax; break;
        }
    }
    if (result == DeviceOk) out = std::move(cmd);
    return result;
}

}  // namespace orlina::device
