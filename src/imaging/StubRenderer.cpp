// Placeholder until the real implementation lands; delete this file when it does.
#include "ImageEncoder.h"
#include "ImageLoader.h"
#include "RedactionRenderer.h"
#include "TargetSizeEncoder.h"

namespace pardella {

QImage renderRedactedImage(const QImage& image, const std::vector<RedactionRegion>&, RedactionStyle,
                           const WatermarkConfig&, std::stop_token)
{
    return image.copy();
}

} // namespace pardella
