// JPEG encoding that shrinks quality and then scale until the bytes fit a budget.
#pragma once

#include "ValueTypes.h"

#include <QImage>

#include <functional>
#include <stop_token>

namespace pardella {

// Throws ImageFailure, or CancellationError when `stop` is triggered (checked before every
// scale step and every search encode).
TargetSizeResult encodeToTargetSize(const QImage& image, qint64 targetBytes, bool sharpen,
                                    std::stop_token stop = {});

} // namespace pardella
