/*
 * Encodes premultiplied RGBA images to PNG and JPEG in memory. Each public writer checks its
 * input, allocates the output array and one row buffer, runs a row loop inside a setjmp frame and
 * turns the returned Outcome into an exception. The C libraries report errors through longjmp,
 * which skips C++ destructors, so the owners of memory live in the public writers, outside the
 * frames that a jump abandons. Callbacks that allocate catch C++ exceptions first and then raise
 * the library's own error, so nothing unwinds through C code.
 */
#include "PngJpegCodec.h"

#include "ValueTypes.h"

#include <png.h>
#include <zlib.h>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace pardella::codec {
namespace {

bool rowIsOpaque(const uchar* row, int width)
{
    for (int x = 0; x < width; ++x)
        if (row[4 * x + 3] != 255)
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// PNG

struct PngSink {
    QByteArray* out;
    bool failed;
};

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    // The exception ends inside the handler and leaves only a flag behind. Jumping out of the
    // catch block would skip the release of the exception object.
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    try {
        sink->out->append(reinterpret_cast<const char*>(data), qsizetype(length));
    } catch (...) {
        sink->failed = true;
    }
    if (sink->failed)
        png_error(png, "out of memory"); // outside the handler: this jumps

}

// Nothing is buffered here, so there is nothing to flush. The function still has to be passed,
// because libpng replaces a null flush callback with one that expects a FILE.
void pngFlush(png_structp) {}

// libpng requires its error handler not to return; the jump lands in the setjmp branch of
// writePngRows.
[[noreturn]] void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// noDestination means the library's own objects could not be set up; failed covers errors after
// that point. throwFor maps them to different exceptions.
enum class Outcome { ok, noDestination, failed };

// Kept free of objects with destructors between setjmp and any longjmp.
Outcome writePngRows(const QImage& image, bool opaque, QByteArray& out, uchar* row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png)
        return Outcome::noDestination;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return Outcome::noDestination;
    }
    PngSink sink{&out, false};
    // Errors from the calls below arrive here. png and info are not reassigned after setjmp, so
    // their values are still defined after the jump and can be destroyed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Outcome::failed;
    }
    png_set_write_fn(png, &sink, pngWrite, pngFlush);

    // zlib level 1, run-length matching, "up" filter on every row: a 12 MP photo is
    // written about 7x faster than with the zlib-6/adaptive-filter default and comes out
    // slightly smaller (photo noise defeats long matches anyway); flat screenshots grow by
    // about a third and stay small.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);

    const int width = image.width();
    const int height = image.height();
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);

    for (int y = 0; y < height; ++y) {
        const uchar* src = image.constScanLine(y);
        if (opaque) {
            for (int x = 0; x < width; ++x) {
                row[3 * x + 0] = src[4 * x + 0];
                row[3 * x + 1] = src[4 * x + 1];
                row[3 * x + 2] = src[4 * x + 2];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const unsigned a = src[4 * x + 3];
                uchar* d = row + 4 * x;
                if (a == 255) {
                    std::memcpy(d, src + 4 * x, 4);
                } else if (a == 0) {
                    std::memset(d, 0, 4); // nothing hidden under a fully transparent pixel
                } else {
                    // Undoes premultiplication with rounding to nearest: alpha 128 and a stored 64
                    // give (16320 + 64) / 128 = 128. The minimum keeps a stored colour larger than
                    // its alpha from wrapping.
                    for (int c = 0; c < 3; ++c)
                        d[c] = uchar(std::min(255u, (src[4 * x + c] * 255u + a / 2) / a));
                    d[3] = uchar(a);
                }
            }
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return sink.failed ? Outcome::failed : Outcome::ok;
}

// ---------------------------------------------------------------------------------------
// JPEG

struct JpegErrors {
    // Must stay the first member: jpegError receives a pointer to the manager and casts it back to
    // the whole struct to find the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void jpegMessage(j_common_ptr) {}

// Compressed bytes go straight into a QByteArray owned by the caller, so an error jump
// leaves nothing to free and nothing dangling.
struct ByteArrayDestination {
    // Also has to come first, since the callbacks cast cinfo->dest to the enclosing struct.
    jpeg_destination_mgr manager;
    QByteArray* out;
    qsizetype initialSize;
};

void destinationInit(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<ByteArrayDestination*>(cinfo->dest);
    bool ok = true;
    try {
        d->out->resize(d->initialSize);
    } catch (...) {
        ok = false;
    }
    if (!ok)
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    d->manager.next_output_byte = reinterpret_cast<JOCTET*>(d->out->data());
    d->manager.free_in_buffer = size_t(d->out->size());
}

boolean destinationGrow(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<ByteArrayDestination*>(cinfo->dest);
    // libjpeg calls this when the buffer is completely full, so the current size is the number of
    // bytes written, whatever free_in_buffer says.
    const qsizetype used = d->out->size();
    bool ok = true;
    try {
        d->out->resize(used * 2);
    } catch (...) {
        ok = false;
    }
    if (!ok)
        (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    // Resizing may move the array, so the write pointer is rebuilt from the new data and placed
    // behind the bytes already there.
    d->manager.next_output_byte = reinterpret_cast<JOCTET*>(d->out->data()) + used;
    d->manager.free_in_buffer = size_t(d->out->size() - used);
    return TRUE;
}

void destinationTerm(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<ByteArrayDestination*>(cinfo->dest);
    // Cuts off the unused tail: a 65536-byte buffer with 1000 bytes free ends up 64536 bytes long.
    d->out->truncate(d->out->size() - qsizetype(d->manager.free_in_buffer));
}

// libjpeg's own quality → scale-factor curve, taken on a continuous quality.
int linearScaleFactor(double quality)
{
    if (std::isnan(quality))
        quality = 0;
    // The floor of 1 avoids a division by zero. Quality 0.25 gives 5000 / 25 = 200, 0.8 gives 40
    // and 0.805 gives 39; both branches meet at 100 for quality 0.5. Quality 1 gives 0, which the
    // final maximum raises to 1.
    const double q100 = std::clamp(quality * 100.0, 1.0, 100.0);
    const double factor = q100 < 50 ? 5000.0 / q100 : 200.0 - 2.0 * q100;
    return std::max(1, int(std::lround(factor)));
}

// Kept free of objects with destructors between setjmp and any longjmp.
Outcome writeJpegRows(const QImage& image, int scaleFactor, QByteArray& out, uchar* row)
{
    jpeg_compress_struct cinfo;
    JpegErrors errors;
    ByteArrayDestination destination;
    destination.manager.init_destination = destinationInit;
    destination.manager.empty_output_buffer = destinationGrow;
    destination.manager.term_destination = destinationTerm;
    destination.out = &out;
    // Starts at an eighth of a byte per pixel, between 64 KiB and 64 MiB: 4000 x 3000 pixels
    // reserve 1,500,000 bytes. A larger result doubles the buffer in destinationGrow.
    destination.initialSize = qsizetype(std::clamp<qint64>(qint64(image.width()) * image.height() / 8, 64 * 1024,
                                                           64 * 1024 * 1024));
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
    errors.manager.output_message = jpegMessage;
    // Changed between setjmp and a possible longjmp, so without volatile its value after the jump
    // would be indeterminate.
    volatile bool created = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return created ? Outcome::failed : Outcome::noDestination;
    }
    jpeg_create_compress(&cinfo);
    // Has to follow jpeg_create_compress, which clears the struct apart from the error manager;
    // that one must be set beforehand so that creation itself can report errors.
    cinfo.dest = &destination.manager;
    created = true;

    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    // The colour space must be known before jpeg_set_defaults, which derives the JPEG colour space
    // from it. RGBX makes the library skip the fourth byte.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantiser entries to 255, as baseline JPEG requires.
    jpeg_set_linear_quality(&cinfo, scaleFactor, TRUE);
    // Standard Huffman tables: optimised ones save 4-12 % of the bytes but more than
    // double the time of a 12 MP encode.
    cinfo.optimize_coding = FALSE;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&cinfo, TRUE);

    const int width = image.width();
    while (cinfo.next_scanline < cinfo.image_height) {
        const uchar* src = image.constScanLine(int(cinfo.next_scanline));
        JSAMPROW pointer;
        // Opaque rows go to the encoder without a copy; the const_cast only satisfies the C
        // signature, as the library reads the row.
        if (rowIsOpaque(src, width)) {
            pointer = const_cast<JSAMPROW>(src);
        } else {
            // Premultiplied source over opaque white: c + (255 − a).
            for (int x = 0; x < width; ++x) {
                const uchar inverse = uchar(255 - src[4 * x + 3]);
                row[4 * x + 0] = uchar(src[4 * x + 0] + inverse);
                row[4 * x + 1] = uchar(src[4 * x + 1] + inverse);
                row[4 * x + 2] = uchar(src[4 * x + 2] + inverse);
                row[4 * x + 3] = 255;
            }
            pointer = row;
        }
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return Outcome::ok;
}

void checkInput(const QImage& image)
{
    if (image.isNull() || image.format() != QImage::Format_RGBA8888_Premultiplied)
        throw ImageFailure(PardellaImageError::finalizationFailed);
}

void throwFor(Outcome outcome)
{
    if (outcome == Outcome::noDestination)
        throw ImageFailure(PardellaImageError::destinationFailed);
    if (outcome == Outcome::failed)
        throw ImageFailure(PardellaImageError::finalizationFailed);
}

} // namespace

QByteArray writePng(const QImage& image)
{
    checkInput(image);
    // Decided before encoding because the colour type is in the header, ahead of the first row.
    // One translucent pixel anywhere selects RGBA for the whole file.
    const bool opaque = isOpaque(image);
    // Four bytes per pixel cover the RGBA case; RGB rows use the first three quarters.
    std::vector<uchar> row(size_t(image.width()) * 4);
    QByteArray out;
    const qint64 raw = qint64(image.width()) * image.height() * (opaque ? 3 : 4);
    // Reserves half the raw size plus 1 KiB, capped at 256 MiB, to spare most regrowth while rows
    // are appended.
    out.reserve(qsizetype(std::min<qint64>(raw / 2 + 1024, 256 * 1024 * 1024)));
    throwFor(writePngRows(image, opaque, out, row.data()));
    return out;
}

QByteArray writeJpeg(const QImage& image, double quality)
{
    checkInput(image);
    if (image.width() > jpegMaxDimension || image.height() > jpegMaxDimension)
        throw ImageFailure(PardellaImageError::exceedsJpegLimit);
    std::vector<uchar> row(size_t(image.width()) * 4);
    QByteArray out;
    throwFor(writeJpegRows(image, linearScaleFactor(quality), out, row.data()));
    return out;
}

bool isOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        if (!rowIsOpaque(image.constScanLine(y), image.width()))
            return false;
    return true;
}

} // namespace pardella::codec
