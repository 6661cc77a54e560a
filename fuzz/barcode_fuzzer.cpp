// The barcode reader on arbitrary grey images, thin strips of bars included (rows of the
// input repeated down the image): whatever the pixels, it returns codes or none and never
// aborts the process.
#include "FuzzSupport.h"

#include "detection/BarcodeDetector.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    pardella::fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace pardella;
    fuzz::Input in(data, size);
    const int w = 1 + in.take<uint16_t>() % 1400;
    const int h = 1 + in.take<uint8_t>() % 96;
    const int rowsGiven = 1 + in.take<uint8_t>() % 4;
    QImage grey(w, h, QImage::Format_Grayscale8);
    grey.fill(255);
    // A few rows from the input, thresholded to bars, repeated down the image.
    std::vector<QByteArray> rows;
    for (int r = 0; r < rowsGiven; ++r)
        rows.push_back(in.takeBytes(size_t((w + 7) / 8)));
    for (int y = 0; y < h; ++y) {
        const QByteArray& bits = rows[size_t(y % rowsGiven)];
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < w && x / 8 < bits.size(); ++x)
            out[x] = (uchar(bits[x / 8]) >> (x % 8)) & 1 ? 0 : 255;
    }
    detectBarcodes(std::move(grey));
    return 0;
}
