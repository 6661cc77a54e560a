// The loader on arbitrary file bytes: every input either loads or fails with the loader's
// own error; nothing else may escape, crash or trip a sanitizer.
#include "FuzzSupport.h"

#include "imaging/ImageLoader.h"

#include <QByteArray>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pardella::fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const pardella::LoadedImage loaded =
            pardella::decodeLoadedImage(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        if (loaded.image.format() != pardella::canonicalFormat)
            __builtin_trap();
    } catch (const pardella::ImageFailure&) {
    }
    return 0;
}
