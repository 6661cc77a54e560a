#include "TargetSizeEncoder.h"

namespace pardella {

TargetSizeResult encodeToTargetSize(const QImage&, qint64, bool, std::stop_token)
{
    throw ImageFailure(PardellaImageError::destinationFailed);
}

} // namespace pardella
