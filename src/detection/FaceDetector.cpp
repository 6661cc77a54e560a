/*
 * Finds faces by running an ONNX network over the whole image and, on large images, over
 * overlapping tiles as well. detect() asks windows() for the areas to search. runWindow() scales
 * each one to the network's input size, runs the network, and uses decode() to turn the raw output
 * into boxes in image pixels. Because the windows share those coordinates, suppress() can merge a
 * face found in several of them before detect() converts the result to fractions with y pointing
 * up. A detector holds only the model path; the networks live in one pool shared by all detectors.
 */
#include "FaceDetector.h"

#include "DetectionTypes.h"
#include "ModelLocation.h"

#include <QFileInfo>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <new>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace pardella {

namespace {

const char* const modelFileName = "face_detection_back_256x256_barracuda.onnx";

// One error for a missing file, one that cannot be parsed and a network without layers, so callers
// see the same message for each.
DetectionError missingModel()
{
    return DetectionError(QStringLiteral("缺少人脸检测模型。"));
}

// A loaded network must not run on two threads at once. Loaded networks are kept per model
// path and lent to one pass at a time; a pass that finds none idle loads another.
class NetPool {
public:
    static NetPool& instance()
    {
        static NetPool pool;
        return pool;
    }

    // Hands ownership of a network to the caller. Only the lookup is locked: a load runs after the
    // lock is released, so it does not hold up other threads, and two threads that find nothing
    // idle each load their own copy.
    std::unique_ptr<cv::dnn::Net> borrow(const std::string& path)
    {
        {
            std::lock_guard lock(mutex_);
            auto& list = idle_[path];
            if (!list.empty()) {
                auto net = std::move(list.back());
                list.pop_back();
                return net;
            }
        }
        auto net = std::make_unique<cv::dnn::Net>();
        try {
            *net = cv::dnn::readNetFromONNX(path);
        } catch (const cv::Exception&) {
            throw missingModel();
        }
        if (net->empty())
            throw missingModel();
        // Set once after loading; the network keeps these settings through later loans.
        net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        net->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        return net;
    }

