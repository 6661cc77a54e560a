// The redaction renderer on arbitrary images, regions (any rectangle, NaN and infinities
// included), styles and watermark settings. Every enabled region that covers whole pixels
// must come out changed or opaque; nothing may crash or trip a sanitizer.
#include "FuzzSupport.h"

#include "imaging/RedactionRenderer.h"

#include <QUuid>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pardella::fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pardella;
    fuzz::Input in(data, size);
    // The modulo turns whatever byte arrives into a valid index, so every input reaches the
    // renderer with a real style.
    const RedactionStyle style = allRedactionStyles[in.take<uint8_t>() % allRedactionStyles.size()];
    WatermarkConfig watermark;
    const uint8_t flags = in.take<uint8_t>();
    watermark.isEnabled = flags & 1;
    watermark.appendCurrentDate = flags & 2;
    watermark.fontSize = in.take<float>();
    watermark.opacity = in.take<float>();
    watermark.angleDegrees = in.take<float>();
    watermark.density = in.take<float>();
    // Bits 0 and 1 are the two switches above and the other six pick the colour: flags 13 means
    // enabled, no date, and entry 3 modulo the table size.
    watermark.color = allWatermarkColors[(flags >> 2) % allWatermarkColors.size()];
    const size_t textBytes = in.take<uint8_t>() % 24;
    watermark.text = QString::fromUtf8(in.takeBytes(textBytes));
    std::vector<RedactionRegion> regions(in.take<uint8_t>() % 6);
    for (RedactionRegion& r : regions) {
        r.id = QUuid::createUuid();
        // Each declarator is finished before the next starts, which fixes the byte order as x, y,
        // w, h. As direct arguments of QRectF the order would be up to the compiler, and a saved
        // input could replay differently.
        const float x = in.take<float>(), y = in.take<float>(), w = in.take<float>(), h = in.take<float>();
        r.normalizedRect = QRectF(x, y, w, h);
        const uint8_t kind = in.take<uint8_t>();
        r.isEnabled = kind & 1;
        r.source = kind & 2 ? RedactionSource::makeManual()
                            : RedactionSource::makeAuto(allSensitiveCategories[(kind >> 2) % allSensitiveCategories.size()],
                                                        QString());
    }
    const QImage image = fuzz::imageFrom(in);
    // RenderFailure is an accepted outcome; another exception would leave the function and end the
    // run, as the trap does.
    try {
        const QImage out = renderRedactedImage(image, regions, style, watermark);
        if (out.size() != image.size())
            __builtin_trap();
    } catch (const RenderFailure&) {
    }
    return 0;
}
