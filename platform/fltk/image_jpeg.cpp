// JPEG through libjpeg (baseline and progressive). libjpeg reports errors by calling exit(), so
// the error manager jumps back here instead; every warning counts as an error too, because
// libjpeg "recovers" from a cut-off file by filling the rest of the picture with grey.
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/fltk/image_formats.h"

namespace orlina::image {

namespace {

// A hostile progressive file can hold thousands of tiny scans, each one a pass over the image.
constexpr int MaxScans = 500;

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf escape;
};

[[noreturn]] void failDecode(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(manager->escape, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    // Level -1 is a warning about the data; positive levels are trace output.
    if (level >= 0) return;
    // Stray bytes between markers are common in files from cameras and editors and harm nothing.
    if (cinfo->err->msg_code == JWRN_EXTRANEOUS_DATA) return;
    failDecode(cinfo);
}

void silence(j_common_ptr) {}

void limitScans(j_common_ptr cinfo) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > MaxScans) failDecode(cinfo);
}

// Adobe writes CMYK inverted, which is what nearly every CMYK JPEG in the wild is.
void cmykRowToRgba(const JSAMPLE* in, uint8_t* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x, in += 4, out += 4) {
        int c = inverted ? in[0] : 255 - in[0];
        int m = inverted ? in[1] : 255 - in[1];
        int y = inverted ? in[2] : 255 - in[2];
        int k = inverted ? in[3] : 255 - in[3];
        out[0] = static_cast<uint8_t>(c * k / 255);
        out[1] = static_cast<uint8_t>(m * k / 255);
        out[2] = static_cast<uint8_t>(y * k / 255);
        out[3] = 255;
    }
}

// Everything libjpeg touches, and everything written after setjmp, lives here and is reached
// through a pointer, so that it is still well defined after the error jump.
struct JpegJob {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    std::vector<JSAMPLE> row;
    DecodedImage out;
};

bool runDecode(JpegJob* job, const unsigned char* data, size_t size) {
    jpeg_decompress_struct* cinfo = &job->cinfo;
    cinfo->err = jpeg_std_error(&job->errors.base);
    job->errors.base.error_exit = failDecode;
    job->errors.base.emit_message = onMessage;
    job->errors.base.output_message = silence;
    job->progress.progress_monitor = limitScans;

    if (setjmp(job->errors.escape)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }

    jpeg_create_decompress(cinfo);
    cinfo->progress = &job->progress;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    if (!acceptableSize(cinfo->image_width, cinfo->image_height)) failDecode(reinterpret_cast<j_common_ptr>(cinfo));

    bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(cinfo);

    job->out = blankImage(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height));
    if (!job->out.ok() || cinfo->output_components != (cmyk ? 4 : 3))
        failDecode(reinterpret_cast<j_common_ptr>(cinfo));

    job->row.resize(static_cast<size_t>(cinfo->output_width) * cinfo->output_components);
    JSAMPROW row = job->row.data();
    const int width = job->out.width;
    while (cinfo->output_scanline < cinfo->output_height) {
        uint8_t* target = job->out.rgba.data() + static_cast<size_t>(cinfo->output_scanline) * width * 4;
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) failDecode(reinterpret_cast<j_common_ptr>(cinfo));
        if (cmyk) {
            cmykRowToRgba(row, target, width, cinfo->saw_Adobe_marker);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            target[x * 4 + 0] = row[x * 3 + 0];
            target[x * 4 + 1] = row[x * 3 + 1];
            target[x * 4 + 2] = row[x * 3 + 2];
            target[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return true;
}

}  // namespace

DecodedImage decodeJpeg(const unsigned char* data, size_t size) {
    auto job = std::make_unique<JpegJob>();
    if (!runDecode(job.get(), data, size)) return {};
    return std::move(job->out);
}

}  // namespace orlina::image
