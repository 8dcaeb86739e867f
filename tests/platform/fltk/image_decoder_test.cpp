// Decoding of the skin image formats from memory: known pixels come back, bad data gives an
// empty image and never a crash or an oversized picture.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/fltk/image_decoder.h"
#include "tests/fixtures/image_fixtures.h"

namespace orlina::testing {
namespace {

// Pictures built pixel by pixel from formulas are encoded by the fixtures as PNG, JPEG or ICO,
// decoded from memory and compared with the formula's own pixels. JPEG gets a tolerance because it
// loses detail, while the PNG and ICO fixtures must match exactly. A second comparison decodes
// files from the fuzzing corpus and checks them against the pixels ImageMagick reads. The
// remaining tests cut, patch or damage encoded files and demand either an empty image or one whose
// buffer fits its stated size.
constexpr Rgba Red{255, 0, 0, 255}, Green{0, 255, 0, 255}, Blue{0, 0, 255, 255}, White{255, 255, 255, 255};

// Pixels are packed four bytes each, row after row from the top, so in a picture 5 wide the pixel
// (2, 1) starts at byte (1 * 5 + 2) * 4 = 28. Nothing is bounds-checked here, so x and y must lie
// inside the decoded picture.
Rgba pixel(const DecodedImage& image, int x, int y) {
    const uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

DecodedImage decode(const Bytes& bytes) { return decodeImageData(bytes.data(), bytes.size()); }

// A few pixels per colour and position, so that flipped rows, swapped channels and lost alpha
// all show.
Picture quadrants(int side) {
    // With side 16 the colours change at 8; an odd side would give the extra row and column to the
    // right and bottom quadrants. Side 2 leaves one pixel per colour.
    return makePicture(side, side, [side](int x, int y) {
        const bool right = x >= side / 2, bottom = y >= side / 2;
        return bottom ? (right ? White : Blue) : (right ? Green : Red);
    });
}

Picture withAlpha() {
    return makePicture(5, 3, [](int x, int y) {
        // The largest values are 160, 160 and 240, so the casts lose nothing for this 5 x 3 size;
        // a wider picture could wrap. Column 0 is fully transparent but still has colours, such as
        // (0, 80, 200, 0) at (0, 1), and the exact comparison demands those colours back too.
        return Rgba{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(80 * y), 200, static_cast<uint8_t>(x == 0 ? 0 : 60 * x)};
    });
}

void expectExact(const DecodedImage& image, const Picture& want) {
    // A failed ASSERT leaves this function at once, so the loops below never index a buffer of the
    // wrong size. It does not stop the calling test, which goes on with its next case.
    ASSERT_EQ(image.width, want.width);
    ASSERT_EQ(image.height, want.height);
    ASSERT_EQ(image.rgba.size(), static_cast<size_t>(want.width) * want.height * 4);
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            Rgba got = pixel(image, x, y), expected = want.at(x, y);
            // The int casts make the message show numbers, because a uint8_t would be streamed as
            // a character.
            EXPECT_EQ(got, expected) << "at " << x << "," << y << ": got " << int(got.r) << " " << int(got.g) << " "
                                     << int(got.b) << " " << int(got.a);
        }
}

// The tolerance applies to each colour channel on its own. Alpha must be exactly 255, since JPEG
// stores none and the decoder has to fill it in.
void expectNear(const DecodedImage& image, const Picture& want, int tolerance) {
    ASSERT_EQ(image.width, want.width);
    ASSERT_EQ(image.height, want.height);
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            Rgba got = pixel(image, x, y), expected = want.at(x, y);
            EXPECT_NEAR(got.r, expected.r, tolerance) << "at " << x << "," << y;
            EXPECT_NEAR(got.g, expected.g, tolerance) << "at " << x << "," << y;
            EXPECT_NEAR(got.b, expected.b, tolerance) << "at " << x << "," << y;
            EXPECT_EQ(got.a, 255);
        }
}

TEST(ImageDecoderTest, JpegBaselineAndProgressiveDecodeToTheirColours) {
    // Quadrants of 8 x 8 line up with the JPEG blocks, so only quantisation noise remains.
    const Picture picture = quadrants(16);
    // Both variants share the checks in expectNear, so the trace is what tells which of them
    // failed.
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        expectNear(decode(encodeJpeg(picture, progressive)), picture, 12);
    }
}

