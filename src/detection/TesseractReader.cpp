#include "TesseractReader.h"

#include "DetectionTypes.h"
#include "NeuralTextModels.h"

#include <QDir>
#include <QFileInfo>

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

namespace pardella::tess {

namespace {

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
        // Kept for the life of the process: engines may still be starting on a background
        // thread when the program ends.
        static EnginePool* pool = new EnginePool;
        return *pool;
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
            throw DetectionError(missingDataMessage(languages.second.split(QLatin1Char('+'))));
        }
        return api;
    }

    // Engines of these languages waiting for work.
    int idle(const Key& languages)
    {
        std::lock_guard lock(mutex_);
        auto it = idle_.find(languages);
        return it == idle_.end() ? 0 : int(it->second.size());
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

} // namespace

QString dataDir()
{
    const QByteArray env = qgetenv("TESSDATA_PREFIX");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

int maxEngines()
{
    return std::clamp(neural::availableCores() / 2, 3, 6);
}

void prepare(const QStringList& languageSets)
{
    for (const QString& languages : languageSets) {
        const EnginePool::Key key{dataDir(), languages};
        if (EnginePool::instance().idle(key) > 0)
            continue;
        EnginePool::instance().release(key, EnginePool::instance().acquire(key));
    }
}


QStringList missingLanguages(const QStringList& codes)
{
    QStringList missing;
    const QDir dir(dataDir());
    for (const QString& code : codes)
        if (!QFileInfo(dir.filePath(code + QStringLiteral(".traineddata"))).isReadable())
            missing << code;
    return missing;
}

QString debianPackage(const QString& code)
{
    return QStringLiteral("tesseract-ocr-") + QString(code).replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString missingDataMessage(const QStringList& missing)
{
    QStringList packages;
    for (const QString& code : missing)
        packages << debianPackage(code);
    return QStringLiteral("无法启动离线文字识别：缺少文字识别数据 %1（%2）。请安装 Debian 软件包 %3，或运行安装脚本 scripts/install-deps。")
        .arg(missing.join(QStringLiteral("、")), dataDir(), packages.join(QLatin1Char(' ')));
}

namespace {

std::vector<Symbol> readOne(Api& api, const QImage& gray)
{
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, static_cast<int>(gray.bytesPerLine()));
    if (api.Recognize(nullptr) != 0)
        throw DetectionError(QStringLiteral("文字识别失败。"));
    std::vector<Symbol> out;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return out;
    it->Begin();
    do {
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        if (!text)
            continue;
        Symbol s;
        s.text = QString::fromUtf8(text.get()).trimmed();
        if (s.text.isEmpty())
            continue;
        int l = 0, t = 0, r = 0, b = 0;
        if (it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b))
            s.box = QRectF(l, t, r - l, b - t);
        s.confidence = it->Confidence(tesseract::RIL_SYMBOL);
        out.push_back(std::move(s));
    } while (it->Next(tesseract::RIL_SYMBOL));
    return out;
}

} // namespace

std::vector<std::vector<Symbol>> readLines(const std::vector<QImage>& lines, const QString& languages)
{
    std::vector<std::vector<Symbol>> results(lines.size());
    if (lines.empty())
        return results;
    const EnginePool::Key key{dataDir(), languages};
    std::atomic<size_t> next{0};
    std::mutex errorMutex;
    std::exception_ptr error;
    auto worker = [&] {
        keepOpenMpSerial();
        try {
            if (next.load() >= lines.size())
                return;
            auto& pool = EnginePool::instance();
            auto api = pool.acquire(key);
            struct Return {
                EnginePool& pool;
                const EnginePool::Key& key;
                std::unique_ptr<Api>& api;
                ~Return() { pool.release(key, std::move(api)); }
            } giveBack{pool, key, api};
            for (size_t k = next++; k < lines.size(); k = next++)
                results[k] = readOne(*api, lines[k]);
        } catch (...) {
            std::lock_guard lock(errorMutex);
            if (!error)
                error = std::current_exception();
            next = lines.size();
        }
    };
    // Starting an engine costs as much as reading several lines: more engines start only for
    // many lines.
    const int ready = std::max(1, EnginePool::instance().idle(key));
    const int workers = std::min<int>(lines.size() >= 8 ? maxEngines() : ready, static_cast<int>(lines.size()));
    std::vector<std::thread> threads;
    for (int i = 1; i < workers; ++i) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // fewer workers share the lines
        }
    }
    worker();
    for (auto& t : threads)
        t.join();
    if (error)
        std::rethrow_exception(error);
    return results;
}

} // namespace pardella::tess
