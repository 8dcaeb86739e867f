// The skin images as the program holds them, read with the player's own decoder: each one must
// decode to the size its control expects, come in the container the layout promises, and show a
// picture of the right colours rather than a blank square.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/skin_data.h"
#include "platform/fltk/image_decoder.h"

namespace orlina {
namespace {

enum class Container { Jpeg, ProgressiveJpeg, PalettePng2Bit, RgbaPng, IcoBmp32, IcoPng };
enum class Hue { Red, Blue, Green, Orange, Dark };

struct HueShare {
    Hue hue;
    double atLeast;  // share of all pixels
};

struct Expected {
    int number;
    int width, height;
    Container container;
    std::vector<HueShare> hues;
};

const Container J = Container::Jpeg;
const Expected Images[] = {
    {0, 24, 24, J, {{Hue::Dark, 0.12}, {Hue::Green, 0.03}}},  // green play triangle
    {1, 24, 24, J, {{Hue::Dark, 0.12}}},
    {2, 24, 24, J, {{Hue::Dark, 0.12}, {Hue::Orange, 0.05}}},  // orange stop square
    {3, 24, 24, J, {{Hue::Dark, 0.12}}},
    {4, 24, 24, J, {{Hue::Dark, 0.12}}},
    {5, 24, 24, J, {{Hue::Dark, 0.12}}},
    {6, 24, 24, J, {{Hue::Dark, 0.12}, {Hue::Red, 0.02}}},  // the note struck through in red
    {7, 24, 24, J, {{Hue::Dark, 0.12}}},
    {8, 24, 24, J, {{Hue::Dark, 0.12}}},
    {9, 24, 24, J, {{Hue::Dark, 0.12}}},
    {10, 24, 24, J, {{Hue::Red, 0.08}}},
    {11, 24, 24, J, {{Hue::Blue, 0.08}}},
    {15, 16, 16, Container::IcoBmp32, {{Hue::Red, 0.10}}},
    {16, 200, 60, Container::ProgressiveJpeg, {{Hue::Dark, 0.15}, {Hue::Green, 0.10}}},
    {17, 24, 24, J, {{Hue::Dark, 0.12}}},
    {19, 24, 24, J, {{Hue::Green, 0.15}}},
    {20, 40, 106, Container::ProgressiveJpeg, {{Hue::Dark, 0.25}, {Hue::Green, 0.10}}},
    {21, 24, 24, J, {{Hue::Dark, 0.12}}},
    {22, 24, 24, J, {{Hue::Blue, 0.05}}},
    {23, 32, 32, Container::IcoPng, {{Hue::Blue, 0.08}}},
    {24, 24, 24, J, {{Hue::Dark, 0.12}}},
    {25, 24, 24, J, {{Hue::Green, 0.15}}},
    {26, 24, 24, Container::PalettePng2Bit, {{Hue::Green, 0.10}}},
    {27, 18, 18, Container::RgbaPng, {{Hue::Red, 0.20}}},
    {28, 18, 18, Container::RgbaPng, {{Hue::Blue, 0.20}}},
    {29, 24, 24, J, {{Hue::Orange, 0.12}}},
    {30, 24, 24, J, {{Hue::Red, 0.05}}},
};

bool isHue(Hue hue, int r, int g, int b) {
    switch (hue) {
        case Hue::Red: return r > 150 && g < 110 && b < 110;
        case Hue::Blue: return b > 150 && r < 110 && g < 170;
        case Hue::Green: return g > 120 && g > r + 40 && g > b + 40;
        case Hue::Orange: return r > 200 && g >= 90 && g <= 190 && b < 90;
        case Hue::Dark: return r < 90 && g < 90 && b < 90;
    }
    return false;
}

// Opaque pixels that differ clearly from the window grey the images sit on.
bool isInk(const DecodedImage& img, int x, int y) {
    const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    return p[3] > 128 && std::abs(p[0] - 240) + std::abs(p[1] - 240) + std::abs(p[2] - 240) > 90;
}

double share(const DecodedImage& img, Hue hue, int fromRow = 0, int toRow = -1) {
    if (toRow < 0) toRow = img.height;
    int count = 0;
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            if (p[3] > 128 && isHue(hue, p[0], p[1], p[2])) ++count;
        }
    return static_cast<double>(count) / (img.width * img.height);
}

unsigned be32(const unsigned char* p) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
unsigned le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned le32(const unsigned char* p) { return le16(p) | (le16(p + 2) << 16); }

// The marker of the first start-of-frame segment, found by walking the segments; 0 when none.
int jpegFrameMarker(const SkinImageData& file) {
    size_t at = 2;
    while (at + 4 <= file.size && file.data[at] == 0xFF) {
        const int marker = file.data[at + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return marker;
        at += 2 + ((file.data[at + 2] << 8) | file.data[at + 3]);
    }
    return 0;
}

void expectContainer(const SkinImageData& file, Container container) {
    const unsigned char* d = file.data;
    ASSERT_GT(file.size, 40u);
    switch (container) {
        case Container::Jpeg:
        case Container::ProgressiveJpeg:
            ASSERT_EQ(d[0], 0xFF);
            ASSERT_EQ(d[1], 0xD8);
            EXPECT_EQ(jpegFrameMarker(file), container == Container::Jpeg ? 0xC0 : 0xC2);
            break;
        case Container::PalettePng2Bit:
        case Container::RgbaPng:
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(d + 1), 3), "PNG");
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(d + 12), 4), "IHDR");
            EXPECT_EQ(d[24], container == Container::PalettePng2Bit ? 2 : 8) << "bit depth";
            EXPECT_EQ(d[25], container == Container::PalettePng2Bit ? 3 : 6) << "colour type";
            break;
        case Container::IcoBmp32:
        case Container::IcoPng: {
            EXPECT_EQ(le16(d), 0u);
            EXPECT_EQ(le16(d + 2), 1u) << "an icon resource";
            EXPECT_EQ(le16(d + 4), 1u) << "one entry";
            const size_t offset = le32(d + 6 + 12);
            ASSERT_LT(offset + 16, file.size);
            if (container == Container::IcoPng) {
                EXPECT_EQ(be32(d + offset), 0x89504E47u) << "a PNG entry";
            } else {
                EXPECT_EQ(le32(d + offset), 40u) << "a BITMAPINFOHEADER entry";
                EXPECT_EQ(le16(d + offset + 14), 32u) << "32 bits a pixel";
            }
            break;
        }
    }
}

