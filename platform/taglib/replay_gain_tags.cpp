/*
 * Opens a song through TagLib, goes through the tags its format can carry and keeps up to four
 * ReplayGain figures. readReplayGainTags opens the file, readFields chooses the tags by the file's
 * concrete type, and the from... helpers turn each tag layout into plain pairs of name and UTF-8
 * value. The pairs pass through a FieldSink to take, which matches the name and parses the value.
 * Tags must be read in order of preference, because the first usable value of a field stays.
 */
#include "platform/taglib/replay_gain_tags.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <functional>

namespace orlina {

namespace {

// Beyond what any analysed song needs: a larger figure is a broken field, not a gain.
constexpr double MaxGainDb = 60;
// A peak past this (40 dB over full scale) is a broken field as well.
constexpr double MaxPeak = 100;

// The lambda takes unsigned char because std::toupper is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

using FieldSink = std::function<void(const std::string& name, const std::string& value)>;

// Takes each field only where no tag before gave it.
void take(ReplayGainTags& gains, const std::string& name, const std::string& value) {
    const std::string key = upper(name);
    auto set = [&](std::optional<double>& field, bool peak) {
        // A value that does not parse leaves the field empty, so a later tag can still fill it:
        // with "abc" in ID3v2 and "-6.5 dB" in APE, the gain is -6.5.
        if (!field) field = parseReplayGainValue(value, peak);
    };
    if (key == "REPLAYGAIN_TRACK_GAIN") set(gains.trackGain, false);
    else if (key == "REPLAYGAIN_ALBUM_GAIN") set(gains.albumGain, false);
    else if (key == "REPLAYGAIN_TRACK_PEAK") set(gains.trackPeak, true);
    else if (key == "REPLAYGAIN_ALBUM_PEAK") set(gains.albumPeak, true);
}

void fromId3v2(TagLib::ID3v2::Tag* tag, const FieldSink& sink) {
    if (!tag) return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("TXXX")) {
        auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (!text) continue;
        const TagLib::StringList fields = text->fieldList();  // the description, then the values
        // A frame with a description alone has no value, and fields[1] would not exist.
        if (fields.size() < 2) continue;
        sink(text->description().to8Bit(true), fields[1].to8Bit(true));
    }
}

void fromApe(TagLib::APE::Tag* tag, const FieldSink& sink) {
    if (!tag) return;
    for (const auto& [key, item] : tag->itemListMap())
        if (item.type() == TagLib::APE::Item::Text) sink(key.to8Bit(true), item.toString().to8Bit(true));
}

void fromXiph(TagLib::Ogg::XiphComment* tag, const FieldSink& sink) {
    if (!tag) return;
    for (const auto& [key, values] : tag->fieldListMap())
        if (!values.isEmpty()) sink(key.to8Bit(true), values.front().to8Bit(true));
}

void fromAsf(TagLib::ASF::Tag* tag, const FieldSink& sink) {
    if (!tag) return;
    for (const auto& [key, attributes] : tag->attributeListMap())
        if (!attributes.isEmpty() && attributes.front().type() == TagLib::ASF::Attribute::UnicodeType)
            sink(key.to8Bit(true), attributes.front().toString().to8Bit(true));
}

void readFields(TagLib::File& file, const FieldSink& sink) {
    using namespace TagLib;
    // The order of the two calls makes ID3v2 win over APE for MP3, as the comment wins over ID3v2
    // for FLAC below.
    if (auto* mp3 = dynamic_cast<MPEG::File*>(&file)) {
        fromId3v2(mp3->ID3v2Tag(), sink);
        fromApe(mp3->APETag(), sink);
    } else if (auto* flac = dynamic_cast<FLAC::File*>(&file)) {
        fromXiph(flac->xiphComment(), sink);
        fromId3v2(flac->ID3v2Tag(), sink);
    } else if (auto* asf = dynamic_cast<ASF::File*>(&file)) {
        fromAsf(asf->tag(), sink);
    } else if (auto* ape = dynamic_cast<APE::File*>(&file)) {
        fromApe(ape->APETag(), sink);
    } else if (auto* wavPack = dynamic_cast<WavPack::File*>(&file)) {
        fromApe(wavPack->APETag(), sink);
    } else if (auto* xiph = dynamic_cast<Ogg::XiphComment*>(file.tag())) {
        // Ogg Vorbis, Opus, Ogg FLAC and Speex keep one Vorbis comment.
        fromXiph(xiph, sink);
    }
}

}  // namespace

std::optional<double> parseReplayGainValue(const std::string& text, bool peak) {
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos) return std::nullopt;
    // std::from_chars accepts a leading minus but no plus, so "+3.20 dB" has to start at the 3.
    if (text[at] == '+') ++at;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data() + at, end, value);
    // std::from_chars also reads "inf" and "nan" as numbers; isfinite turns them away.
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    std::string unit(rest, end);
    // For "-6.5 dB" the number ends before " dB"; without its space and in upper case the rest
    // matches "DB".
    unit.erase(std::remove_if(unit.begin(), unit.end(), [](unsigned char c) { return std::isspace(c); }), unit.end());
    if (peak) {
        // A peak is a bare ratio: "0.98" passes, "0.98 dB" does not.
        if (!unit.empty() || value < 0 || value > MaxPeak) return std::nullopt;
    } else if (!(unit.empty() || upper(unit) == "DB") || std::fabs(value) > MaxGainDb) {
        return std::nullopt;
    }
    return value;
}

ReplayGainTags readReplayGainTags(const std::string& path) {
    ReplayGainTags gains;
    try {
        // The false skips the audio properties, which are not needed for tags.
        TagLib::FileRef ref(path.c_str(), false);
        TagLib::File* file = ref.file();
        if (!file || !file->isValid()) return gains;
        readFields(*file, [&](const std::string& name, const std::string& value) { take(gains, name, value); });
    } catch (const std::exception&) {
        // A new object drops fields already taken before the exception, so the caller gets no
        // half-read result.
        return ReplayGainTags{};
    }
    return gains;
}

}  // namespace orlina