    // The pool never shrinks. If three passes overlapped on one path, three networks stay idle for
    // it afterwards.
    void giveBack(const std::string& path, std::unique_ptr<cv::dnn::Net> net)
    {
        std::lock_guard lock(mutex_);
        idle_[path].push_back(std::move(net));
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<std::unique_ptr<cv::dnn::Net>>> idle_;
};

// Holds a borrowed network for one scope.
class BorrowedNet {
public:
    // If borrow throws, the destructor does not run, so nothing is given back for a failed load.
    explicit BorrowedNet(const std::string& path) : path_(path), net_(NetPool::instance().borrow(path)) {}
    // Also runs when an exception leaves the scope, so a failed pass still returns its network.
    ~BorrowedNet() { NetPool::instance().giveBack(path_, std::move(net_)); }
    BorrowedNet(const BorrowedNet&) = delete;
    BorrowedNet& operator=(const BorrowedNet&) = delete;
    cv::dnn::Net& operator*() { return *net_; }

private:
    std::string path_;
    std::unique_ptr<cv::dnn::Net> net_;
};

// Intersection over union; boxes that only touch give 0. Two unit squares shifted by half a side
// share 0.5 of a union of 1.5, which is 0.33 and just enough for suppress() to merge them.
float iou(const QRectF& a, const QRectF& b)
{
    const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    if (w <= 0 || h <= 0)
        return 0;
    const double inter = w * h;
    const double uni = a.width() * a.height() + b.width() * b.height() - inter;
    return uni > 0 ? float(inter / uni) : 0.f;
}

} // namespace

namespace blazeface {

// 16 * 16 * 2 + 8 * 8 * 6 = 896 centres. The order is a contract: decode() pairs entry i with
// score i, and runWindow() joins the 512-entry output before the 384-entry one to match.
const std::vector<QPointF>& anchors()
{
    static const std::vector<QPointF> list = [] {
        std::vector<QPointF> a;
        a.reserve(896);
        const struct {
            int grid;
            int perCell;
        } layers[] = {{16, 2}, {8, 6}};
        for (const auto& layer : layers)
            for (int y = 0; y < layer.grid; ++y)
                for (int x = 0; x < layer.grid; ++x)
                    for (int k = 0; k < layer.perCell; ++k)
                        a.emplace_back((x + 0.5) / layer.grid, (y + 0.5) / layer.grid);
        return a;
    }();
    return list;
}

// `boxes` must hold 16 values per anchor, though only the first four are read. Anchors past the
// end of the table are ignored.
std::vector<Candidate> decode(const float* scores, const float* boxes, size_t anchorCount)
{
    const auto& anc = anchors();
    anchorCount = std::min(anchorCount, anc.size());
    std::vector<Candidate> out;
    for (size_t i = 0; i < anchorCount; ++i) {
        const float logit = std::clamp(scores[i], -100.f, 100.f);
        // Infinite logits have just become 100 or -100, so what this test still has to drop is
        // NaN.
        if (!std::isfinite(logit))
            continue;
        // The sigmoid maps logit 0 to exactly 0.5, which the test below keeps.
        const float score = 1.f / (1.f + std::exp(-logit));
        if (score < minScore)
            continue;
        const float* b = boxes + i * 16;
        const double cx = anc[i].x() + b[0] / inputSize;
        const double cy = anc[i].y() + b[1] / inputSize;
        const double w = b[2] / double(inputSize);
        const double h = b[3] / double(inputSize);
        // Written as a negated comparison so that a NaN size is rejected along with zero and
        // negative ones.
        if (!(w > 0 && h > 0) || !std::isfinite(cx) || !std::isfinite(cy))
            continue;
        out.push_back({QRectF(cx - w / 2, cy - h / 2, w, h), score});
    }
    return out;
}

// Groups form around their strongest box only: a candidate that overlaps just a weaker member
// starts a group of its own. Edges are averaged by score, so left edges 0.10 and 0.20 with scores
// 0.9 and 0.6 give (0.09 + 0.12) / 1.5 = 0.14. The merged box keeps the strongest score.
std::vector<Candidate> suppress(std::vector<Candidate> candidates)
{
    // Groups are emitted in this order, which is what makes the result strongest first. Equal
    // scores keep their input order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    std::vector<Candidate> out;
    std::vector<bool> taken(candidates.size(), false);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (taken[i])
            continue;
        const QRectF top = candidates[i].box;
        double sum = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (size_t j = i; j < candidates.size(); ++j) {
            // The leader joins without the overlap test. A box without area has an overlap of 0
            // even with itself, and the sum would then stay 0 and be divided by.
            if (taken[j] || (j != i && iou(top, candidates[j].box) <= suppressionIoU))
                continue;
            taken[j] = true;
            const double s = candidates[j].score;
            const QRectF& r = candidates[j].box;
            sum += s;
            x0 += s * r.left();
            y0 += s * r.top();
            x1 += s * r.right();
            y1 += s * r.bottom();
        }
        out.push_back({QRectF(QPointF(x0 / sum, y0 / sum), QPointF(x1 / sum, y1 / sum)), candidates[i].score});
    }
    return out;
}

} // namespace blazeface

QString defaultFaceModelPath()
{
    return findDataFile(QLatin1String(modelFileName), "PARDELLA_FACE_MODEL");
}

struct FaceDetector::Impl {
    std::string path;
};

FaceDetector::FaceDetector(const QString& modelPath) : impl_(new Impl)
{
    // A constructor that throws never reaches the destructor, so the guard frees impl_ until
    // everything has succeeded.
    std::unique_ptr<Impl> guard(impl_);
    const QFileInfo info(modelPath);
    if (modelPath.isEmpty() || !info.isFile() || !info.isReadable())
        throw missingModel();
    // The absolute path stays valid if the working directory changes, and it is the key under
    // which the pool files the networks.
    impl_->path = QFile::encodeName(info.absoluteFilePath()).toStdString();
    // The network goes back to the pool when the constructor ends, so a later detect() can use it
    // without loading again.
    BorrowedNet check(impl_->path); // a broken model fails here, before any work
    guard.release();
}

FaceDetector::~FaceDetector() { delete impl_; }

