#include "OcrEngine.h"

#include <QTextBoundaryFinder>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace pardella::ocr {

namespace {

QString missingDataMessage(QString languages)
{
    return QStringLiteral("无法启动离线文字识别：缺少文字识别数据（%1）。")
        .arg(languages.replace(QLatin1Char('+'), QStringLiteral("、")));
}

using Api = tesseract::TessBaseAPI;

// The engine's diagnostics ("Estimating resolution as ...") go to a process-wide setting.
// It is written once, before any engine starts, and never again: engines read it while they
// run on other threads.
void silenceEngineMessages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static Api* holder = new Api; // kept for the life of the process
        holder->SetVariable("debug_file", "/dev/null");
    });
}

// Engines are expensive to start (150 to 250 ms) and not safe for concurrent use: each is
// lent to one worker at a time and kept alive afterwards.
class EnginePool {
public:
    static EnginePool& instance()
    {
        static EnginePool pool;
        return pool;
    }

    // Engines are kept per data folder and language string.
    using Key = std::pair<QString, QString>;

    std::unique_ptr<Api> acquire(const Key& languages)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            auto& free = idle_[languages];
            if (!free.empty()) {
                auto api = std::move(free.back());
                free.pop_back();
                return api;
            }
            if (total_ < maxEngines()) {
                ++total_;
                break;
            }
            // Make room by dropping an idle engine of other languages.
            bool dropped = false;
            for (auto& [key, engines] : idle_) {
                if (key != languages && !engines.empty()) {
                    engines.pop_back();
                    dropped = true;
                    break;
                }
            }
            if (dropped)
                break;
            available_.wait(lock);
        }
        lock.unlock();
        silenceEngineMessages();
        auto api = std::make_unique<Api>();
        const QByteArray dir = languages.first.toLocal8Bit();
        const QByteArray langs = languages.second.toLatin1();
        if (api->Init(dir.constData(), langs.constData(), tesseract::OEM_LSTM_ONLY) != 0) {
            api.reset();
            std::lock_guard relock(mutex_);
            --total_;
            available_.notify_one();
            throw DetectionError(missingDataMessage(languages.second));
        }
        return api;
    }

    void release(const Key& languages, std::unique_ptr<Api> api)
    {
        std::lock_guard lock(mutex_);
        api->Clear();
        idle_[languages].push_back(std::move(api));
        available_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable available_;
    std::map<Key, std::vector<std::unique_ptr<Api>>> idle_;
    int total_ = 0;
};

// The engine parallelises its networks with OpenMP; with several engines running side by
// side those extra threads only compete (and spin) for the same cores: measured on a chat
// screenshot, six times the processor time for a slower result. Each worker runs its engine
// on its own thread only. The OpenMP runtime is loaded with the engine library, so it is
// looked up at run time rather than linked.
void keepOpenMpSerial()
{
    using SetInt = void (*)(int);
    static const auto setMaxActiveLevels = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    static const auto setNumThreads = reinterpret_cast<SetInt>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (setMaxActiveLevels)
        setMaxActiveLevels(0);
    if (setNumThreads)
        setNumThreads(1);
}

QRectF pixelBox(const tesseract::ResultIterator& it, tesseract::PageIteratorLevel level, const Crop& crop)
{
    int l = 0, t = 0, r = 0, b = 0;
    if (!it.BoundingBox(level, &l, &t, &r, &b))
        return {};
    return QRectF(crop.origin.x() + l / crop.scale, crop.origin.y() + t / crop.scale, (r - l) / crop.scale,
                  (b - t) / crop.scale);
}

int medianLevel(const QImage& gray)
{
    long hist[256] = {};
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            ++hist[row[x]];
    }
    const long half = long(gray.width()) * gray.height() / 2;
    long sum = 0;
    for (int v = 0; v < 256; ++v)
        if ((sum += hist[v]) > half)
            return v;
    return 255;
}

