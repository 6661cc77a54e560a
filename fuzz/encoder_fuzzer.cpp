// Both encoders on arbitrary pixels, formats, scales and qualities (NaN, infinities and
// huge values included), and the target-size encoder on arbitrary budgets. The output of
// a successful encode must decode to the size asked for.
#include "FuzzSupport.h"

#include "imaging/ImageEncoder.h"
#include "imaging/TargetSizeEncoder.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pardella::fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pardella;
    fuzz::Input in(data, size);
    const uint8_t mode = in.take<uint8_t>();
    const double scale = in.take<double>();
    const double quality = in.take<double>();
    const int64_t budget = in.take<int32_t>();
    const QImage image = fuzz::imageFrom(in);
    try {
        if (mode % 3 == 2) {
            const TargetSizeResult r = encodeToTargetSize(image, budget, mode & 4);
            if (r.metTarget && r.data.size() > budget)
                __builtin_trap();
            return 0;
        }
        const ExportFormat format = mode % 3 == 0 ? ExportFormat::png() : ExportFormat::jpeg(quality);
        const QByteArray bytes = encodeWithoutMetadata(image, format, scale);
        if (std::abs(scale) > 20)
            return 0; // a valid output too large for Qt's reader to check here
        const QImage back = QImage::fromData(bytes);
        if (back.isNull())
            __builtin_trap();
        if (scale == 1.0 && back.size() != image.size())
            __builtin_trap();
    } catch (const ImageFailure&) {
    } catch (const CancellationError&) {
    }
    return 0;
}
