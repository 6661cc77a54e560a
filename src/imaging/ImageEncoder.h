// PNG / JPEG encoding into memory from the pixels alone: no metadata of any source.
#pragma once

#include "ValueTypes.h"

#include <QByteArray>
#include <QImage>

namespace pardella {

// Scales (rounding halves away from zero, sides at least 1) and encodes. JPEG output is
// composited on white first. Throws ImageFailure. Callable from any thread.
QByteArray encodeWithoutMetadata(const QImage& image, const ExportFormat& format, double scale);

} // namespace pardella
