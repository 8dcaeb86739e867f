// The command texts the song device understands, parsed into a record. Pure: no device, no
// state, so that any byte string can be thrown at it.
//
// Grammar (keywords in any letter case, words separated by blanks or tabs):
//   open "PATH" [type mpegvideo] alias NAME
//   close NAME | pause NAME | stop NAME
//   play NAME [from N] [to N]
//   seek NAME to N
//   setaudio NAME volume to N
//   setaudio NAME gain to N        the song's ReplayGain, in hundredths of a dB (0: none)
//   set NAME speed N
//   status NAME mode|length|position
// N is a decimal integer with an optional sign. PATH is everything between the first double
// quote after "open" and the last double quote of the whole text, so a file name may hold
// blanks, quotes, keywords and any byte but NUL: the words after the last quote can never
// come from the path, and nothing inside the path changes what the command does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlina::device {

// Return codes of the song device's sendString (0 is success).
enum DeviceError : int {
    DeviceOk = 0,
    ErrorUnknownCommand = 1,  // the first word names no command
    ErrorSyntax = 2,          // a word, number or quote is missing, malformed or left over
    ErrorNoSuchAlias = 3,     // nothing is open under the alias
    ErrorAliasInUse = 4,      // open names an alias that is already open
    ErrorCannotOpen = 5,      // the file is missing, not a regular file, or holds no playable sound
    ErrorOutOfRange = 6,      // a position, volume or speed the song or device does not allow
    ErrorNotReady = 7,        // the alias is still opening, or the player did not answer in time
    ErrorDevice = 8,          // the playback engine could not be started or refused a request
};

enum class Verb { Open, Close, Play, Pause, Stop, Seek, SetVolume, SetGain, SetSpeed, Status };
enum class StatusItem { Mode, Length, Position };

struct Command {
    Verb verb = Verb::Close;
    std::string alias;  // lower case: aliases match in any letter case
    std::string path;   // open only, exactly as quoted
    std::optional<int64_t> from, to;  // play only
    int64_t value = 0;  // seek target, volume, gain or speed
    StatusItem item = StatusItem::Mode;

    bool operator==(const Command&) const = default;
};

// DeviceOk and a filled record, or ErrorUnknownCommand / ErrorSyntax with the record untouched.
int parseCommand(std::string_view text, Command& out);

}  // namespace orlina::device