TEST(ImageDecoderTest, GreyJpegComesOutAsGreyRgb) {
    // A flat picture has no detail for JPEG to lose, which allows a much tighter tolerance than
    // the coloured quadrants get. Comparing three channels with 128 also shows that the single
    // grey channel was spread over all of them.
    const Picture picture = makePicture(8, 8, [](int, int) { return Rgba{128, 128, 128, 255}; });
    expectNear(decode(encodeJpegGrey(picture)), picture, 3);
}

TEST(ImageDecoderTest, PngColourTypesDecodeExactly) {
    const std::vector<Rgba> palette{Red, Green, Blue, Rgba{10, 20, 30, 0}};
    // Twelve indices fill 4 x 3 pixels row by row, so pixel (3, 0) takes index 3, the transparent
    // entry. At 2 bits each, a row of four pixels fills exactly one byte.
    const std::vector<uint8_t> indices{0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 3, 3};
    const Picture paletted = makePicture(4, 3, [&](int x, int y) { return palette[indices[y * 4 + x]]; });
    const Picture grey = makePicture(3, 2, [](int x, int y) {
        // The brightest pixel is 50 * 2 + 100 * 1 = 200, so the cast does not wrap. The file
        // stores 16 bits per sample, yet these 8-bit values must come back without any rounding
        // error.
        const uint8_t v = static_cast<uint8_t>(50 * x + 100 * y);
        return Rgba{v, v, v, 255};
    });
    // A side of 10 is no multiple of the 8 x 8 pattern that PNG interlacing repeats, so the passes
    // also cover partly filled tiles. The 5 x 3 picture goes further: the pass that starts at row
    // 4 has no pixels in it.
    const Picture rgb = quadrants(10);

    struct Case {
        const char* name;
        Bytes bytes;
        Picture want;
    } cases[] = {
        {"2-bit palette with a transparent entry", encodePngPalette(4, 3, 2, indices, palette), paletted},
        {"8-bit palette", encodePngPalette(4, 3, 8, indices, palette), paletted},
        {"RGBA", encodePngRgba(withAlpha()), withAlpha()},
        {"RGB, interlaced", encodePngRgb(rgb, true), rgb},
        {"RGBA, interlaced", encodePngRgba(withAlpha(), true), withAlpha()},
        {"16-bit grey", encodePngGrey16(grey), grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectExact(decode(c.bytes), c.want);
    }
}

TEST(ImageDecoderTest, IcoEntriesDecodeWithTheirTransparency) {
    const std::vector<Rgba> palette2{Rgba{0, 0, 0, 0}, Rgba{255, 0, 0, 255}};
    // Entry 4 is the transparent one and needs the third bit of an index, so a reader that drops
    // high bits gets a different colour. Its colour 7, 8, 9 must survive next to alpha 0.
    const std::vector<Rgba> palette16{Red, Green, Blue, White, Rgba{7, 8, 9, 0}};
    const std::vector<Rgba> palette256{Blue, Rgba{1, 2, 3, 0}, Green};
    // Each index list holds 5 x 4 = 20 values. Five pixels take 5 bits at depth 1 and 20 bits at
    // depth 4, while BMP rows are padded to 4 bytes, so a wrong row stride shows from the second
    // row on.
    const std::vector<uint8_t> idx2{0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0};
    const std::vector<uint8_t> idx16{0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    const std::vector<uint8_t> idx256{0, 1, 2, 2, 1, 0, 0, 0, 1, 1, 2, 2, 0, 1, 2, 0, 1, 2, 0, 1};
    auto fromPalette = [](const std::vector<Rgba>& pal, const std::vector<uint8_t>& idx) {
        // Pixel (4, 0) reads idx[4]; in idx16 that is 4, which gives the transparent entry of
        // palette16.
        return makePicture(5, 4, [&](int x, int y) { return pal[idx[y * 5 + x]]; });
    };
    // The 24-bit entry: masked pixels keep their colour and get alpha 0.
    const Picture masked = makePicture(5, 4, [](int x, int y) {
        return Rgba{static_cast<uint8_t>(50 * x), static_cast<uint8_t>(60 * y), 77, static_cast<uint8_t>((x + y) % 3 ? 255 : 0)};
    });

    // In the case with three entries the largest stands in the middle, so simply taking the first
    // or the last entry would fail.
    struct Case {
        const char* name;
        Bytes bytes;
        Picture want;
    } cases[] = {
        {"32-bit BMP with alpha", makeIco({{5, 3, 32, bmpEntry32(withAlpha())}}), withAlpha()},
        {"24-bit BMP with AND mask", makeIco({{5, 4, 24, bmpEntry24(masked)}}), masked},
        {"1-bit palette BMP", makeIco({{5, 4, 1, bmpEntryPalette(5, 4, 1, idx2, palette2)}}), fromPalette(palette2, idx2)},
        {"4-bit palette BMP", makeIco({{5, 4, 4, bmpEntryPalette(5, 4, 4, idx16, palette16)}}),
         fromPalette(palette16, idx16)},
        {"8-bit palette BMP", makeIco({{5, 4, 8, bmpEntryPalette(5, 4, 8, idx256, palette256)}}),
         fromPalette(palette256, idx256)},
        {"PNG entry", makeIco({{5, 3, 32, encodePngRgba(withAlpha())}}), withAlpha()},
        {"largest of three entries wins", makeIco({{2, 2, 32, bmpEntry32(quadrants(2))},
                                                    {10, 10, 32, encodePngRgb(quadrants(10))},
                                                    {4, 4, 24, bmpEntry24(quadrants(4))}}),
         quadrants(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectExact(decode(c.bytes), c.want);
    }
}

TEST(ImageDecoderTest, OldStyle32BitIconWithoutAlphaUsesItsMask) {
    Picture opaqueWithHoles = makePicture(4, 2, [](int x, int) { return Rgba{9, 9, 9, static_cast<uint8_t>(x == 1 ? 0 : 255)}; });
    // The entry is a 40-byte header followed by 4 x 2 pixels of 4 bytes with alpha last. The loop
    // below therefore clears bytes 43, 47 and so on up to 71, and stops before the mask that
    // begins at 72.
    Bytes entry = bmpEntry32(opaqueWithHoles);
    // Clear every alpha byte of the colour rows: only the AND mask still tells the holes.
    for (size_t i = 40 + 3; i < 40 + 4 * 8; i += 4) entry[i] = 0;
    // Taken literally, the cleared alpha would make the whole icon invisible. The expected picture
    // has only column 1 transparent, so the decoder must notice that no pixel has alpha and turn
    // to the mask.
    expectExact(decode(makeIco({{4, 2, 32, entry}})), opaqueWithHoles);
}

TEST(ImageDecoderTest, IcoFallsBackWhenTheLargestEntryIsBroken) {
    // Only the bitmap's own header is changed; the icon directory still announces 8 x 8 at 24
    // bits. A choice by size lands on this entry first, and the 2 x 2 entry must then be used
    // instead of giving up.
    Bytes broken = bmpEntry24(quadrants(8));
    broken[14] = 16;  // a bit depth the decoder does not take
    expectExact(decode(makeIco({{8, 8, 24, broken}, {2, 2, 32, bmpEntry32(quadrants(2))}})), quadrants(2));
}

// A file that cannot be opened gives an empty result, which the caller notices when the decoded
// width does not match.
Bytes readFile(const std::string& path) {
    Bytes bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // An int keeps the byte 0xFF apart from EOF; in a char, reading could stop at the first
        // byte of a JPEG.
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

// The pixels ImageMagick reads from a file, as 8-bit RGBA.
Bytes imageMagickPixels(const std::string& path) {
    Bytes bytes;
    // The rgba:- target writes bare samples to standard output with no header, so the byte count
    // should be width * height * 4. A failed conversion yields too few bytes, which the size check
    // in the test reports.
    const std::string command = "convert '" + path + "' -depth 8 rgba:- 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        int c;
        while ((c = std::fgetc(pipe)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        pclose(pipe);
    }
    return bytes;
}

TEST(ImageDecoderTest, FilesWrittenByImageMagickDecodeAsItReadsThem) {
    // The fuzzing seeds were written by ImageMagick, another encoder than the fixtures above use.
    ASSERT_EQ(std::system("convert -version >/dev/null 2>&1"), 0) << "ImageMagick (convert) is not installed";
    const std::string folder = std::string(ORLINA_SOURCE_DIR) + "/tests/fuzz/corpus/image/";
    // The tolerance is the largest difference allowed in any one sample. JPEG gets 2 because
    // decoders may round their arithmetic differently.
    struct Case {
        const char* file;
        int width, height, tolerance;
    } cases[] = {
        {"palette2.png", 6, 5, 0},     {"rgba.png", 5, 4, 0},          {"grey16_interlaced.png", 8, 8, 1},
        {"icon32.ico", 16, 16, 0},     {"icon_palette.ico", 16, 16, 0}, {"ico_png.ico", 256, 256, 1},
        {"baseline.jpg", 16, 16, 2},   {"progressive.jpg", 16, 16, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const DecodedImage image = decode(readFile(folder + c.file));
        const Bytes reference = imageMagickPixels(folder + c.file);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        // The sizes must agree before the loop below, which runs over the reference and indexes
        // the decoded pixels with the same counter.
        ASSERT_EQ(reference.size(), image.rgba.size());
        int worst = 0;
        // Both bytes are promoted to int, so the difference can be negative before abs. Samples of
        // 120 and 122 give 2, which passes for baseline.jpg and fails for rgba.png.
        for (size_t i = 0; i < reference.size(); ++i) worst = std::max(worst, std::abs(reference[i] - image.rgba[i]));
        EXPECT_LE(worst, c.tolerance);
    }
}

struct NamedBytes {
    std::string name;
    Bytes bytes;
    size_t mayLose = 0;  // trailing bytes whose loss leaves the picture whole
};

// Each entry must decode as it stands, because the truncation test asserts that first. A format
// that can do without its last bytes needs mayLose set, or the shortest cuts would be reported as
// failures.
std::vector<NamedBytes> goodFiles() {
    return {
        {"progressive JPEG", encodeJpeg(quadrants(16), true)},
        {"baseline JPEG", encodeJpeg(quadrants(16), false)},
        // A PNG is complete once its image data is: the closing IEND chunk (12 bytes) may go.
        {"RGBA PNG", encodePngRgba(withAlpha()), 12},
        {"2-bit palette PNG", encodePngPalette(4, 3, 2, {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 3, 3}, {Red, Green, Blue, White}),
         12},
        {"ICO with BMP", makeIco({{5, 3, 32, bmpEntry32(withAlpha())}})},
        {"ICO with PNG", makeIco({{5, 3, 32, encodePngRgba(withAlpha())}})},
    };
}

TEST(ImageDecoderTest, EveryTruncationGivesAnEmptyImage) {
    for (const NamedBytes& file : goodFiles()) {
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(decode(file.bytes).ok());
        // For a file of 100 bytes with mayLose 12 the lengths run from 0 to 87, so the mildest cut
        // removes 13 bytes. Adding on the left avoids an unsigned subtraction that would wrap for
        // a very short file.
        for (size_t length = 0; length + file.mayLose < file.bytes.size(); ++length) {
            // The pointer still leads to the complete file and only the length shrinks. A decoder
            // that ignored the length would find the real remaining bytes, return a picture and
            // fail here.
            DecodedImage image = decodeImageData(file.bytes.data(), length);
            EXPECT_FALSE(image.ok()) << "cut at " << length << " of " << file.bytes.size();
            EXPECT_TRUE(image.rgba.empty());
        }
    }
}

// A PNG whose IHDR was edited, with its checksum made right again so that the edit is what
// the decoder sees.
Bytes withHeaderCrc(Bytes png) {
    // A PNG starts with 8 signature bytes and the 4-byte chunk length, so the IHDR type is at 12
    // and its 13 data bytes end at 28. The checksum covers type and data, 17 bytes, and is stored
    // at 29 with the high byte first.
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return png;
}

TEST(ImageDecoderTest, CorruptDataGivesAnEmptyImage) {
    // Works on its own copy, so the good files below can be patched again and again. The patch
    // must fit inside the file, as nothing here extends it.
    auto patched = [](Bytes bytes, size_t at, std::vector<uint8_t> values) {
        for (size_t i = 0; i < values.size(); ++i) bytes[at + i] = values[i];
        return bytes;
    };
    const Bytes png = encodePngRgba(withAlpha());
    const Bytes jpeg = encodeJpeg(quadrants(16), false);
    // With one entry the layout is fixed: a 6-byte header, then a 16-byte directory entry with the
    // data size at 14 and the data offset at 18. The bitmap header follows at 22, with width at
    // +4, height at +8 and compression at +16.
    const Bytes ico = makeIco({{5, 3, 32, bmpEntry32(withAlpha())}});

    // Numbers are high byte first in PNG, so 00 01 86 A0 is 100000, and low byte first in ICO, so
    // 00 00 00 40 is 2^30. An icon stores twice its height to count the mask, so 3 rows are stored
    // as 6 and the patch FA FF FF FF makes that -6. The wide PNG needs its checksum renewed, or it
    // would be refused for that and not for its width.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"unknown format", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
        {"PNG header CRC broken", patched(png, 29, {0xDE, 0xAD})},
        {"PNG 100000 pixels wide", withHeaderCrc(patched(png, 16, {0x00, 0x01, 0x86, 0xA0}))},
        {"PNG image data garbled", patched(png, 41, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"JPEG without its frame header", {0xFF, 0xD8, 0xFF, 0xD9}},
        {"JPEG with garbage after the start marker", patched(jpeg, 2, {0x12, 0x34, 0x56, 0x78})},
        {"ICO with no entries", {0, 0, 1, 0, 0, 0}},
        {"ICO entry past the end of the file", patched(ico, 18, {0xF0, 0xFF, 0xFF, 0x7F})},
        {"ICO entry size past the end", patched(ico, 14, {0xFF, 0xFF, 0xFF, 0x00})},
        {"ICO BMP 2^30 pixels wide", patched(ico, 22 + 4, {0x00, 0x00, 0x00, 0x40})},
        {"ICO BMP with negative height", patched(ico, 22 + 8, {0xFA, 0xFF, 0xFF, 0xFF})},
        {"ICO BMP header size past the entry", patched(ico, 22, {0xFF, 0xFF, 0x00, 0x00})},
        {"ICO BMP compressed", patched(ico, 22 + 16, {1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image = decode(c.bytes);
        EXPECT_FALSE(image.ok());
        EXPECT_TRUE(image.rgba.empty());
    }
}

TEST(ImageDecoderTest, HugeJpegDimensionsAreRefusedBeforeDecoding) {
    Bytes jpeg = encodeJpeg(quadrants(16), false);
    // The start-of-frame header holds height and width after its length and precision bytes.
    size_t sof = 0;
    // FF C0 marks the frame header of a baseline JPEG, which is why the file is encoded with
    // progressive off; a progressive one uses another marker.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    // Zero can stand for not found, since a JPEG begins with its start marker FF D8 and no frame
    // header can be at offset 0.
    ASSERT_NE(sof, 0u);
    // After the marker come two length bytes and one precision byte, so height is at +5 and width
    // at +7, high byte first. Both become 0xFFF0 = 65520, which as RGBA would take about 17
    // billion bytes.
    jpeg[sof + 5] = 0xFF;
    jpeg[sof + 6] = 0xF0;
    jpeg[sof + 7] = 0xFF;
    jpeg[sof + 8] = 0xF0;
    EXPECT_FALSE(decode(jpeg).ok());
}

TEST(ImageDecoderTest, SingleByteDamageNeverBreaksTheImageShape) {
    // Damage inside compressed data may still decode to some picture; whatever comes back must
    // be a whole picture within the size limits.
    for (const NamedBytes& file : goodFiles()) {
        SCOPED_TRACE(file.name);
        for (size_t at = 0; at < file.bytes.size(); ++at) {
            // The XOR flips four bits and so always changes the byte. Writing 0x00 or 0xFF may hit
            // a byte that already has that value; the file is then intact and must still pass the
            // checks.
            for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, static_cast<uint8_t>(file.bytes[at] ^ 0x55)}) {
                // A new copy for each value keeps the damage to a single byte.
                Bytes damaged = file.bytes;
                damaged[at] = value;
                DecodedImage image = decode(damaged);
                if (!image.ok()) {
                    EXPECT_TRUE(image.rgba.empty());
                    continue;
                }
                // 8192 is the longest side accepted here, which bounds the pixel buffer at 8192 *
                // 8192 * 4 bytes, or 256 MiB.
                EXPECT_LE(image.width, 8192);
                EXPECT_LE(image.height, 8192);
                EXPECT_EQ(image.rgba.size(), static_cast<size_t>(image.width) * image.height * 4) << "byte " << at;
            }
        }
    }
}

}  // namespace
}  // namespace orlina::testing
