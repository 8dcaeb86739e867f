// The tag reader on songs made here from a tone of our own and tagged by the Debian tools a
// listener would use (lame, ffmpeg, oggenc/vorbiscomment, flac/metaflac), and on hand-written
// ID3v1 tags; then the cover art kept in a cache folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tags/file_tag_reader.h"
#include "tests/fixtures/scratch_folder.h"

namespace orlina {
namespace {

using orlina::testing::ScratchFolder;
using Artists = std::vector<std::string>;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A tiny PNG of our own: the picture a tagging tool embeds.
std::string writeCover(const ScratchFolder& dir) {
    const std::string path = dir / "cover.png";
    std::string cmd = "ffmpeg -v error -y -f lavfi -i color=c=0x3366cc:s=8x8 -frames:v 1 '" + path + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return path;
}

// The cover as a FLAC PICTURE block (front cover, PNG), which Ogg files carry in base64 as the
// METADATA_BLOCK_PICTURE comment.
void writePictureBlock(const ScratchFolder& dir, const std::string& cover) {
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const std::string mime = "image/png", description = "front";
    dir.write("block.bin", be32(3) + be32(mime.size()) + mime + be32(description.size()) + description + be32(8) +
                               be32(8) + be32(24) + be32(0) + be32(cover.size()) + cover);
}

// A fixture row: the shell commands that make `song.EXT` from tone.wav (16-bit) and cover.png
// in the folder, and what the reader must find.
struct Case {
    const char* name;
    const char* file;
    const char* make;
    std::string title;
    Artists artists;
    std::string album;
    int track;
    bool cover;  // the file embeds cover.png
};

const Case Cases[] = {
    {"Mp3Id3v23WithCover", "song.mp3",
     "lame --quiet --id3v2-only --tt 'Morning Tone' --ta 'Ada Lind' --tl 'First Light' --tn 3/12 --ti cover.png "
     "tone.wav song.mp3",
     "Morning Tone", {"Ada Lind"}, "First Light", 3, true},
    {"Mp3Id3v24Utf8", "song.mp3",
     "ffmpeg -v error -y -i tone.wav -c:a libmp3lame -id3v2_version 4 -metadata 'title=Café Ñandú' "
     "-metadata 'artist=Jörg' -metadata 'album=Über' -metadata track=7 song.mp3",
     "Café Ñandú", {"Jörg"}, "Über", 7, false},
    {"Mp3Id3v23Utf16", "song.mp3",
     "ffmpeg -v error -y -i tone.wav -c:a libmp3lame -id3v2_version 3 -metadata 'title=Łódź 東京' "
     "-metadata 'artist=Ana' song.mp3",
     "Łódź 東京", {"Ana"}, "", 0, false},
    {"OggVorbisComments", "song.ogg",
     "oggenc -Q -t 'Evening' -a 'Bo' -l 'Dusk' -N 2 -o song.ogg tone.wav && "
     "vorbiscomment -a -t 'ARTIST=Cy' song.ogg",
     "Evening", {"Bo", "Cy"}, "Dusk", 2, false},
    {"OggWithPicture", "song.ogg",
     "oggenc -Q -t 'Dawn' -o song.ogg tone.wav && "
     "vorbiscomment -a -t \"METADATA_BLOCK_PICTURE=$(base64 -w0 block.bin)\" song.ogg",
     "Dawn", {}, "", 0, true},
    {"OggInvalidUtf8", "song.ogg",
     // vorbiscomment and metaflac refuse such bytes; ffmpeg writes them as given.
     "ffmpeg -v error -y -i tone.wav -c:a libvorbis -metadata \"$(printf 'title=Bad\\377byte')\" song.ogg",
     "Bad\xEF\xBF\xBD" "byte", {}, "", 0, false},
    {"FlacCommentsAndPicture", "song.flac",
     "flac -s -f -T TITLE=Noon -T ARTIST=Dee -T ALBUM=Zenith -T TRACKNUMBER=4/9 -o song.flac tone.wav && "
     "metaflac --import-picture-from='3||||cover.png' song.flac",
     "Noon", {"Dee"}, "Zenith", 4, true},
    {"WmaAsf", "song.wma",
     "ffmpeg -v error -y -i tone.wav -c:a wmav2 -metadata title=Night -metadata artist=Eve "
     "-metadata album=Moonrise -metadata track=11 song.wma",
     "Night", {"Eve"}, "Moonrise", 11, false},
    {"WaveInfoList", "song.wav",
     "ffmpeg -v error -y -i tone.wav -metadata title=Noon -metadata artist=Dee -metadata album=Zenith "
     "-metadata track=4 song.wav",
     "Noon", {"Dee"}, "Zenith", 4, false},
    {"WaveInfoWindows1252", "song.wav",
     "ffmpeg -v error -y -i tone.wav -metadata \"$(printf 'title=Caf\\351 Ol\\351')\" song.wav",
     "Café Olé", {}, "", 0, false},
    {"AiffId3Chunk", "song.aiff",
     "ffmpeg -v error -y -i tone.wav -write_id3v2 1 -metadata 'title=Dusk Łuk' -metadata artist=Fay "
     "-metadata album=Ember -metadata track=5/8 song.aiff",
     "Dusk Łuk", {"Fay"}, "Ember", 5, false},
    {"AiffNameAndAuth", "song.aiff", "ffmpeg -v error -y -i tone.wav -metadata title=Dusk -metadata author=Fay song.aiff",
     "Dusk", {"Fay"}, "", 0, false},
    {"WaveWithoutTags", "song.wav", "cp tone.wav song.wav", "", {}, "", 0, false},
    {"Mp3WithoutTags", "song.mp3", "lame --quiet -t tone.wav song.mp3", "", {}, "", 0, false},
};

class SongTagsTest : public ::testing::TestWithParam<Case> {};

TEST_P(SongTagsTest, ReadsWhatTheToolWrote) {
    const Case& c = GetParam();
    ScratchFolder dir;
    const std::string cover = writeCover(dir);
    ASSERT_FALSE(cover.empty());
    writePictureBlock(dir, readFile(cover));
    std::string cmd = "cd '" + dir.path() + "' && sox -n -r 44100 -c 2 -b 16 tone.wav synth 0.3 sine 440 vol 0.5 && " +
                      c.make;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    SongTags tags = FileTagReader("").read(dir / c.file);
    EXPECT_EQ(tags.title, c.title);
    EXPECT_EQ(tags.artists, c.artists);
    EXPECT_EQ(tags.album, c.album);
    EXPECT_EQ(tags.trackNumber, c.track);
    if (c.cover) {
        EXPECT_EQ(tags.coverArt, readFile(dir / "cover.png"));
        EXPECT_EQ(tags.coverMime, "image/png");
    } else {
        EXPECT_TRUE(tags.coverArt.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SongTagsTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ID3v1 as old tools wrote it: ISO-8859-1 bytes with Windows-1252 quotes, a v1.1 track number,
// and an ID3v2 tag taking precedence for the fields it has.
std::string id3v1(const std::string& title, const std::string& artist, int track) {
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    tag.replace(33, artist.size(), artist);
    tag[126] = static_cast<char>(track);
    return tag;
}

TEST(Id3v1Tags, Latin1AndWindows1252AreConvertedAndID3v2Wins) {
    ScratchFolder dir;
    std::string cmd = "cd '" + dir.path() + "' && sox -n -r 44100 -c 2 -b 16 tone.wav synth 0.3 sine 440 && " +
                      "lame --quiet -t tone.wav plain.mp3 && lame --quiet --id3v2-only --tt 'From v2' tone.wav v2.mp3";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string latin1 = id3v1("Caf\xE9 \x93Noir\x94 ", "  Ren\xE9\xE9", 9);
    const std::string onlyV1 = dir.write("v1.mp3", readFile(dir / "plain.mp3") + latin1);
    const std::string both = dir.write("both.mp3", readFile(dir / "v2.mp3") + latin1);

    SongTags tags = FileTagReader("").read(onlyV1);
    EXPECT_EQ(tags.title, "Caf\xC3\xA9 \xE2\x80\x9CNoir\xE2\x80\x9D");
    EXPECT_EQ(tags.artists, Artists{"Ren\xC3\xA9\xC3\xA9"});
    EXPECT_EQ(tags.trackNumber, 9);

    tags = FileTagReader("").read(both);
    EXPECT_EQ(tags.title, "From v2");
    EXPECT_EQ(tags.artists, Artists{"Ren\xC3\xA9\xC3\xA9"}) << "v1 fills what v2 lacks";
}

// A WAVE file as sound editors write it: a LIST INFO chunk before the sound and an ID3v2 tag
// as an "id3 " chunk after it. The ID3v2 tag wins where both say something (its text is whole
// where INFO's was cut to a code page); INFO fills what it lacks; odd chunk sizes are padded.
std::string le32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string riffChunk(const std::string& id, const std::string& body) {
    return id + le32(static_cast<uint32_t>(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

TEST(ChunkTags, AnId3ChunkWinsOverTheInfoListWhichFillsTheRest) {
    ScratchFolder dir;
    const std::string title = "T\xC3\xB3 \xE6\x9D\xB1";  // "Tó 東" in UTF-8
    const std::string frame = "TIT2" + std::string("\0\0\0", 3) + static_cast<char>(1 + title.size()) + std::string("\0\0\x03", 3) + title;
    const std::string id3 = std::string("ID3\x03\0\0\0\0\0", 9) + static_cast<char>(frame.size()) + frame;
    const std::string info = "INFO" + riffChunk("INAM", std::string("T? ?\0", 5)) + riffChunk("IART", std::string("Gil\0", 4)) +
                             riffChunk("ITRK", std::string("9\0", 2));
    const std::string fmt = std::string("\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0", 16);
    const std::string body = "WAVE" + riffChunk("fmt ", fmt) + riffChunk("LIST", info) + riffChunk("data", std::string(401, '\0')) +
                             riffChunk("id3 ", id3);
    const SongTags tags = FileTagReader("").read(dir.write("edited.wav", "RIFF" + le32(static_cast<uint32_t>(body.size())) + body));
    EXPECT_EQ(tags.title, title);
    EXPECT_EQ(tags.artists, Artists{"Gil"});
    EXPECT_EQ(tags.trackNumber, 9);
}

// Files that are not what their first bytes promise give what could be read, and no crash.
TEST(BrokenTags, TruncatedAndLyingHeadersGiveNoTags) {
    ScratchFolder dir;
    const std::string cases[] = {
        std::string("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10) + "TIT2",            // size past the end
        std::string("ID3\x03\x00\x00\x00\x00\x00\x20", 10) + std::string("TIT2\xFF\xFF\xFF\xFF\x00\x00", 10),
        std::string("fLaC\x00\x00\x00\x22", 8),                                    // cut after a block header
        std::string("OggS") + std::string(40, '\x01'),
        std::string("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) +
            std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8) + std::string(40, '\xFF'),
        // A WAVE whose LIST claims more than the file holds, and one whose chunk sizes are all
        // 4 GB: the walk ends at the end of the file.
        std::string("RIFF\x40\0\0\0WAVELIST\xFF\xFF\0\0INFOINAM\x08\0\0\0", 28),
        std::string("RIFF\xFF\xFF\xFF\xFFWAVE", 12) + std::string(8, '\xFF') + std::string(8, '\xFF'),
        std::string("FORM\0\0\0\x20" "AIFFNAME\x7F\xFF\xFF\xFF", 20),
        "",
    };
    int n = 0;
    for (const std::string& bytes : cases) {
        const std::string name = std::to_string(++n) + ".bin";
        SongTags tags = FileTagReader("").read(dir.write(name, bytes));
        EXPECT_EQ(tags, SongTags{}) << "case " << n;
    }
    EXPECT_EQ(FileTagReader("").read(dir / "missing.mp3"), SongTags{});
}

TEST(CoverArtStore, KeepsOneFileNamedByItsBytesWithNothingHalfWritten) {
    ScratchFolder dir;
    FileTagReader reader(dir.path());
    const std::string png = "\x89PNG\r\n\x1A\n picture one";
    const std::string path = reader.storeCoverArt(png, "image/png");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind(dir.path() + "/orlina-player/cover-art/", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".png");
    EXPECT_EQ(readFile(path), png);
    EXPECT_EQ(reader.storeCoverArt(png, "image/png"), path) << "the same picture is the same file";
    const std::string other = reader.storeCoverArt("\xFF\xD8\xFF another", "image/jpeg");
    EXPECT_NE(other, path);
    EXPECT_EQ(other.substr(other.size() - 4), ".jpg");

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/orlina-player/cover-art"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 2u) << "no temporary file is left beside the pictures";

    // A cache folder that cannot be made keeps nothing and says so with an empty path.
    dir.write("blocker", "a file where the folder should be");
    EXPECT_EQ(FileTagReader(dir / "blocker").storeCoverArt(png, "image/png"), "");
    EXPECT_EQ(FileTagReader("").storeCoverArt(png, "image/png"), "");
}

}  // namespace
}  // namespace orlina
