#include "TextRecognizer.h"

#include "BackgroundStart.h"

#include "NeuralTextModels.h"
#include "RangePlacement.h"
#include "TesseractReader.h"
#include "TextGeometry.h"

#include <QDir>
#include <QLocale>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>

namespace pardella {

const QStringList& chineseFirstLanguages()
{
    static const QStringList list{"zh-Hans", "zh-Hant", "en-US", "ja-JP", "ko-KR"};
    return list;
}

const QStringList& defaultRecognitionLanguages()
{
    static const QStringList list{"en-US", "fr-FR", "de-DE", "es-ES", "ja-JP", "ko-KR", "zh-Hans", "zh-Hant"};
    return list;
}

const QStringList& recognitionLanguagesFor(const QStringList& preferredLanguages)
{
    if (!preferredLanguages.isEmpty() && preferredLanguages.front().startsWith(QLatin1String("zh")))
        return chineseFirstLanguages();
    return defaultRecognitionLanguages();
}

QString tesseractLanguagesFor(const QStringList& recognitionLanguages, const QStringList& installed)
{
    static const std::pair<const char*, const char*> map[] = {
        {"zh-Hans", "chi_sim"}, {"zh-Hant", "chi_tra"}, {"en-US", "eng"}, {"ja-JP", "jpn"},
        {"ko-KR", "kor"},       {"fr-FR", "fra"},       {"de-DE", "deu"}, {"es-ES", "spa"},
    };
    QStringList chosen;
    for (const QString& tag : recognitionLanguages) {
        for (const auto& [from, to] : map) {
            const QString code = QLatin1String(to);
            if (tag == QLatin1String(from) && installed.contains(code) && !chosen.contains(code))
                chosen << code;
        }
    }
    return chosen.join(QLatin1Char('+'));
}

QStringList installedTesseractLanguages()
{
    QStringList out;
    for (const QString& f :
         QDir(tess::dataDir()).entryList({QStringLiteral("*.traineddata")}, QDir::Files | QDir::Readable))
        out << f.chopped(int(sizeof(".traineddata") - 1));
    return out;
}

QStringList systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

const QStringList& secondReadingData()
{
    static const QStringList codes{"eng", "chi_sim", "chi_tra"};
    return codes;
}

void prepareTextRecognition(const QString& modelFolder)
{
    neural::prepareTextModels(modelFolder);
    // The re-reading engines start once, on a thread of their own.
    static std::once_flag once;
    // Failures are reported by the pass that needs the engines.
    std::call_once(once, [] { startInBackground([] { tess::prepare(secondReadingData()); }); });
}

namespace {

// The recogniser's models, once every part of the pass is known to start.
std::shared_ptr<const neural::TextModels> requiredParts(const QString& modelFolder)
{
    prepareTextRecognition(modelFolder);
    std::shared_ptr<const neural::TextModels> models = neural::textModels(modelFolder);
    const QStringList missing = tess::missingLanguages(secondReadingData());
    if (!missing.isEmpty())
        throw DetectionError(tess::missingDataMessage(missing));
    return models;
}

} // namespace

void requireTextRecognition(const QString& modelFolder) { requiredParts(modelFolder); }

namespace {

using neural::CropCharacter;
using neural::DetectedQuad;
using neural::DetectorWindow;
using neural::Quad;
using neural::TextModels;

// The caller's pixels as an OpenCV view, premultiplied, 4 bytes per pixel; other formats are
// converted once.
struct Source {
    QImage pixels;
    cv::Mat view; // CV_8UC4
    bool bgr = true; // byte order B, G, R, A (else R, G, B, A)
    QSize size() const { return pixels.size(); }
};

Source sourceOf(const QImage& image)
{
    Source s;
    switch (image.format()) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB32:
        s.pixels = image;
        s.bgr = true;
        break;
#endif
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
        s.pixels = image;
        s.bgr = false;
        break;
    default:
        s.pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        s.bgr = false;
        if (s.pixels.isNull())
            throw std::bad_alloc();
    }
    s.view = cv::Mat(s.pixels.height(), s.pixels.width(), CV_8UC4, const_cast<uchar*>(s.pixels.constBits()),
                     size_t(s.pixels.bytesPerLine()));
    return s;
}

// Premultiplied 4-channel pixels laid on white, as B, G, R.
cv::Mat flattenedBgr(const cv::Mat& premultiplied, bool bgr)
{
    cv::Mat out(premultiplied.size(), CV_8UC3);
    for (int y = 0; y < premultiplied.rows; ++y) {
        const uchar* in = premultiplied.ptr<uchar>(y);
        uchar* o = out.ptr<uchar>(y);
        for (int x = 0; x < premultiplied.cols; ++x, in += 4, o += 3) {
            const int white = 255 - in[3];
            const int c0 = std::min(255, in[0] + white), c1 = std::min(255, in[1] + white),
                      c2 = std::min(255, in[2] + white);
            o[0] = uchar(bgr ? c0 : c2);
            o[1] = uchar(c1);
            o[2] = uchar(bgr ? c2 : c0);
        }
    }
    return out;
}

cv::Mat scaledPart(const Source& src, const QRect& area, double scale)
{
    const cv::Mat part = src.view(cv::Rect(area.x(), area.y(), area.width(), area.height()));
    const int w = std::max(1, int(std::lround(area.width() * scale)));
    const int h = std::max(1, int(std::lround(area.height() * scale)));
    if (w == area.width() && h == area.height())
        return part;
    cv::Mat out;
    cv::resize(part, out, cv::Size(w, h), 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

// Text lines found in one window, in image pixels. `sideways` reads the window turned a
// quarter counter-clockwise, so that the text of a page lying on its side stands upright;
// the quads' corners are then in that turned frame's order.
std::vector<DetectedQuad> detectWindow(const TextModels& models, const Source& src, const DetectorWindow& window,
                                       int index, bool sideways, std::vector<QRectF>* faint = nullptr)
{
    cv::Mat bgr = flattenedBgr(scaledPart(src, window.area, window.scale), src.bgr);
    const int scaledW = bgr.cols;
    if (sideways)
        cv::rotate(bgr, bgr, cv::ROTATE_90_COUNTERCLOCKWISE);
    const int w = (bgr.cols + 31) / 32 * 32, h = (bgr.rows + 31) / 32 * 32;
    static const float mean[3] = {0.485f, 0.456f, 0.406f};
    static const float stdev[3] = {0.229f, 0.224f, 0.225f};
    std::vector<float> input(size_t(3) * size_t(w) * size_t(h));
    for (int c = 0; c < 3; ++c) {
        float* plane = input.data() + size_t(c) * size_t(w) * size_t(h);
        const float white = (1.f - mean[c]) / stdev[c];
        std::fill(plane, plane + size_t(w) * size_t(h), white);
        for (int y = 0; y < bgr.rows; ++y) {
            const uchar* row = bgr.ptr<uchar>(y);
            float* o = plane + size_t(y) * size_t(w);
            for (int x = 0; x < bgr.cols; ++x)
                o[x] = (row[3 * x + c] / 255.f - mean[c]) / stdev[c];
        }
    }
    const std::vector<float> probability = models.detect(input, h, w);
    std::vector<DetectedQuad> quads = neural::quadsFromProbability(probability, w, h);
    if (faint && !sideways)
        for (const QRect& f : neural::faintText(probability, w, h, quads))
            faint->emplace_back(window.area.x() + f.x() / window.scale, window.area.y() + f.y() / window.scale,
                                f.width() / window.scale, f.height() / window.scale);
    for (DetectedQuad& q : quads) {
        for (QPointF& p : q.quad.p) {
            QPointF d = p;
            if (sideways) // turned frame -> scaled window
                d = QPointF(scaledW - p.y(), p.x());
            p = QPointF(window.area.x() + d.x() / window.scale, window.area.y() + d.y() / window.scale);
        }
        q.window = index;
    }
    return quads;
}

// Batches of lines one pass recognises side by side: two were measured faster than one batch
// on all the runtime's threads, and no slower than three.
constexpr int recognitionParallel = 2;

// A line's crop: 48 pixels high, its width following the line's proportions.
struct LineCrop {
    cv::Mat bgr;
    cv::Mat gray;
    QTransform toImage; // crop pixels -> image pixels
};

LineCrop cropLine(const Source& src, const Quad& q)
{
    const int height = neural::lineHeight;
    const double ratio = q.length() / std::max(1.0, q.height());
    // Very long lines are squeezed only beyond what one warp can make.
    const int width = std::clamp(int(std::lround(height * ratio)), 8, 32000);
    // Shrinking a tall line in one step would alias its strokes: warp to a multiple of the
    // height first, then average down.
    const int factor = std::clamp(int(q.height() / height), 1, 4);
    // Only the part of the image under the line is handed to the warp (which also cannot
    // take images of 32767 pixels or more).
    QRect part = q.bounds().toAlignedRect().adjusted(-2, -2, 2, 2).intersected(QRect(QPoint(0, 0), src.size()));
    if (part.isEmpty()) // a line found outside the image: a crop that reads as nothing
        part = QRect(0, 0, 1, 1);
    const cv::Point2f from[4] = {{float(q.p[0].x() - part.x()), float(q.p[0].y() - part.y())},
                                 {float(q.p[1].x() - part.x()), float(q.p[1].y() - part.y())},
                                 {float(q.p[2].x() - part.x()), float(q.p[2].y() - part.y())},
                                 {float(q.p[3].x() - part.x()), float(q.p[3].y() - part.y())}};
    const float fw = float(width * factor), fh = float(height * factor);
    const cv::Point2f to[4] = {{0, 0}, {fw, 0}, {fw, fh}, {0, fh}};
    cv::Mat warped;
    cv::warpPerspective(src.view(cv::Rect(part.x(), part.y(), part.width(), part.height())), warped,
                        cv::getPerspectiveTransform(from, to), cv::Size(width * factor, height * factor), cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);
    if (factor > 1)
        cv::resize(warped, warped, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    LineCrop crop;
    crop.bgr = flattenedBgr(warped, src.bgr);
    cv::cvtColor(crop.bgr, crop.gray, cv::COLOR_BGR2GRAY);
    QTransform::quadToQuad(QPolygonF({QPointF(0, 0), QPointF(width, 0), QPointF(width, height), QPointF(0, height)}),
                           QPolygonF({q.p[0], q.p[1], q.p[2], q.p[3]}), crop.toImage);
    return crop;
}

LineCrop turnedCrop(const LineCrop& c)
{
    LineCrop t;
    cv::rotate(c.bgr, t.bgr, cv::ROTATE_180);
    cv::rotate(c.gray, t.gray, cv::ROTATE_180);
    const double w = c.bgr.cols, h = c.bgr.rows;
    t.toImage = QTransform(-1, 0, 0, -1, w, h) * c.toImage;
    return t;
}

void normalizeInto(const cv::Mat& bgr, float* out, int width)
{
    // (x / 255 - 0.5) / 0.5, planes B, G, R; columns past the crop stay 0.
    const int h = bgr.rows;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < h; ++y) {
            const uchar* row = bgr.ptr<uchar>(y);
            float* o = out + (size_t(c) * size_t(h) + size_t(y)) * size_t(width);
            for (int x = 0; x < std::min(bgr.cols, width); ++x)
                o[x] = row[3 * x + c] / 127.5f - 1.f;
        }
}

// Probability that each crop is upside down.
std::vector<float> classify(const TextModels& models, const std::vector<LineCrop>& crops)
{
    std::vector<float> turned;
    constexpr int batch = 16;
    const int h = neural::lineHeight, w = neural::classifierWidth;
    for (size_t start = 0; start < crops.size(); start += batch) {
        const int n = int(std::min<size_t>(batch, crops.size() - start));
        std::vector<float> input(size_t(n) * 3 * size_t(h) * size_t(w), 0.f);
        for (int i = 0; i < n; ++i) {
            const cv::Mat& bgr = crops[start + size_t(i)].bgr;
            cv::Mat small;
            cv::resize(bgr, small, cv::Size(std::min(w, bgr.cols), h), 0, 0, cv::INTER_LINEAR);
            normalizeInto(small, input.data() + size_t(i) * 3 * size_t(h) * size_t(w), w);
        }
        const auto p = models.turnedProbability(input, n);
        turned.insert(turned.end(), p.begin(), p.end());
    }
    return turned;
}

struct ReadCrop {
    std::vector<CropCharacter> chars;
    double score = 0; // mean peak probability; 0 when nothing was read
    std::vector<float> space; // probability of a space, per column of the crop
};

// Reads the crops in batches of similar width; batches run side by side on a few threads
// (the runtime's own threads then have more work at once than one batch gives them).
std::vector<ReadCrop> recognize(const TextModels& models, const std::vector<const LineCrop*>& crops)
{
    // A long line is read in pieces that overlap by two heights; each piece keeps the
    // characters whose centre lies in its own part.
    struct Piece {
        size_t crop;
        int from, to;         // columns of the crop
        double own0, own1;    // the part it keeps
        std::vector<CropCharacter> chars;
        std::vector<float> space; // per column from `from`
    };
    constexpr int pieceWidth = 32 * neural::lineHeight, overlap = 2 * neural::lineHeight;
    std::vector<Piece> pieces;
    for (size_t c = 0; c < crops.size(); ++c) {
        const int w = crops[c]->bgr.cols;
        if (w <= pieceWidth) {
            pieces.push_back({c, 0, w, 0, double(w), {}, {}});
            continue;
        }
        const int n = (w - overlap + pieceWidth - overlap - 1) / (pieceWidth - overlap);
        const double step = double(w - pieceWidth) / std::max(1, n - 1);
        for (int k = 0; k < n; ++k) {
            const int from = int(std::lround(k * step));
            const int nextFrom = int(std::lround((k + 1) * step));
            pieces.push_back({c, from, std::min(w, from + pieceWidth), k == 0 ? 0.0 : from + overlap / 2.0,
                              k + 1 == n ? double(w) : nextFrom + overlap / 2.0, {}, {}});
        }
    }
    std::vector<size_t> order(pieces.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return pieces[a].to - pieces[a].from < pieces[b].to - pieces[b].from; });
    constexpr size_t batch = 6;
    const int h = neural::lineHeight;
    std::vector<std::pair<size_t, size_t>> batches; // start, count in `order`
    for (size_t start = 0; start < order.size(); start += batch)
        batches.emplace_back(start, std::min(batch, order.size() - start));
    auto run = [&](size_t start, size_t count) {
        const int n = int(count);
        int width = 0;
        for (int i = 0; i < n; ++i) {
            const Piece& p = pieces[order[start + size_t(i)]];
            width = std::max(width, p.to - p.from);
        }
        width = (width + 7) / 8 * 8;
        std::vector<float> input(size_t(n) * 3 * size_t(h) * size_t(width), 0.f);
        for (int i = 0; i < n; ++i) {
            const Piece& p = pieces[order[start + size_t(i)]];
            const cv::Mat part = crops[p.crop]->bgr(cv::Rect(p.from, 0, p.to - p.from, h));
            normalizeInto(part, input.data() + size_t(i) * 3 * size_t(h) * size_t(width), width);
        }
        int steps = 0;
        const auto best = models.recognize(input, n, width, &steps);
        if (steps <= 0)
            return;
        const double stepWidth = double(width) / steps;
        for (int i = 0; i < n; ++i) {
            std::vector<int> classes(static_cast<size_t>(steps));
            std::vector<float> probs(static_cast<size_t>(steps));
            for (int t = 0; t < steps; ++t) {
                classes[size_t(t)] = best[size_t(i) * size_t(steps) + size_t(t)].cls;
                probs[size_t(t)] = best[size_t(i) * size_t(steps) + size_t(t)].probability;
            }
            Piece& p = pieces[order[start + size_t(i)]];
            p.space.assign(size_t(p.to - p.from), 0.f);
            for (int t = 0; t < steps; ++t)
                for (int x = int(t * stepWidth); x < int((t + 1) * stepWidth) && x < p.to - p.from; ++x)
                    p.space[size_t(x)] = best[size_t(i) * size_t(steps) + size_t(t)].space;
            for (CropCharacter& c : neural::decodeCtc(classes, probs, models.classes(), stepWidth)) {
                c.centre = std::min(p.from + c.centre, double(p.to) - 0.5);
                if (c.centre >= p.own0 && c.centre < p.own1)
                    p.chars.push_back(std::move(c));
            }
        }
    };
    // Widest batches first, so that the threads finish together.
    std::atomic<size_t> next{0};
    std::mutex errorMutex;
    std::exception_ptr error;
    auto worker = [&] {
        try {
            for (size_t k = next++; k < batches.size(); k = next++) {
                const auto& [start, count] = batches[batches.size() - 1 - k];
                run(start, count);
            }
        } catch (...) {
            std::lock_guard lock(errorMutex);
            if (!error)
                error = std::current_exception();
            next = batches.size();
        }
    };
    const int parallel = std::min<int>(int(batches.size()), recognitionParallel);
    std::vector<std::thread> threads;
    for (int i = 1; i < parallel; ++i) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // fewer threads share the batches
        }
    }
    worker();
    for (auto& t : threads)
        t.join();
    if (error)
        std::rethrow_exception(error);
    std::vector<ReadCrop> out(crops.size());
    for (size_t c = 0; c < crops.size(); ++c)
        out[c].space.assign(size_t(crops[c]->bgr.cols), 0.f);
    for (Piece& p : pieces) { // pieces of a crop are in order
        for (CropCharacter& c : p.chars)
            out[p.crop].chars.push_back(std::move(c));
        for (int x = std::max(p.from, int(std::ceil(p.own0))); x < int(std::ceil(p.own1)) && x < p.to; ++x)
            if (size_t(x - p.from) < p.space.size())
                out[p.crop].space[size_t(x)] = p.space[size_t(x - p.from)];
    }
    for (ReadCrop& r : out) {
        double sum = 0;
        for (const CropCharacter& c : r.chars)
            sum += c.probability;
        r.score = r.chars.empty() ? 0 : sum / double(r.chars.size());
    }
    return out;
}

