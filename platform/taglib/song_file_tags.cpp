#include "platform/taglib/song_file_tags.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asftag.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/linux/utf8.h"
#include "platform/taglib/embedded_picture.h"
#include "platform/taglib/tag_text.h"

namespace orlina {

namespace {

bool complete(const SongTags& song) {
    return !song.title.empty() && !song.artists.empty() && !song.album.empty() && song.trackNumber != 0;
}

// One field: its name as TagLib's property maps call it in every format, and its text.
void fill(SongTags& song, const std::string& key, const std::string& text) {
    if (text.empty()) return;
    if (key == "TITLE" && song.title.empty()) song.title = text;
    else if (key == "ALBUM" && song.album.empty()) song.album = text;
    else if (key == "TRACKNUMBER" && song.trackNumber == 0) song.trackNumber = leadingNumber(text);
}

// A tag's fields with every value of each: the base class's properties are the single texts of
// title(), artist() and the like, which join several artists into one.
TagLib::PropertyMap propertiesOf(const TagLib::Tag& tag) {
    using namespace TagLib;
    if (const auto* t = dynamic_cast<const Ogg::XiphComment*>(&tag)) return t->properties();
    if (const auto* t = dynamic_cast<const ID3v2::Tag*>(&tag)) return t->properties();
    if (const auto* t = dynamic_cast<const APE::Tag*>(&tag)) return t->properties();
    if (const auto* t = dynamic_cast<const ASF::Tag*>(&tag)) return t->properties();
    if (const auto* t = dynamic_cast<const MP4::Tag*>(&tag)) return t->properties();
    PropertyMap fields = tag.properties();
    // TagLib reads a WAVE's track number from IPRT only; other tools write ITRK.
    if (const auto* info = dynamic_cast<const RIFF::Info::Tag*>(&tag); info && !fields.contains("TRACKNUMBER"))
        if (const String track = info->fieldText("ITRK"); !track.isEmpty()) fields.insert("TRACKNUMBER", StringList(track));
    return fields;
}

// Fills what is still empty in `song` from one tag. Each artist is one value (Vorbis comments
// and ID3v2.4 hold several), and they come from one tag only.
void fillFrom(const TagLib::Tag* tag, SongTags& song) {
    if (!tag || tag->isEmpty()) return;
    const TagLib::PropertyMap fields = propertiesOf(*tag);
    const bool needArtists = song.artists.empty();
    for (const auto& [key, values] : fields) {
        const std::string name = key.to8Bit(true);
        for (const TagLib::String& value : values) {
            const std::string text = fromTagLib(value);
            if (name == "ARTIST" && needArtists && !text.empty()) song.artists.push_back(text);
            else fill(song, name, text);
        }
    }
}

// The tags of a file, those that say most first.
std::vector<TagLib::Tag*> tagsByPrecedence(TagLib::File& file) {
    using namespace TagLib;
    if (auto* mp3 = dynamic_cast<MPEG::File*>(&file)) return {mp3->ID3v2Tag(), mp3->APETag(), mp3->ID3v1Tag()};
    if (auto* flac = dynamic_cast<FLAC::File*>(&file)) return {flac->xiphComment(), flac->ID3v2Tag(), flac->ID3v1Tag()};
    if (auto* wav = dynamic_cast<RIFF::WAV::File*>(&file)) return {wav->ID3v2Tag(), wav->InfoTag()};
    if (auto* ape = dynamic_cast<APE::File*>(&file)) return {ape->APETag(), ape->ID3v1Tag()};
    if (auto* wavPack = dynamic_cast<WavPack::File*>(&file)) return {wavPack->APETag(), wavPack->ID3v1Tag()};
    if (auto* mpc = dynamic_cast<MPC::File*>(&file)) return {mpc->APETag(), mpc->ID3v1Tag()};
    if (auto* tta = dynamic_cast<TrueAudio::File*>(&file)) return {tta->ID3v2Tag(), tta->ID3v1Tag()};
    return {file.tag()};
}

// TagLib drops a Vorbis comment whose text is not UTF-8 (tools that pass bytes on as given
// write such files). The comment packet, which TagLib has put together from its pages, still
// holds it: its text is kept with the bad bytes replaced, as every other text is.
void fillFromCommentPacket(TagLib::Ogg::File& file, size_t signatureLength, SongTags& song) {
    const TagLib::ByteVector packet = file.packet(1);
    if (packet.size() < signatureLength) return;
    const std::string block(packet.data() + signatureLength, packet.size() - signatureLength);
    const bool needArtists = song.artists.empty();
    for (const std::string& entry : commentEntries(block)) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) continue;
        const std::string value = entry.substr(equals + 1);
        if (isValidUtf8(value)) continue;  // TagLib has it
        std::string key = entry.substr(0, equals);
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
        if (key == "ARTIST" && needArtists) song.artists.push_back(utf8OrReplaced(value));
        else fill(song, key, utf8OrReplaced(value));
    }
}

// AIFF's own NAME and AUTH chunks, which TagLib does not read as tags.
class AiffTextChunks : public TagLib::RIFF::AIFF::File {
public:
    explicit AiffTextChunks(const std::string& path) : TagLib::RIFF::AIFF::File(path.c_str(), false) {}
    std::string text(const char* id) {
        if (!isValid()) return {};
        for (unsigned int i = 0; i < chunkCount(); ++i)
            if (chunkName(i) == TagLib::ByteVector(id)) {
                const TagLib::ByteVector data = chunkData(i);
                return codePageText(std::string(data.data(), data.size()));
            }
        return {};
    }
};

void fillFromAiffChunks(const std::string& path, SongTags& song) {
    AiffTextChunks chunks(path);
    if (song.title.empty()) song.title = chunks.text("NAME");
    if (song.artists.empty()) {
        std::string author = chunks.text("AUTH");
        if (!author.empty()) song.artists.push_back(std::move(author));
    }
}

}  // namespace

FileTags readSongFileTags(const std::string& path) {
    readOldTagsInCodePage();
    FileTags tags;
    try {
        TagLib::FileRef ref(path.c_str(), false);
        TagLib::File* file = ref.file();
        if (!file || !file->isValid()) return tags;
        for (TagLib::Tag* tag : tagsByPrecedence(*file)) fillFrom(tag, tags.song);
        if (!complete(tags.song)) {
            if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file))
                fillFromCommentPacket(*vorbis, 7, tags.song);  // "\x03vorbis"
            else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file))
                fillFromCommentPacket(*opus, 8, tags.song);  // "OpusTags"
            else if (dynamic_cast<TagLib::RIFF::AIFF::File*>(file))
                fillFromAiffChunks(path, tags.song);
        }
        EmbeddedPicture picture = embeddedPicture(*file);
        tags.cover = std::move(picture.bytes);
        tags.coverMime = std::move(picture.mime);
    } catch (const std::exception&) {
        // Memory for a tag that claims to be larger than anything that fits: no tags.
        return FileTags{};
    }
    return tags;
}

}  // namespace orlina
