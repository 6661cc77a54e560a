/*
 * Recognises HEIF-family data by its signature and turns the primary image into a QImage plus its
 * EXIF bytes. Decoding goes from context to handle to decoded planes, with the pixel limit checked
 * before and after the planes are made. Each libheif object is owned by a smart pointer, so a
 * throw at any step releases what was already obtained. A failure on the pixel path throws, while
 * an unusable colour profile or EXIF block just yields an empty value and the picture is still
 * returned.
 */
#include "HeifDecoder.h"

#include "ValueTypes.h"

#include <libheif/heif.h>

#include <QColorSpace>
#include <QPointF>

#include <cstring>
#include <memory>
#include <mutex>

namespace pardella::heif {
namespace {

void initializeOnce()
{
    // Concurrent first callers wait here until heif_init has finished; later calls pass straight
    // through.
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

[[noreturn]] void fail() { throw ImageFailure(PardellaImageError::decodingFailed); }

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

// The EXIF item starts with a 4-byte big-endian offset to the TIFF header; some writers
// also keep the "Exif\0\0" identifier of a JPEG APP1 segment in front of it.
QByteArray exifBlockOf(const heif_image_handle* handle)
{
    heif_item_id id = 0;
    // Room for one ID is offered, so at most one EXIF block is considered; an image without any
    // gives an empty array.
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1)
        return {};
    const size_t size = heif_image_handle_get_metadata_size(handle, id);
    // Four bytes are needed for the offset field, and the 64 MiB cap applies before the buffer is
    // allocated.
    if (size < 4 || size > size_t(64) * 1024 * 1024)
        return {};
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(handle, id, data.data()).code != heif_error_Ok)
        return {};
    // The uchar casts matter: where char is signed, a byte such as 0x80 would otherwise
    // sign-extend and spoil the upper bits.
    const quint32 offset = (quint32(uchar(data[0])) << 24) | (quint32(uchar(data[1])) << 16) |
                           (quint32(uchar(data[2])) << 8) | quint32(uchar(data[3]));
    // Cannot wrap, since size is at least 4 here. An offset equal to size - 4 passes and leaves an
    // empty block.
    if (offset > size - 4)
        return {};
    // The offset counts from the end of its own field. An offset of 6 skips an identifier and
    // lands on the TIFF header; an offset of 0 leaves the identifier in place for the next step to
    // strip.
    QByteArray tiff = data.mid(4 + qsizetype(offset));
    // The length is given explicitly because the two NUL bytes would otherwise end the literal
    // after "Exif".
    if (tiff.startsWith(QByteArray("Exif\0\0", 6)))
        tiff.remove(0, 6);
    return tiff;
}

// The colour space the image states: its ICC profile when it has one, else the colour
// description (nclx) of the container; none when neither says anything beyond sRGB. Phones
// write Display P3 this way.
QColorSpace colourSpaceOf(const heif_image_handle* handle)
{
    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    // A profile that is missing, 16 MiB or larger, unreadable or rejected by Qt does not end the
    // search: control falls through to the nclx description.
    if (iccSize > 0 && iccSize < size_t(16) * 1024 * 1024) {
        QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok) {
            const QColorSpace space = QColorSpace::fromIccProfile(icc);
            if (space.isValid())
                return space;
        }
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return {};
    // libheif allocated the description, so the guard frees it on every return below.
    std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> guard(nclx,
                                                                                      heif_nclx_color_profile_free);
    const heif_color_primaries primaries = nclx->color_primaries;
    if (primaries == heif_color_primaries_unspecified || primaries == heif_color_primaries_ITU_R_BT_709_5)
        return {}; // sRGB's own primaries
    // The gamma value counts only together with TransferFunction::Gamma; the other functions leave
    // it at 0.
    QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    switch (nclx->transfer_characteristics) {
    case heif_transfer_characteristic_linear:
        transfer = QColorSpace::TransferFunction::Linear;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.2f;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.8f;
        break;
    default:
        break; // sRGB, and the video curves close to it
    }
    // Built from the chromaticity coordinates themselves, so no table of known primaries is
    // needed. A combination Qt finds invalid becomes an empty colour space.
    const QColorSpace space(QPointF(nclx->color_primary_white_x, nclx->color_primary_white_y),
                            QPointF(nclx->color_primary_red_x, nclx->color_primary_red_y),
                            QPointF(nclx->color_primary_green_x, nclx->color_primary_green_y),
                            QPointF(nclx->color_primary_blue_x, nclx->color_primary_blue_y), transfer, gamma);
    return space.isValid() ? space : QColorSpace();
}

} // namespace

