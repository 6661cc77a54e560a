// Luminance-only sharpening of opaque canonical pixels.
#pragma once

#include <QImage>

namespace pardella::sharpen {

// Unsharp mask on the luma of each pixel: Y' = Y + sharpness · (Y − G(Y)), where G is a
// Gaussian of 1 px standard deviation. The same amount is added to R, G and B, so colour
// differences (chroma) stay as they are. Returns false, leaving the image as it was, when
// the image is not canonical or the filter cannot run.
bool sharpenLuminance(QImage& image, double sharpness);

} // namespace pardella::sharpen
