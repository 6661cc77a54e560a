// Preparing an image for text recognition: flattening on white, one luminance channel, and
// cutting the page into crops (text blocks with their own polarity and scale, plus the rest
// of the page) that the engines read separately.
#pragma once

#include "OcrEngine.h"

#include <QImage>

#include <vector>

namespace pardella::ocr {

// The image composited on white (transparent pixels become white), Format_RGB32; a null
// image when it cannot be allocated.
QImage flattenedOnWhite(const QImage& image);

// One 8-bit luminance channel of an opaque image; a null image when it cannot be allocated.
QImage luminance(const QImage& rgb);

// The crops to recognise for an opaque image and its luminance; every crop maps back into
// the image's own pixel coordinates.
std::vector<Crop> layoutCrops(const QImage& rgb, const QImage& gray);

} // namespace pardella::ocr
