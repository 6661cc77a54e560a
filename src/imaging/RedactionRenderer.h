// Turns an image and its regions into the protected image: blur, pixelate and smart-fill
// passes, then the tiled watermark.
#pragma once

#include "ValueTypes.h"

#include <QImage>

#include <stop_token>
#include <vector>

namespace pardella {

// Returns a new image of the same size. Throws RenderFailure, or CancellationError when
// `stop` is triggered (checked before every region and every 32 rows of a fill patch);
// never returns a partial image.
QImage renderRedactedImage(const QImage& image, const std::vector<RedactionRegion>& regions,
                           RedactionStyle style, const WatermarkConfig& watermark,
                           std::stop_token stop = {});

} // namespace pardella