// Horizontal and vertical text, by the area of clearly elongated boxes.
std::pair<double, double> orientationEvidence(const std::vector<DetectedQuad>& quads)
{
    double along = 0, across = 0;
    for (const DetectedQuad& q : quads) {
        const double w = std::hypot(q.quad.p[1].x() - q.quad.p[0].x(), q.quad.p[1].y() - q.quad.p[0].y());
        const double h = std::hypot(q.quad.p[3].x() - q.quad.p[0].x(), q.quad.p[3].y() - q.quad.p[0].y());
        if (w > 1.5 * h)
            along += w * h;
        else if (h > 1.5 * w)
            across += w * h;
    }
    return {along, across};
}

// One character's other script form through ICU ("Hant-Hans" or "Hans-Hant"); the character
// itself when there is none. Transliterators are not shared between threads.
QString otherForm(const QString& c, bool toSimplified)
{
    struct Pair {
        std::unique_ptr<icu::Transliterator> simplify, traditionalize;
        Pair()
        {
            UErrorCode status = U_ZERO_ERROR;
            simplify.reset(icu::Transliterator::createInstance("Hant-Hans", UTRANS_FORWARD, status));
            status = U_ZERO_ERROR;
            traditionalize.reset(icu::Transliterator::createInstance("Hans-Hant", UTRANS_FORWARD, status));
        }
    };
    thread_local Pair forms;
    icu::Transliterator* t = toSimplified ? forms.simplify.get() : forms.traditionalize.get();
    if (!t)
        return c;
    icu::UnicodeString u(reinterpret_cast<const UChar*>(c.utf16()), int32_t(c.size()));
    t->transliterate(u);
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

// A line crop as Tesseract reads it best: one gray channel, dark text on light, half as
// large again, with a margin of background.
struct SecondImage {
    QImage gray;
    double scale = 1.5;
    int pad = 12;
};

SecondImage secondImage(const cv::Mat& gray)
{
    SecondImage out;
    cv::Mat big;
    cv::resize(gray, big, cv::Size(), out.scale, out.scale, cv::INTER_CUBIC);
    const int median = [&] {
        std::vector<uchar> v(big.begin<uchar>(), big.end<uchar>());
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return int(v[v.size() / 2]);
    }();
    double lo = 0, hi = 0;
    cv::minMaxLoc(big, &lo, &hi);
    const bool lightOnDark = hi - median > median - lo;
    if (lightOnDark)
        cv::bitwise_not(big, big);
    cv::Mat padded;
    const int background = lightOnDark ? 255 - median : median;
    cv::copyMakeBorder(big, padded, out.pad, out.pad, out.pad, out.pad, cv::BORDER_CONSTANT, cv::Scalar(background));
    out.gray = QImage(padded.cols, padded.rows, QImage::Format_Grayscale8);
    if (out.gray.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < padded.rows; ++y)
        std::memcpy(out.gray.scanLine(y), padded.ptr<uchar>(y), size_t(padded.cols));
    return out;
}

constexpr double minimumLineScore = 0.5;
constexpr double cellMargin = 3.0; // crop pixels each character box reaches into its neighbours

std::vector<RecognizedLine> readImage(const TextModels& models, const Source& src, const QString& latinLanguages)
{
    const QSize size = src.size();
    const QRect all(QPoint(0, 0), size);
    const double scale = neural::baseScale(size);
    const auto windows = neural::windowsCovering(all, scale);
    std::vector<QRectF> faint;
    auto detectAll = [&](bool sideways) {
        std::vector<DetectedQuad> quads;
        for (size_t i = 0; i < windows.size(); ++i) {
            auto found = detectWindow(models, src, windows[i], int(i), sideways, &faint);
            quads.insert(quads.end(), found.begin(), found.end());
        }
        return neural::mergeQuads(std::move(quads));
    };
    std::vector<DetectedQuad> quads = detectAll(false);
    // Text that is small at this scale is found again on tiles read larger; there the tiles'
    // lines replace the small ones, which may have run together or been cut short.
    const auto tiles = neural::smallTextWindows(size, scale, quads, faint);
    if (!tiles.empty()) {
        std::vector<DetectedQuad> found;
        for (size_t i = 0; i < tiles.size(); ++i) {
            auto more = detectWindow(models, src, tiles[i], int(windows.size() + i), false);
            found.insert(found.end(), more.begin(), more.end());
        }
        quads.erase(std::remove_if(quads.begin(), quads.end(),
                                   [&](const DetectedQuad& q) {
                                       return q.quad.height() * scale < neural::smallLineHeight &&
                                              std::any_of(tiles.begin(), tiles.end(), [&](const DetectorWindow& t) {
                                                  return QRectF(t.area).contains(q.quad.centre());
                                              });
                                   }),
                    quads.end());
        quads.insert(quads.end(), found.begin(), found.end());
        quads = neural::mergeQuads(std::move(quads));
    }
    // A page lying on its side shows mostly upright boxes: find its lines again on the page
    // turned upright (the detector finds lines of upright text best), unless that finds far
    // less.
    const auto [along, across] = orientationEvidence(quads);
    if (across > 2 * along) {
        std::vector<DetectedQuad> turned = detectAll(true);
        if (orientationEvidence(turned).first > 0.5 * across)
            quads = std::move(turned);
    }
    if (quads.empty())
        return {};
    // Characters that a wrap left alone on the row below a line's start.
    for (const auto& [band, lineHeight] : neural::bandsBelowLines(size, quads)) {
        cv::Mat gray;
        cv::cvtColor(src.view(cv::Rect(band.x(), band.y(), band.width(), band.height())), gray,
                     src.bgr ? cv::COLOR_BGRA2GRAY : cv::COLOR_RGBA2GRAY);
        const auto text = neural::strandedText(gray.data, gray.cols, gray.rows, qsizetype(gray.step), lineHeight);
        if (!text)
            continue;
        const double grow = 0.3 * text->height();
        const QRectF r = QRectF(text->translated(band.topLeft())).adjusted(-grow, -grow, grow, grow);
        quads.push_back({Quad{{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}}, 0.5f, -1});
    }

    std::vector<LineCrop> crops;
    crops.reserve(quads.size());
    for (const DetectedQuad& q : quads)
        crops.push_back(cropLine(src, q.quad));
    const std::vector<float> turned = classify(models, crops);
    // The page's orientation is the majority of its lines, weighted by their length.
    double turnedWeight = 0, totalWeight = 0;
    for (size_t i = 0; i < crops.size(); ++i) {
        totalWeight += crops[i].bgr.cols;
        turnedWeight += turned[i] > 0.5 ? crops[i].bgr.cols : 0;
    }
    const bool pageTurned = turnedWeight > totalWeight / 2;

    // Each line is read the page's way; a line the classifier doubts, or sees the other
    // way, is read both ways and keeps the better reading.
    std::vector<LineCrop> flipped(crops.size());
    std::vector<const LineCrop*> toRead;
    std::vector<std::pair<size_t, bool>> readOf; // line, read turned from the page's way
    for (size_t i = 0; i < crops.size(); ++i) {
        const bool lineTurned = turned[i] > 0.5;
        const bool doubtful = turned[i] > 0.1 && turned[i] < 0.9;
        if (pageTurned || doubtful || lineTurned)
            flipped[i] = turnedCrop(crops[i]);
        const LineCrop& pageWay = pageTurned ? flipped[i] : crops[i];
        const LineCrop& otherWay = pageTurned ? crops[i] : flipped[i];
        toRead.push_back(&pageWay);
        readOf.emplace_back(i, false);
        if (doubtful || lineTurned != pageTurned) {
            toRead.push_back(&otherWay);
            readOf.emplace_back(i, true);
        }
    }
    const std::vector<ReadCrop> reads = recognize(models, toRead);
    std::vector<int> chosen(crops.size(), -1);
    for (size_t k = 0; k < reads.size(); ++k) {
        const size_t line = readOf[k].first;
        if (chosen[line] < 0 || reads[k].score > reads[size_t(chosen[line])].score)
            chosen[line] = int(k);
    }

    // The lines kept, with their characters on the crop they were read from.
    struct Kept {
        size_t quad;
        const LineCrop* crop;
        bool turned;
        std::vector<CropCharacter> chars;
        std::vector<int> ink;
        std::vector<std::pair<double, double>> unread;
        std::vector<float> space;
        bool simplifiedForms = false; // a character that has another, traditional form
    };
    std::vector<Kept> kept;
    int traditionalOnly = 0, simplifiedOnly = 0;
    for (size_t i = 0; i < crops.size(); ++i) {
        const size_t k = size_t(chosen[i]);
        const ReadCrop& read = reads[k];
        if (read.chars.empty() || read.score < minimumLineScore)
            continue;
        Kept line{i, toRead[k], pageTurned != readOf[k].second, read.chars, {}, {}, read.space};
        const cv::Mat& gray = line.crop->gray;
        line.ink = neural::columnInk(gray.data, gray.cols, gray.rows, qsizetype(gray.step));
        line.unread = neural::unreadInk(line.chars, line.ink, gray.rows);
        for (const CropCharacter& c : line.chars) {
            if (!containsWideScalar(c.text))
                continue;
            traditionalOnly += otherForm(c.text, true) != c.text;
            const bool simplified = otherForm(c.text, false) != c.text;
            simplifiedOnly += simplified;
            line.simplifiedForms = line.simplifiedForms || simplified;
        }
        kept.push_back(std::move(line));
    }
    // A page printed in traditional characters: the recogniser reads most of them, but gives
    // the simplified form of some and leaves out those it does not know.
    const bool traditionalPage = traditionalOnly >= 3 && traditionalOnly > simplifiedOnly;

    // Whether the recogniser could have produced every character of a text itself.
    const auto recognizerCanRead = [&models](const QString& text) {
        for (char32_t c : text.toUcs4())
            if (!models.canRead(c))
                return false;
        return true;
    };

    // Lines the recogniser may have read short are read again by Tesseract on the same crop.
    std::map<QString, std::vector<size_t>> secondReads; // language -> kept lines
    for (size_t n = 0; n < kept.size(); ++n) {
        const Kept& line = kept[n];
        const bool wide = std::any_of(line.chars.begin(), line.chars.end(), [](const CropCharacter& c) { return containsWideScalar(c.text); });
        bool unsure = !line.unread.empty() || (traditionalPage && line.simplifiedForms);
        for (const CropCharacter& c : line.chars)
            if (wide ? (containsWideScalar(c.text) && c.probability < 0.7f) : c.probability < 0.5f)
                unsure = true;
        if (unsure)
            secondReads[wide ? (traditionalPage ? QStringLiteral("chi_tra") : QStringLiteral("chi_sim")) : latinLanguages].push_back(n);
    }
    for (const auto& [languages, which] : secondReads) {
        std::vector<SecondImage> images;
        std::vector<QImage> grays;
        for (size_t n : which) {
            images.push_back(secondImage(kept[n].crop->gray));
            grays.push_back(images.back().gray);
        }
        const auto symbols = tess::readLines(grays, languages);
        for (size_t j = 0; j < which.size(); ++j) {
            Kept& line = kept[which[j]];
            std::vector<neural::SecondSymbol> second;
            for (const tess::Symbol& sym : symbols[j])
                second.push_back({sym.text, (sym.box.left() - images[j].pad) / images[j].scale,
                                  (sym.box.right() - images[j].pad) / images[j].scale, sym.confidence});
            std::function<bool(const QString&, const QString&)> alternative;
            if (traditionalPage && languages == QLatin1String("chi_tra"))
                alternative = [](const QString& symbol, const QString& read) {
                    return containsWideScalar(symbol) && otherForm(symbol, true) == read;
                };
            neural::mergeSecondReading(
                line.chars, second, line.unread, line.crop->gray.rows,
                recognizerCanRead,
                alternative);
        }
    }

    // The recogniser has no class for some currency signs (€, £, ₩) and reads nothing there;
    // the Chinese second reading takes them for letters, and the whole line's second reading
    // often boxes a sign touching the digit with the digit: unread ink right before a number
    // is read again, with the number after it, in the Latin languages.
    {
        struct Gap {
            size_t line;
            std::pair<double, double> unread;
            int from;
        };
        std::vector<Gap> gaps;
        std::vector<SecondImage> images;
        std::vector<QImage> grays;
        for (size_t n = 0; n < kept.size(); ++n) {
            const Kept& line = kept[n];
            const cv::Mat& gray = line.crop->gray;
            for (const auto& gap : neural::unreadBeforeNumbers(line.chars, line.unread, line.ink, gray.rows)) {
                const int from = std::max(0, int(std::floor(gap.first - 0.1 * gray.rows)));
                const int to = std::min(gray.cols, int(std::ceil(gap.second + 2.5 * gray.rows)));
                if (to - from < 4)
                    continue;
                gaps.push_back({n, gap, from});
                images.push_back(secondImage(gray.colRange(from, to)));
                grays.push_back(images.back().gray);
            }
        }
        const auto symbols = tess::readLines(grays, latinLanguages);
        for (size_t j = 0; j < gaps.size(); ++j) {
            Kept& line = kept[gaps[j].line];
            std::vector<neural::SecondSymbol> second;
            // The symbol read right before the number's first digit stands for the gap; the
            // engine's boxes are not used, as it boxes a sign touching the digit with the digit.
            const auto& read = symbols[j];
            const auto firstDigit = std::find_if(read.begin(), read.end(), [](const tess::Symbol& sym) {
                return sym.text.size() == 1 && sym.text.front().isDigit();
            });
            if (firstDigit != read.begin() && firstDigit != read.end()) {
                const tess::Symbol& sign = *(firstDigit - 1);
                second.push_back({sign.text, gaps[j].unread.first, gaps[j].unread.second, sign.confidence});
            }
            neural::mergeSecondReading(
                line.chars, second, {gaps[j].unread}, line.crop->gray.rows,
                recognizerCanRead,
                {});
        }
    }
    for (Kept& line : kept)
        neural::mendAmountCharacters(line.chars, line.crop->gray.rows);

    std::vector<Quad> upright;
    std::vector<RecognizedLine> lines;
    for (Kept& line : kept) {
        const cv::Mat& gray = line.crop->gray;
        neural::placeCells(line.chars, line.ink, gray.cols);
        neural::restoreSpaces(line.chars, line.ink, gray.rows, line.space);
        auto composed = neural::composeLine(line.chars, line.crop->toImage, gray.rows, cellMargin, QSizeF(size));
        if (!composed)
            continue;
        upright.push_back(line.turned ? quads[line.quad].quad.turned(2) : quads[line.quad].quad);
        lines.push_back(std::move(*composed));
    }
    std::vector<RecognizedLine> out;
    out.reserve(lines.size());
    for (size_t i : neural::readingOrder(upright))
        out.push_back(std::move(lines[i]));
    return out;
}

} // namespace

