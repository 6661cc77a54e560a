// High-quality resampling and white compositing over canonical pixels (OpenCV views, no
// copy in between), shared by the two encoders.
#pragma once

#include <QImage>

namespace pardella::scaling {

// Largest bitmap the encoders create, in pixels (1 GB of 4-byte pixels).
inline constexpr qint64 maxPixels = qint64(256) * 1024 * 1024;

// A new canonical bitmap of the given size holding the whole image: area averaging when
// shrinking, bilinear when enlarging, on premultiplied data (no colour fringes at alpha
// edges). Throws ImageFailure(normalizationFailed) when the bitmap cannot be made.
QImage resized(const QImage& canonical, int width, int height);

// In place: premultiplied pixels over opaque white (c + 255 − a), alpha becomes 255.
void compositeOverWhite(QImage& canonical);

} // namespace pardella::scaling