namespace {

// The pixels of `window` of `image` (RGB888 or canonical RGBA premultiplied), reduced by
// area averaging into `target` of the RGB888 `input` and laid on white. Works on the
// image's own bytes: no copy of the image or of the window is made.
void scaleOnWhite(const QImage& image, const QRect& window, QImage& input, const QRect& target)
{
    // Anything other than RGB888 is read as four bytes per pixel; detect() converts other formats
    // beforehand.
    const bool rgb = image.format() == QImage::Format_RGB888;
    // The row stride is passed because QImage pads rows to four bytes: five RGB888 pixels take 15
    // bytes in a row of 16.
    const cv::Mat whole(image.height(), image.width(), rgb ? CV_8UC3 : CV_8UC4, const_cast<uchar*>(image.constBits()),
                        size_t(image.bytesPerLine()));
    const cv::Mat part = whole(cv::Rect(window.x(), window.y(), window.width(), window.height()));
    cv::Mat small;
    try {
        // Area averaging suits shrinking; a window smaller than the input is enlarged with linear
        // interpolation instead.
        const bool reducing = target.width() <= window.width() && target.height() <= window.height();
        cv::resize(part, small, cv::Size(target.width(), target.height()), 0, 0,
                   reducing ? cv::INTER_AREA : cv::INTER_LINEAR);
    } catch (const cv::Exception&) {
        throw std::bad_alloc(); // never report "no face" for a window that was not searched
    }
    for (int y = 0; y < small.rows; ++y) {
        const uchar* p = small.ptr<uchar>(y);
        uchar* out = input.scanLine(target.y() + y) + 3 * target.x();
        for (int x = 0; x < small.cols; ++x) {
            if (rgb) {
                out[0] = p[0], out[1] = p[1], out[2] = p[2];
                p += 3;
            } else {
                const int white = 255 - p[3]; // premultiplied over white: c + (255 - a)
                // Colour 64 with alpha 128 becomes 64 + 127 = 191. The cap covers a colour byte
                // above its alpha, where 101 + 155 = 256 would wrap to 0.
                out[0] = uchar(std::min(255, p[0] + white));
                out[1] = uchar(std::min(255, p[1] + white));
                out[2] = uchar(std::min(255, p[2] + white));
                p += 4;
            }
            out += 3;
        }
    }
}

// Candidates of one window of the image (its pixels, origin top left), in image pixels.
std::vector<blazeface::Candidate> runWindow(cv::dnn::Net& net, const QImage& image, const QRect& window)
{
    using namespace blazeface;
    // Letterbox: scale the longer side to the input size, centre, pad with black (the
    // network's training padding); the window's own pixels on white.
    const double scale = double(inputSize) / std::max(window.width(), window.height());
    // A 1024x512 window has scale 0.25 and becomes 256x128 with oy = 64. The minimum of 1 keeps
    // very thin windows: 2000x3 would otherwise round to a height of 0.
    const int sw = std::max(1, int(std::lround(window.width() * scale)));
    const int sh = std::max(1, int(std::lround(window.height() * scale)));
    const int ox = (inputSize - sw) / 2;
    const int oy = (inputSize - sh) / 2;
    QImage input(inputSize, inputSize, QImage::Format_RGB888);
    if (input.isNull())
        throw std::bad_alloc();
    input.fill(Qt::black);
    scaleOnWhite(image, window, input, QRect(ox, oy, sw, sh));

    // Batch, height, width, channels: the interleaved RGB bytes can be written in reading order,
    // with 0 mapped to -1 and 255 to 1.
    int dims[] = {1, inputSize, inputSize, 3};
    cv::Mat blob(4, dims, CV_32F);
    float* dst = blob.ptr<float>();
    for (int y = 0; y < inputSize; ++y) {
        const uchar* row = input.constScanLine(y);
        for (int x = 0; x < inputSize * 3; ++x)
            *dst++ = row[x] / 127.5f - 1.f;
    }

    std::vector<cv::Mat> outs;
    try {
        net.setInput(blob);
        net.forward(outs, net.getUnconnectedOutLayersNames());
    } catch (const cv::Exception&) {
        throw DetectionError(QStringLiteral("人脸检测失败。"));
    }

    // Outputs by shape: scores [1, n, 1] and boxes [1, n, 16] for n = 512 and n = 384.
    const cv::Mat* scores[2] = {nullptr, nullptr};
    // These point into `outs`, which must stay unchanged until the values are copied below.
    const cv::Mat* boxes[2] = {nullptr, nullptr};
    for (const cv::Mat& m : outs) {
        if (m.dims != 3)
            continue;
        const int n = m.size[1];
        const int layer = n == 512 ? 0 : n == 384 ? 1 : -1;
        if (layer < 0)
            continue;
        if (m.size[2] == 1)
            scores[layer] = &m;
        else if (m.size[2] == 16)
            boxes[layer] = &m;
    }
    // A model that loads but has other output shapes passes the constructor and is rejected here,
    // on the first window.
    if (!scores[0] || !scores[1] || !boxes[0] || !boxes[1])
        throw DetectionError(QStringLiteral("人脸检测模型无法使用。"));
    std::vector<float> allScores;
    std::vector<float> allBoxes;
    for (int l = 0; l < 2; ++l) {
        // The pointer ranges below need contiguous memory, hence the clone of a matrix with gaps.
        const cv::Mat sc = scores[l]->isContinuous() ? *scores[l] : scores[l]->clone();
        const cv::Mat bx = boxes[l]->isContinuous() ? *boxes[l] : boxes[l]->clone();
        allScores.insert(allScores.end(), sc.ptr<float>(), sc.ptr<float>() + sc.total());
        allBoxes.insert(allBoxes.end(), bx.ptr<float>(), bx.ptr<float>() + bx.total());
    }

    std::vector<Candidate> out;
    for (Candidate c : decode(allScores.data(), allBoxes.data(), allScores.size())) {
        // Input fractions -> window pixels -> image pixels.
        const double l = window.x() + (c.box.left() * inputSize - ox) / scale;
        // Removing the margin before dividing undoes the letterbox. For the 1024x512 window, 0.5
        // gives (128 - 64) / 0.25 = 256, half its height.
        const double t = window.y() + (c.box.top() * inputSize - oy) / scale;
        const double r = window.x() + (c.box.right() * inputSize - ox) / scale;
        const double b = window.y() + (c.box.bottom() * inputSize - oy) / scale;
        c.box = QRectF(QPointF(l, t), QPointF(r, b));
        out.push_back(c);
    }
    return out;
}

} // namespace