std::vector<RecognizedLine> recognizeText(const QImage& image, const QStringList& preferredLanguages,
                                          const QString& modelFolder)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw DetectionError(QStringLiteral("无法识别文字：图片为空或无法读取。"));
    // Every part must be able to start before any work is done.
    const std::shared_ptr<const TextModels> models = requiredParts(modelFolder);
    // Latin lines are read again in the user's Latin languages that are installed.
    QStringList latin;
    for (const QString& tag : recognitionLanguagesFor(preferredLanguages))
        if (!tag.startsWith(QLatin1String("zh")) && !tag.startsWith(QLatin1String("ja")) && !tag.startsWith(QLatin1String("ko")))
            latin << tag;
    QString latinLanguages = tesseractLanguagesFor(latin, installedTesseractLanguages());
    if (latinLanguages.isEmpty())
        latinLanguages = QStringLiteral("eng");
    try {
        // Narrower than any line of text: nothing to read.
        if (std::min(image.width(), image.height()) < 8)
            return {};
        const Source src = sourceOf(image);
        return readImage(*models, src, latinLanguages);
    } catch (const DetectionError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw DetectionError(QStringLiteral("文字识别失败：图片过大，内存不足。"));
    } catch (const cv::Exception&) {
        throw DetectionError(QStringLiteral("文字识别失败：图像处理出错。"));
    }
}

} // namespace pardella
