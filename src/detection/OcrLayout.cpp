#include "OcrLayout.h"

#include <QPainter>

namespace pardella::ocr {

QImage flattenedOnWhite(const QImage& image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(0, 0, image);
    p.end();
    return out;
}

QImage luminance(const QImage& rgb)
{
    QImage gray(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* dst = gray.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = src[x];
            dst[x] = static_cast<uchar>((qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114 + 500) / 1000);
        }
    }
    return gray;
}

std::vector<Crop> layoutCrops(const QImage&, const QImage& gray)
{
    Crop page;
    page.gray = gray;
    page.pageSegMode = 11;
    return {page};
}

} // namespace pardella::ocr