// The image's bytes in the normal set (scale 1) or in the double-size set (scale 2).
SkinImageData fileAt(int number, int scale) {
    const SkinImageData normal = embeddedSkinImage(number);
    return scale == 1 ? normal : embeddedDoubleSizeSkinImage(normal.data);
}

TEST(SkinDecode, EachImageDecodesToItsSizeInItsContainerWithAPictureInBothSets) {
    for (int scale : {1, 2})
        for (const Expected& e : Images) {
            SCOPED_TRACE("image " + std::to_string(e.number) + " at scale " + std::to_string(scale));
            const SkinImageData file = fileAt(e.number, scale);
            ASSERT_NE(file.data, nullptr);
            expectContainer(file, e.container);

            const DecodedImage img = decodeImageData(file.data, file.size);
            ASSERT_TRUE(img.ok());
            EXPECT_EQ(img.width, e.width * scale);
            EXPECT_EQ(img.height, e.height * scale);

            int ink = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) ink += isInk(img, x, y);
            EXPECT_GT(ink, img.width * img.height / 7) << "nearly blank";
            for (const HueShare& h : e.hues)
                EXPECT_GE(share(img, h.hue), h.atLeast) << "hue " << static_cast<int>(h.hue);
        }
}

// An image brought down by `factor` (each block averaged, colours weighed by their opacity),
// moved by (dx, dy) pixels of the result (wrapping around), then softened by a 3x3 box blur:
// the blur evens out the finer anti-aliasing of a larger drawing's edges.
std::vector<double> softened(const DecodedImage& img, int factor, int dx, int dy) {
    const int w = img.width / factor, h = img.height / factor;
    std::vector<double> small(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = ((x - dx) % w + w) % w, sy = ((y - dy) % h + h) % h;
            for (int by = 0; by < factor; ++by)
                for (int bx = 0; bx < factor; ++bx) {
                    const uint8_t* p = &img.rgba[((static_cast<size_t>(sy) * factor + by) * img.width + sx * factor + bx) * 4];
                    for (int c = 0; c < 4; ++c)
                        small[(static_cast<size_t>(y) * w + x) * 4 + c] +=
                            (c == 3 ? p[3] : p[c] * p[3] / 255.0) / (factor * factor);
                }
        }
    std::vector<double> out(small.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                int n = 0;
                for (int oy = -1; oy <= 1; ++oy)
                    for (int ox = -1; ox <= 1; ++ox)
                        if (y + oy >= 0 && y + oy < h && x + ox >= 0 && x + ox < w) {
                            sum += small[(static_cast<size_t>(y + oy) * w + x + ox) * 4 + c];
                            ++n;
                        }
                out[(static_cast<size_t>(y) * w + x) * 4 + c] = sum / n;
            }
    return out;
}

double meanDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

TEST(SkinDecode, TheDoubleSizeSetShowsTheSamePicturesInTheSamePlaces) {
    // Brought down to the normal size, each double-size drawing matches its normal image best
    // where it is, not moved by a pixel in any direction, and it matches it closely: a picture
    // drawn a pixel off, at another size or of something else is caught. (The text badges
    // differ the most, by the font's hinting at two sizes and by their JPEG colours.)
    EXPECT_EQ(embeddedDoubleSizeSkinImage(nullptr).data, nullptr);
    for (const Expected& e : Images) {
        SCOPED_TRACE("image " + std::to_string(e.number));
        const SkinImageData small = fileAt(e.number, 1), large = fileAt(e.number, 2);
        const DecodedImage normal = decodeImageData(small.data, small.size);
        const DecodedImage twice = decodeImageData(large.data, large.size);
        ASSERT_TRUE(normal.ok() && twice.ok());
        ASSERT_EQ(twice.width, normal.width * 2);
        const std::vector<double> reference = softened(normal, 1, 0, 0);
        const double inPlace = meanDifference(reference, softened(twice, 2, 0, 0));
        EXPECT_LT(inPlace, 10.0) << "mean difference per channel";
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                const double moved = meanDifference(reference, softened(twice, 2, dx, dy));
                EXPECT_LT(inPlace, moved) << "moved by " << dx << "," << dy;
            }
    }
}

TEST(SkinDecode, TheMuteImagesDifferOnlyByTheRedStrike) {
    const SkinImageData on = embeddedSkinImage(7), off = embeddedSkinImage(6);
    const DecodedImage notMuted = decodeImageData(on.data, on.size);
    const DecodedImage muted = decodeImageData(off.data, off.size);
    ASSERT_TRUE(notMuted.ok() && muted.ok());
    EXPECT_EQ(share(notMuted, Hue::Red), 0.0);
    EXPECT_GT(share(muted, Hue::Red), 0.02);
}

TEST(SkinDecode, TheModeArrowsPointDownForCompactAndUpForAdvanced) {
    // The flat end of the shaft is wide, the point narrow: compare the green of the first and
    // the last three rows that have any.
    for (auto [number, down] : {std::pair{19, true}, std::pair{25, false}}) {
        SCOPED_TRACE("image " + std::to_string(number));
        const SkinImageData file = embeddedSkinImage(number);
        const DecodedImage img = decodeImageData(file.data, file.size);
        ASSERT_TRUE(img.ok());
        std::vector<double> rows;
        for (int y = 0; y < img.height; ++y) {
            const double green = share(img, Hue::Green, y, y + 1);
            if (green > 0) rows.push_back(green);
        }
        ASSERT_GE(rows.size(), 12u);
        const double first = rows[0] + rows[1] + rows[2];
        const double last = rows[rows.size() - 1] + rows[rows.size() - 2] + rows[rows.size() - 3];
        EXPECT_GT(down ? first : last, 1.5 * (down ? last : first));
    }
}

}  // namespace
}  // namespace orlina