// Tiling needs a longer side above 1600 and a shorter side of at least 1024, so a 4000x1000 image
// is searched only as a whole.
std::vector<QRect> blazeface::windows(QSize size)
{
    std::vector<QRect> out{QRect(QPoint(0, 0), size)};
    const int longer = std::max(size.width(), size.height());
    const int shorter = std::min(size.width(), size.height());
    if (longer <= tilingFrom || shorter < 2 * minTile)
        return out;
    // Overlapping square tiles (a quarter of their side), as small as the tile budget allows.
    auto starts = [](int length, int tile) {
        std::vector<int> s;
        const int step = tile * 3 / 4;
        for (int p = 0;; p += step) {
            // The last tile is pulled back to end at the edge, so it overlaps its neighbour by
            // more: length 3000 with tile 1500 starts at 0, 1125 and 1500.
            if (p + tile >= length) {
                s.push_back(std::max(0, length - tile));
                break;
            }
            s.push_back(p);
        }
        return s;
    };
    // The side grows by a tenth until the tiles fit the budget. A 4000x3000 image fits at once:
    // side 1500 gives 4 columns and 3 rows, 12 tiles besides the whole image.
    for (int grow = std::max(minTile, shorter / 2);; grow = grow * 11 / 10) {
        const int tile = std::min(grow, shorter);
        const auto xs = starts(size.width(), tile);
        const auto ys = starts(size.height(), tile);
        if (xs.size() * ys.size() > size_t(maxTiles)) {
            if (tile == shorter)
                break; // a very long strip: the whole image only
            continue;
        }
        for (int y : ys)
            for (int x : xs)
                out.emplace_back(x, y, std::min(tile, size.width()), std::min(tile, size.height()));
        break;
    }
    return out;
}

std::vector<DetectedFace> FaceDetector::detect(const QImage& image) const
{
    std::vector<DetectedFace> out;
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return out;
    using namespace blazeface;

    // The whole image finds large faces; on big images, tiles find the small ones too. Each
    // window is reduced straight from the image's bytes (transparency laid on white there).
    const bool direct = image.format() == QImage::Format_RGB888 ||
                        image.format() == QImage::Format_RGBA8888_Premultiplied;
    const QImage rgb = direct ? image : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (rgb.isNull())
        throw std::bad_alloc();
    // One network serves all windows of this call, while a concurrent call borrows another.
    BorrowedNet borrowed(impl_->path);
    std::vector<Candidate> candidates;
    for (const QRect& window : windows(rgb.size())) {
        auto found = runWindow(*borrowed, rgb, window);
        candidates.insert(candidates.end(), found.begin(), found.end());
    }

    const double W = image.width();
    const double H = image.height();
    for (const Candidate& c : suppress(std::move(candidates))) {
        const QRectF& px = c.box;
        // The y of a box in recognition space is its lower edge: pixels 100 to 300 of a height of
        // 1000 give y = 0.7 and height 0.2. Boxes are not clamped, so one at the border can reach
        // outside 0 to 1.
        out.push_back({QRectF(px.left() / W, 1.0 - px.bottom() / H, px.width() / W, px.height() / H), c.score});
    }
    return out;
}

} // namespace pardella
