// Placeholder until the real implementation lands; delete this file when it does.
#include "ImageEncoder.h"
#include "ImageLoader.h"
#include "RedactionRenderer.h"
#include "TargetSizeEncoder.h"

namespace pardella {

QByteArray encodeWithoutMetadata(const QImage&, const ExportFormat&, double)
{
    throw ImageFailure(PardellaImageError::destinationFailed);
}

TargetSizeResult encodeToTargetSize(const QImage&, qint64, bool, std::stop_token)
{
    throw ImageFailure(PardellaImageError::destinationFailed);
}

} // namespace pardella