// Grows a word box (crop pixels, exclusive right and bottom) over ink that touches it: the
// engine's boxes of CJK words can start or end a stroke short of the glyphs. Each side grows
// at most `reach` pixels and never past `minLeft` / `maxRight`; blank gaps of up to two
// pixels are crossed.
QRect growOverInk(const QImage& gray, int background, QRect box, int minLeft, int maxRight)
{
    auto ink = [&](int x, int y) { return std::abs(int(gray.constScanLine(y)[x]) - background) > 60; };
    auto columnHasInk = [&](int x, int top, int bottom) {
        for (int y = std::max(0, top); y < std::min(gray.height(), bottom); ++y)
            if (ink(x, y))
                return true;
        return false;
    };
    auto rowHasInk = [&](int y, int left, int right) {
        for (int x = std::max(0, left); x < std::min(gray.width(), right); ++x)
            if (ink(x, y))
                return true;
        return false;
    };
    const int reachX = std::max(2, int(0.6 * box.height()));
    const int reachY = std::max(2, int(0.3 * box.height()));
    int l = box.left(), r = box.left() + box.width(), t = box.top(), b = box.top() + box.height();
    for (int x = l - 1, blank = 0; x >= std::max(0, std::max(minLeft, l - reachX)) && blank <= 2; --x) {
        if (columnHasInk(x, t, b)) {
            l = x;
            blank = 0;
        } else {
            ++blank;
        }
    }
    for (int x = r, blank = 0; x < std::min(gray.width(), std::min(maxRight, r + reachX)) && blank <= 2; ++x) {
        if (columnHasInk(x, t, b)) {
            r = x + 1;
            blank = 0;
        } else {
            ++blank;
        }
    }
    for (int y = t - 1, blank = 0; y >= std::max(0, t - reachY) && blank <= 2; --y) {
        if (rowHasInk(y, l, r)) {
            t = y;
            blank = 0;
        } else {
            ++blank;
        }
    }
    for (int y = b, blank = 0; y < std::min(gray.height(), b + reachY) && blank <= 2; ++y) {
        if (rowHasInk(y, l, r)) {
            b = y + 1;
            blank = 0;
        } else {
            ++blank;
        }
    }
    return QRect(l, t, r - l, b - t);
}

std::vector<Line> runCrop(Api& api, const Crop& crop)
{
    api.SetPageSegMode(static_cast<tesseract::PageSegMode>(crop.pageSegMode));
    api.SetImage(crop.gray.constBits(), crop.gray.width(), crop.gray.height(), 1,
                 static_cast<int>(crop.gray.bytesPerLine()));
    if (api.Recognize(nullptr) != 0)
        throw DetectionError(QStringLiteral("文字识别失败。"));
    std::vector<Line> lines;
    std::vector<std::vector<QRect>> wordBoxes; // crop pixels, per line
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return lines;
    it->Begin();
    bool newLine = true;
    bool newWord = true;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
            newLine = true;
        if (it->IsAtBeginningOf(tesseract::RIL_WORD))
            newWord = true;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!text)
            continue;
        if (newLine) {
            lines.emplace_back();
            wordBoxes.emplace_back();
            newLine = false;
            newWord = true;
        }
        if (newWord) {
            Word w;
            int l = 0, t = 0, r = 0, b = 0;
            if (!it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b))
                l = t = r = b = 0;
            wordBoxes.back().emplace_back(l, t, r - l, b - t);
            w.blanksBefore = it->BlanksBeforeWord();
            lines.back().words.push_back(std::move(w));
            newWord = false;
        }
        lines.back().words.back().symbols.push_back(
            {QString::fromUtf8(text.get()), pixelBox(*it, tesseract::RIL_SYMBOL, crop)});
    } while (it->Next(tesseract::RIL_SYMBOL));

    const int background = medianLevel(crop.gray);
    for (size_t i = 0; i < lines.size(); ++i) {
        auto& words = lines[i].words;
        const auto& raw = wordBoxes[i];
        for (size_t k = 0; k < words.size(); ++k) {
            QRect box = raw[k];
            if (box.isEmpty()) {
                words[k].box = QRectF();
                continue;
            }
            const int minLeft = k > 0 && !raw[k - 1].isEmpty() ? raw[k - 1].left() + raw[k - 1].width() : 0;
            const int maxRight = k + 1 < words.size() && !raw[k + 1].isEmpty() ? raw[k + 1].left() : crop.gray.width();
            box = growOverInk(crop.gray, background, box, minLeft, maxRight);
            // The anti-aliased edge of the glyphs lies up to about a pixel outside the ink
            // the engine thresholded.
            const QRectF mapped(crop.origin.x() + box.left() / crop.scale, crop.origin.y() + box.top() / crop.scale,
                                box.width() / crop.scale, box.height() / crop.scale);
            const double margin = std::max(2.0, 0.06 * mapped.height());
            words[k].box = mapped.adjusted(-margin, -margin, margin, margin);
        }
    }
    return lines;
}

