/*
 * Sharpens an image in place by computing a luma plane and its blurred copy, then adding their
 * scaled difference to the three colour channels row by row in parallel.
 */
#include "SharpenLuminance.h"

#include "ImageLoader.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace pardella::sharpen {

namespace {
constexpr double blurSigma = 1.0;
}

bool sharpenLuminance(QImage& image, double sharpness)
{
    if (image.isNull() || image.format() != canonicalFormat)
        return false;
    try {
        const int width = image.width();
        cv::Mat rgba(image.height(), width, CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
        cv::Mat luma, blurred;
        cv::cvtColor(rgba, luma, cv::COLOR_RGBA2GRAY);
        // A zero kernel size lets OpenCV derive it from sigma. Both planes are complete before the
        // first pixel is written, so rows can be processed in any order without reading sharpened
        // values.
        cv::GaussianBlur(luma, blurred, cv::Size(0, 0), blurSigma, blurSigma, cv::BORDER_REPLICATE);
        const float k = float(sharpness);
        cv::parallel_for_(cv::Range(0, image.height()), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                uchar* p = rgba.ptr<uchar>(y);
                const uchar* l = luma.ptr<uchar>(y);
                const uchar* b = blurred.ptr<uchar>(y);
                for (int x = 0; x < width; ++x, p += 4) {
                    const float d = k * float(int(l[x]) - int(b[x]));
                    // Rounds half away from zero, so light and dark sides match: a difference of 7
                    // at sharpness 0.5 gives 3.5 and becomes 4, while -3.5 becomes -4.
                    const int delta = int(d + (d >= 0 ? 0.5f : -0.5f));
                    p[0] = uchar(std::clamp(int(p[0]) + delta, 0, 255));
                    p[1] = uchar(std::clamp(int(p[1]) + delta, 0, 255));
                    p[2] = uchar(std::clamp(int(p[2]) + delta, 0, 255));
                }
            }
        });
    } catch (const cv::Exception&) {
        return false;
    }
    return true;
}

} // namespace pardella::sharpen
