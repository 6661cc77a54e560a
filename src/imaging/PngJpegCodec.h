// Direct PNG (libpng) and JPEG (libjpeg-turbo) writers over canonical pixels. They write
// nothing but the pixels: no text, time, resolution, profile or comment.
#pragma once

#include <QByteArray>
#include <QImage>

namespace pardella::codec {

// `image` must be in the canonical format. Opaque images are written as RGB, others as
// straight (un-premultiplied) RGBA. Throws ImageFailure (destinationFailed,
// finalizationFailed).
QByteArray writePng(const QImage& image);

// `image` must be in the canonical format; it is composited on opaque white. `quality`
// 0...1 (out-of-range values are clamped, NaN counts as 0) maps onto libjpeg's linear
// quantisation scale, so fractions of a quality step still change the output.
// Throws ImageFailure (destinationFailed, finalizationFailed).
QByteArray writeJpeg(const QImage& image, double quality);

// Whether every pixel of a canonical image has full alpha.
bool isOpaque(const QImage& image);

} // namespace pardella::codec
