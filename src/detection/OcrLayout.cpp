#include "OcrLayout.h"

#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <new>

namespace pardella::ocr {

namespace {

// A flat, nearly rectangular region with content inside (a chat bubble, a panel, a card),
// found on a half-size copy; coordinates here are full-size pixels.
struct Block {
    cv::Rect box;
    cv::Mat filled; // CV_8U mask over `box`, 255 inside the region (holes filled)
    int colour = 255; // gray level of the flat region
    double contentLevel = 0; // mean gray of the content inside
    int parent = -1;
};

cv::Mat grayMat(const QImage& gray)
{
    return cv::Mat(gray.height(), gray.width(), CV_8UC1, const_cast<uchar*>(gray.constBits()),
                   static_cast<size_t>(gray.bytesPerLine()));
}

QImage toQImage(const cv::Mat& m)
{
    QImage out(m.cols, m.rows, QImage::Format_Grayscale8);
    if (out.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < m.rows; ++y)
        std::copy_n(m.ptr<uchar>(y), m.cols, out.scanLine(y));
    return out;
}

std::vector<Block> findBlocks(const QImage& rgb, const cv::Mat& gray)
{
    const cv::Mat colour(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()),
                         static_cast<size_t>(rgb.bytesPerLine()));
    cv::Mat half;
    cv::resize(colour, half, cv::Size((rgb.width() + 1) / 2, (rgb.height() + 1) / 2), 0, 0, cv::INTER_AREA);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat gradient;
    cv::morphologyEx(half, gradient, cv::MORPH_GRADIENT, kernel);
    std::vector<cv::Mat> channels;
    cv::split(gradient, channels);
    cv::Mat maxGrad = cv::max(cv::max(channels[0], channels[1]), channels[2]);
    cv::Mat flat = maxGrad <= 10;

    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(flat, labels, stats, centroids, 4, CV_32S);
    const double sx = double(rgb.width()) / half.cols, sy = double(rgb.height()) / half.rows;
    // At least 600 pixels at half size for a phone screenshot (1170 x 2532), proportionally
    // less on smaller images, but never under 150.
    const double minArea = std::clamp(600.0 * half.cols * half.rows / (585.0 * 1266.0), 150.0, 600.0);
    std::vector<Block> blocks;
    for (int i = 1; i < n; ++i) {
        const int area = stats.at<int>(i, cv::CC_STAT_AREA);
        if (area < minArea)
            continue;
        const cv::Rect r(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                         stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        const bool pageSized = r.width >= 0.9 * half.cols && r.height >= 0.9 * half.rows;
        if (pageSized)
            continue; // the page itself is read as the remainder
        // Fill the holes: everything not reachable from outside the component.
        cv::Mat comp = (labels(r) == i);
        cv::Mat padded;
        cv::copyMakeBorder(comp, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
        cv::Mat outside = padded.clone();
        cv::floodFill(outside, cv::Point(0, 0), 128);
        cv::Mat filled = (outside != 128);
        filled = filled(cv::Rect(1, 1, r.width, r.height)).clone();
        const int filledArea = cv::countNonZero(filled);
        const int holes = filledArea - area;
        if (holes < 0.01 * filledArea || filledArea < 0.85 * r.area())
            continue;
        Block b;
        b.box = cv::Rect(int(std::floor(r.x * sx)), int(std::floor(r.y * sy)), int(std::ceil(r.width * sx)),
                         int(std::ceil(r.height * sy))) &
                cv::Rect(0, 0, rgb.width(), rgb.height());
        cv::resize(filled, b.filled, b.box.size(), 0, 0, cv::INTER_NEAREST);
        cv::Mat compFull, holesFull;
        cv::resize(comp, compFull, b.box.size(), 0, 0, cv::INTER_NEAREST);
        holesFull = b.filled & cv::Mat(~compFull);
        b.colour = int(std::lround(cv::mean(gray(b.box), compFull)[0]));
        b.contentLevel = cv::mean(gray(b.box), holesFull)[0];
        blocks.push_back(std::move(b));
    }
    // Nest: the parent is the smallest block whose box contains this one.
    for (size_t i = 0; i < blocks.size(); ++i) {
        double best = 0;
        for (size_t j = 0; j < blocks.size(); ++j) {
            if (i == j || (blocks[i].box & blocks[j].box) != blocks[i].box)
                continue;
            const double a = blocks[j].box.area();
            if (a > blocks[i].box.area() && (blocks[i].parent < 0 || a < best)) {
                blocks[i].parent = int(j);
                best = a;
            }
        }
    }
    return blocks;
}

constexpr int kPad = 12;
constexpr double kMaxCropPixels = 2.5e6; // budget for upscaled crops
constexpr int kSmallLine = 24;           // lines below this height are scaled up to about 32 px
constexpr int kLargeLine = 70;           // lines above this height are scaled down to about 36 px
constexpr int kPageSegMode = 6;          // one uniform block of text
constexpr int kMinTextRows = 5;          // thinner runs of ink rows are rules or borders

// Typical height of the text lines: the median height of runs of rows holding ink. Only
// line-shaped runs count: at least 5 rows high and with ink spread over at least 2.5 times
// their height, so that rules, borders, icons and avatars are left out.
int lineHeight(const cv::Mat& crop, int background)
{
    std::vector<int> runs;
    int run = 0, left = crop.cols, right = -1;
    auto close = [&] {
        if (run >= kMinTextRows && right - left + 1 >= 2.5 * run)
            runs.push_back(run);
        run = 0;
        left = crop.cols;
        right = -1;
    };
    for (int y = 0; y < crop.rows; ++y) {
        const uchar* row = crop.ptr<uchar>(y);
        bool ink = false;
        for (int x = 0; x < crop.cols; ++x) {
            if (std::abs(int(row[x]) - background) > 40) {
                ink = true;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (ink)
            ++run;
        else if (run > 0)
            close();
    }
    if (run > 0)
        close();
    if (runs.empty())
        return 0;
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs[runs.size() / 2];
}

int medianLevel(const cv::Mat& m)
{
    int hist[256] = {};
    for (int y = 0; y < m.rows; ++y) {
        const uchar* row = m.ptr<uchar>(y);
        for (int x = 0; x < m.cols; ++x)
            ++hist[row[x]];
    }
    const long half = long(m.total()) / 2;
    long sum = 0;
    for (int v = 0; v < 256; ++v)
        if ((sum += hist[v]) > half)
            return v;
    return 255;
}


// Rows where a big crop can be cut: the middles of runs of at least 6 blank rows (no pixel
// further than 40 levels from the background), so that every strip is at least 200 rows.
std::vector<int> stripCuts(const cv::Mat& m, int background, int target)
{
    std::vector<int> cuts;
    int last = 0, blankRun = 0;
    for (int y = 0; y < m.rows; ++y) {
        const uchar* row = m.ptr<uchar>(y);
        bool blank = true;
        for (int x = 0; x < m.cols && blank; ++x)
            blank = std::abs(int(row[x]) - background) <= 40;
        if (blank) {
            ++blankRun;
            continue;
        }
        if (blankRun >= 6) {
            const int cut = y - blankRun / 2;
            if (cut - last >= target && m.rows - cut >= 200) {
                cuts.push_back(cut);
                last = cut;
            }
        }
        blankRun = 0;
    }
    return cuts;
}

// Makes the crops of one piece of the page: inverted when its content is lighter than its
// background, scaled up when its lines are small and down when they are very large, cut into
// strips at blank rows when big, each padded with the background. (Measured on generated
// chats, receipts, forms and photos: a contrast stretch of small blocks gained nothing, one
// uniform block per crop (page segmentation 6) read as much as sparse text (11) or columns
// (4) in less time, and text lines taller than about 70 px read better at about 36 px.)
void addCrops(std::vector<Crop>& crops, cv::Mat piece, cv::Point origin, int background, bool invert, int order)
{
    if (invert) {
        piece = 255 - piece;
        background = 255 - background;
    }
    double scale = 1.0;
    const int h = lineHeight(piece, background);
    if (h > 0 && h < kSmallLine) {
        scale = std::min(3.0, 32.0 / h);
        scale = std::min(scale, std::sqrt(kMaxCropPixels / std::max(1.0, double(piece.total()))));
        scale = std::max(scale, 1.0);
    }
    if (h > kLargeLine && h < 4 * kLargeLine)
        scale = std::max(0.4, 36.0 / h);
    if (std::abs(scale - 1.0) < 0.01)
        scale = 1.0;

    std::vector<int> cuts;
    if (piece.total() > 600000 && piece.rows >= 400)
        cuts = stripCuts(piece, background, std::max(200, piece.rows / 8));
    cuts.push_back(piece.rows);
    int top = 0;
    for (size_t k = 0; k < cuts.size(); ++k) {
        const int stripPad = k == 0 && cuts.size() == 1 ? 0 : 10;
        const int y0 = std::max(0, top - stripPad), y1 = std::min(piece.rows, cuts[k] + stripPad);
        cv::Mat strip = piece.rowRange(y0, y1);
        if (scale != 1.0) {
            cv::Mat resized;
            cv::resize(strip, resized, cv::Size(), scale, scale, scale > 1.0 ? cv::INTER_CUBIC : cv::INTER_AREA);
            strip = resized;
        }
        cv::Mat padded;
        cv::copyMakeBorder(strip, padded, kPad, kPad, kPad, kPad, cv::BORDER_CONSTANT, background);
        Crop c;
        c.gray = toQImage(padded);
        c.scale = scale;
        c.origin = QPointF(origin.x - kPad / scale, origin.y + y0 - kPad / scale);
        c.pageSegMode = kPageSegMode;
        c.order = order * 1000 + int(k);
        crops.push_back(std::move(c));
        top = cuts[k];
    }
}

bool hasInk(const cv::Mat& m, int background)
{
    int count = 0;
    for (int y = 0; y < m.rows; ++y) {
        const uchar* row = m.ptr<uchar>(y);
        for (int x = 0; x < m.cols; ++x)
            if (std::abs(int(row[x]) - background) > 40 && ++count > 20)
                return true;
    }
    return false;
}

} // namespace

QImage flattenedOnWhite(const QImage& image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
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
    if (gray.isNull())
        return gray;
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

std::vector<Crop> layoutCrops(const QImage& rgb, const QImage& grayImage)
{
    const cv::Mat gray = grayMat(grayImage);
    std::vector<Block> blocks = findBlocks(rgb, gray);
    std::vector<size_t> order(blocks.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::make_pair(blocks[a].box.y, blocks[a].box.x) < std::make_pair(blocks[b].box.y, blocks[b].box.x);
    });

    std::vector<Crop> crops;
    const cv::Mat erodeKernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7));
    const cv::Mat dilateKernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
    int position = 1;
    for (size_t i : order) {
        const Block& b = blocks[i];
        cv::Mat piece = gray(b.box).clone();
        // Outside the region (eroded so the anti-aliased edge goes) and inside child blocks:
        // the block's own colour.
        cv::Mat keep;
        cv::erode(b.filled, keep, erodeKernel);
        for (const Block& child : blocks) {
            if (&child == &b || child.parent != int(i))
                continue;
            cv::Mat childMask;
            cv::dilate(child.filled, childMask, dilateKernel);
            const cv::Rect local = child.box - b.box.tl();
            keep(local).setTo(0, childMask);
        }
        piece.setTo(b.colour, cv::Mat(~keep));
        if (!hasInk(piece, b.colour))
            continue;
        addCrops(crops, piece, b.box.tl(), b.colour, b.contentLevel > b.colour, position++);
    }

    // The rest of the page, with the top-level blocks painted over.
    cv::Mat rest = gray.clone();
    const int restLevel = medianLevel(rest);
    for (const Block& b : blocks) {
        if (b.parent >= 0)
            continue;
        cv::Mat mask;
        cv::dilate(b.filled, mask, dilateKernel);
        rest(b.box).setTo(restLevel, mask);
    }
    if (blocks.empty() || hasInk(rest, restLevel))
        addCrops(crops, rest, {0, 0}, restLevel, false, 0);
    return crops;
}

} // namespace pardella::ocr
