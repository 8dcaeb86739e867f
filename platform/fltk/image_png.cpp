// PNG through libpng: every colour type and bit depth is turned into 8-bit RGBA by libpng's
// own transformations. Errors come back through libpng's longjmp.
#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/fltk/image_formats.h"

namespace orlina::image {

namespace {

struct MemoryReader {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
};

void readFromMemory(png_structp png, png_bytep target, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->offset) png_error(png, "truncated");
    std::memcpy(target, reader->data + reader->offset, length);
    reader->offset += length;
}

void ignoreWarning(png_structp, png_const_charp) {}

// The default handler prints the message before it jumps; bad files are expected here.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

uint32_t be32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) |
           static_cast<uint32_t>(p[3]);
}

// libpng allocates (and clears) a buffer of a text chunk's stated length before it reads the
// chunk, so a one-gigabyte length in a tiny file costs a gigabyte. The data is all in memory:
// every chunk must fit in what is there.
bool chunksFit(const unsigned char* data, size_t size) {
    size_t at = 8;
    while (at < size) {
        if (size - at < 12) return false;
        const uint32_t length = be32(data + at);
        if (length > size - at - 12) return false;
        const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
        at += 12 + static_cast<size_t>(length);
        if (end) break;
    }
    return true;
}

// What libpng touches and what is written after setjmp lives here, reached through a pointer.
struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemoryReader reader;
    std::vector<png_bytep> rows;
    DecodedImage out;
};

bool runDecode(PngJob* job) {
    if (setjmp(png_jmpbuf(job->png))) return false;

    png_set_read_fn(job->png, &job->reader, readFromMemory);
    png_set_user_limits(job->png, MaxSide, MaxSide);
    // Text and other ancillary chunks are never used; a bomb in one of them must not be inflated.
    png_set_chunk_malloc_max(job->png, 8 * 1024 * 1024);
    png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, reinterpret_cast<png_const_bytep>("tEXt\0zTXt\0iTXt\0iCCP\0"), 4);
    png_read_info(job->png, job->info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(job->png, job->info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (!acceptableSize(width, height)) return false;

    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job->png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(job->png);
    if (png_get_valid(job->png, job->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(job->png);
    if (depth == 16) png_set_strip_16(job->png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(job->png);
    png_set_add_alpha(job->png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);
    if (png_get_rowbytes(job->png, job->info) != static_cast<size_t>(width) * 4) return false;

    job->out = blankImage(static_cast<int>(width), static_cast<int>(height));
    if (!job->out.ok()) return false;
    job->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->out.rgba.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(job->png, job->rows.data());
    return true;
}

}  // namespace

DecodedImage decodePng(const unsigned char* data, size_t size) {
    if (!chunksFit(data, size)) return {};
    auto job = std::make_unique<PngJob>();
    job->reader = MemoryReader{data, size, 0};
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, ignoreWarning);
    if (!job->png) return {};
    job->info = png_create_info_struct(job->png);
    bool ok = job->info && runDecode(job.get());
    png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
    if (!ok) return {};
    return std::move(job->out);
}

}  // namespace orlina::image