bool isBlank(const QString& s)
{
    for (QChar c : s)
        if (!c.isSpace() && c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            return false;
    return true;
}

char32_t firstScalar(const QString& s)
{
    return s.isEmpty() ? 0 : s.toUcs4().front();
}

char32_t lastScalar(const QString& s)
{
    return s.isEmpty() ? 0 : s.toUcs4().back();
}

// Pixel box (top-left origin) to recognition space.
QRectF toRecognitionSpace(const QRectF& r, QSizeF size)
{
    const double left = std::clamp(r.left(), 0.0, size.width());
    const double right = std::clamp(r.right(), 0.0, size.width());
    const double top = std::clamp(r.top(), 0.0, size.height());
    const double bottom = std::clamp(r.bottom(), 0.0, size.height());
    return QRectF(left / size.width(), 1.0 - bottom / size.height(), (right - left) / size.width(),
                  (bottom - top) / size.height());
}

} // namespace

QString tessdataDir()
{
    const QByteArray env = qgetenv("TESSDATA_PREFIX");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

bool isWideScalar(char32_t c)
{
    return c >= 0x2E80;
}

int maxEngines()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::clamp(cores / 2, 1u, 4u));
}

std::optional<RecognizedLine> composeLine(const Line& line, QSizeF imageSize)
{
    if (imageSize.isEmpty())
        return std::nullopt;
    QString text;
    std::vector<QRectF> unitBoxes; // one per UTF-16 unit of `text`, pixels
    std::vector<std::pair<int, int>> wordUnits;
    std::vector<QRectF> wordBoxes;
    size_t lastCellStart = 0;
    // Every box of the line spans the line's full height: the engine's word boxes of CJK text
    // sometimes stop short of a glyph's lowest or highest stroke.
    auto visibleText = [](const Word& word) {
        QString t;
        for (const Symbol& s : word.symbols)
            t += s.text;
        return isBlank(t) || word.box.isEmpty() ? QString() : t;
    };
    double top = 0, bottom = 0;
    bool any = false;
    for (const Word& word : line.words) {
        if (visibleText(word).isEmpty())
            continue;
        top = any ? std::min(top, word.box.top()) : word.box.top();
        bottom = any ? std::max(bottom, word.box.bottom()) : word.box.bottom();
        any = true;
    }
    for (const Word& word : line.words) {
        const QString wordText = visibleText(word);
        if (wordText.isEmpty())
            continue;
        const QRectF wb(word.box.left(), top, word.box.width(), bottom - top);
        double edge = wb.left();
        if (!text.isEmpty()) {
            const bool wideJoin = isWideScalar(lastScalar(text)) && isWideScalar(firstScalar(wordText.trimmed()));
            const bool spaced = word.blanksBefore > 0 && !wideJoin;
            const double gapLeft = wordBoxes.back().right();
            // Neighbouring characters share the gap between two words, so that no ink between
            // them is left outside both: the engine's CJK word boxes can stop short of the
            // glyphs or start a stroke late. Words joined without a space split the gap, the
            // following word taking two thirds of it; around an inserted space the following
            // word takes two thirds of the gap (at most 0.6 of the line height) and the
            // previous one a third (at most 0.3), the space what remains in the middle.
            const double gap = std::max(0.0, wb.left() - gapLeft);
            const double lineHeight = bottom - top;
            const double toPrevious = spaced ? std::min(gap / 3.0, 0.3 * lineHeight) : gap / 3.0;
            const double toNext = spaced ? std::min(gap * 2.0 / 3.0, 0.6 * lineHeight) : gap - toPrevious;
            if (gap > 0) {
                for (size_t u = lastCellStart; u < unitBoxes.size(); ++u)
                    unitBoxes[u].setRight(gapLeft + toPrevious);
                edge = wb.left() - toNext;
            }
            if (spaced) {
                const double left = std::min(gapLeft + toPrevious, edge);
                text += QLatin1Char(' ');
                unitBoxes.emplace_back(left, top, std::max(0.0, edge - left), lineHeight);
            }
        }
        // Split the word box at the midpoints between consecutive symbols.
        std::vector<const Symbol*> visible;
        for (const Symbol& s : word.symbols)
            if (!isBlank(s.text))
                visible.push_back(&s);
        const int start = static_cast<int>(text.size());
        for (size_t i = 0; i < visible.size(); ++i) {
            double next = wb.right();
            if (i + 1 < visible.size()) {
                const QRectF& a = visible[i]->box;
                const QRectF& b = visible[i + 1]->box;
                next = (a.isEmpty() || b.isEmpty()) ? wb.left() + wb.width() * double(i + 1) / visible.size()
                                                    : (a.right() + b.left()) / 2.0;
                next = std::clamp(next, edge, wb.right());
            }
            const QRectF cell(edge, wb.top(), next - edge, wb.height());
            const QString symbolText = visible[i]->text.trimmed();
            lastCellStart = unitBoxes.size();
            text += symbolText;
            for (int u = 0; u < symbolText.size(); ++u)
                unitBoxes.push_back(cell);
            edge = next;
        }
        wordUnits.emplace_back(start, static_cast<int>(text.size()));
        wordBoxes.push_back(wb);
    }
    if (text.isEmpty())
        return std::nullopt;

    // Characters are extended grapheme clusters; each is normalised to NFC on its own so that
    // boxes stay attached to the characters they belong to.
    RecognizedLine out;
    QString composed;
    std::vector<int> charOfUnit(text.size() + 1, 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int prev = 0;
    int chars = 0;
    for (int pos = finder.toNextBoundary(); pos != -1; pos = finder.toNextBoundary()) {
        QRectF box;
        for (int u = prev; u < pos; ++u) {
            charOfUnit[u] = chars;
            box = box.isNull() ? unitBoxes[u] : box.united(unitBoxes[u]);
        }
        composed += text.mid(prev, pos - prev).normalized(QString::NormalizationForm_C);
        out.characterBoxes.push_back(toRecognitionSpace(box, imageSize));
        ++chars;
        prev = pos;
    }
    charOfUnit[text.size()] = chars;
    out.text = composed;

    QRectF lineBox;
    for (size_t i = 0; i < wordBoxes.size(); ++i) {
        lineBox = lineBox.isNull() ? wordBoxes[i] : lineBox.united(wordBoxes[i]);
        out.words.push_back({charOfUnit[wordUnits[i].first], charOfUnit[wordUnits[i].second],
                             toRecognitionSpace(wordBoxes[i], imageSize)});
    }
    out.boundingBox = toRecognitionSpace(lineBox, imageSize);
    return out;
}

std::vector<Line> recognizeCrops(std::vector<Crop> crops, const QString& tesseractLanguages)
{
    const EnginePool::Key languages{tessdataDir(), tesseractLanguages};
    std::vector<std::vector<Line>> results(crops.size());
    // Largest crops first so that the work spreads evenly over the engines.
    std::vector<size_t> queue(crops.size());
    for (size_t i = 0; i < queue.size(); ++i)
        queue[i] = i;
    std::stable_sort(queue.begin(), queue.end(), [&](size_t a, size_t b) {
        return qint64(crops[a].gray.width()) * crops[a].gray.height()
               > qint64(crops[b].gray.width()) * crops[b].gray.height();
    });
    std::atomic<size_t> next{0};
    std::mutex errorMutex;
    std::exception_ptr error;

    auto worker = [&] {
        keepOpenMpSerial();
        try {
            if (next.load() >= queue.size())
                return;
            auto& pool = EnginePool::instance();
            auto api = pool.acquire(languages);
            struct Return {
                EnginePool& pool;
                const EnginePool::Key& languages;
                std::unique_ptr<Api>& api;
                ~Return() { pool.release(languages, std::move(api)); }
            } giveBack{pool, languages, api};
            for (size_t k = next++; k < queue.size(); k = next++)
                results[queue[k]] = runCrop(*api, crops[queue[k]]);
        } catch (...) {
            std::lock_guard lock(errorMutex);
            if (!error)
                error = std::current_exception();
            next = queue.size();
        }
    };

    const int workers = std::min<int>(maxEngines(), static_cast<int>(crops.size()));
    std::vector<std::thread> threads;
    for (int i = 1; i < workers; ++i) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // fewer workers share the crops
        }
    }
    worker();
    for (auto& t : threads)
        t.join();
    if (error)
        std::rethrow_exception(error);

    std::vector<size_t> byOrder(crops.size());
    for (size_t i = 0; i < byOrder.size(); ++i)
        byOrder[i] = i;
    std::stable_sort(byOrder.begin(), byOrder.end(),
                     [&](size_t a, size_t b) { return crops[a].order < crops[b].order; });
    std::vector<Line> lines;
    for (size_t i : byOrder)
        for (auto& l : results[i])
            lines.push_back(std::move(l));
    return lines;
}

} // namespace pardella::ocr