Probe probe(const QByteArray& bytes)
{
    if (bytes.size() < 12)
        return Probe::notHeif;
    // libheif takes an int length, so larger arrays are capped; the signature sits at the start
    // and is unaffected.
    const int len = bytes.size() > qsizetype(INT32_MAX) ? INT32_MAX : int(bytes.size());
    switch (heif_check_filetype(reinterpret_cast<const uint8_t*>(bytes.constData()), len)) {
    case heif_filetype_yes_supported:
        return Probe::decodable;
    case heif_filetype_yes_unsupported:
        return Probe::undecodable;
    // An uncertain answer counts as not HEIF, which sends the bytes to Qt's reader in
    // decodeLoadedImage, whereas undecodable fails there at once.
    case heif_filetype_maybe:
    case heif_filetype_no:
        break;
    }
    return Probe::notHeif;
}

Picture decodePrimary(const QByteArray& bytes, qint64 maxPixels)
{
    initializeOnce();
    std::unique_ptr<heif_context, ContextDeleter> ctx(heif_context_alloc());
    if (!ctx)
        fail();
    // The context refers to the caller's bytes instead of copying them, so they must stay
    // unchanged until it is freed on leaving this function.
    heif_error err = heif_context_read_from_memory_without_copy(ctx.get(), bytes.constData(), size_t(bytes.size()),
                                                                nullptr);
    if (err.code != heif_error_Ok)
        fail();

    heif_image_handle* rawHandle = nullptr;
    err = heif_context_get_primary_image_handle(ctx.get(), &rawHandle);
    if (err.code != heif_error_Ok || !rawHandle)
        fail();
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);

    // Checked before any pixel is decoded: rotation does not change the pixel count.
    const qint64 w = heif_image_handle_get_width(handle.get());
    const qint64 h = heif_image_handle_get_height(handle.get());
    // The product is taken in 64 bits, where two int sizes cannot overflow. Exactly maxPixels is
    // still accepted.
    if (w <= 0 || h <= 0 || w * h > maxPixels)
        fail();

    heif_image* rawImage = nullptr;
    // Interleaved RGBA has the same byte order as the RGBA8888 formats of QImage, so rows can be
    // copied unchanged.
    err = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    if (err.code != heif_error_Ok || !rawImage)
        fail();
    std::unique_ptr<heif_image, ImageDeleter> image(rawImage);

    const int outW = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int outH = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // Sizes are checked again on the decoded image, since these are the ones the copy uses. A
    // stride below outW * 4 would make memcpy read beyond a row.
    if (!plane || outW <= 0 || outH <= 0 || qint64(outW) * outH > maxPixels || stride < outW * 4)
        fail();

    // The flag only selects the format label; a wrong one would make later conversion multiply by
    // alpha twice or not at all.
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
    QImage out(outW, outH, premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888);
    if (out.isNull())
        fail();
    // Copied row by row because both sides may pad their rows differently: a 100 pixel row has 400
    // bytes of pixels even if its stride is 448.
    for (int y = 0; y < outH; ++y)
        std::memcpy(out.scanLine(y), plane + qint64(y) * stride, size_t(outW) * 4);
    image.reset(); // the decoded planes are no longer needed
    const QColorSpace space = colourSpaceOf(handle.get());
    if (space.isValid())
        out.setColorSpace(space); // converted to sRGB with the other formats' profiles
    return Picture{std::move(out), exifBlockOf(handle.get())};
}

} // namespace pardella::heif
