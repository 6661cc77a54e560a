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

// The JPEG encode of one trial: the working bitmap (opaque, canonical format) and the
// quality. The default is the metadata-free encoder at scale 1.
using JpegTrialEncoder = std::function<QByteArray(const QImage& working, double quality)>;

// The same search with the trial encoder supplied by the caller.
TargetSizeResult encodeToTargetSize(const QImage& image, qint64 targetBytes, bool sharpen, std::stop_token stop,
                                    const JpegTrialEncoder& encode);

} // namespace pardella
