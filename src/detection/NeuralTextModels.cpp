#include "NeuralTextModels.h"

#include "DetectionTypes.h"
#include "BackgroundStart.h"
#include "ModelLocation.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <onnxruntime_cxx_api.h>

#include <dlfcn.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace pardella::neural {

namespace {

const char* const installHint = "请运行安装脚本 scripts/install-deps 重新安装。";

QString hint() { return QString::fromUtf8(installHint); }

DetectionError startFailure(const QString& what)
{
    return DetectionError(QStringLiteral("无法启动离线文字识别：%1。%2").arg(what, hint()));
}

std::mutex runtimeMutex;
const OrtApi* runtimeApi = nullptr;

// The runtime carries a usage-statistics client that keeps a device identifier and an event
// store in the user's cache folder, to be sent to its maker. Nothing of this program leaves
// the machine or stays behind: the variable that keeps the client from starting is set while
// the process is still single-threaded, long before the runtime is loaded.
[[maybe_unused]] const bool usageStatisticsOff = ::setenv("ORT_DISABLE_TELEMETRY", "1", 1) == 0;

// The process-wide runtime environment: one pool of worker threads shared by every session
// (so that passes running at once do not multiply the threads) and one memory arena.
Ort::Env& environment()
{
    static Ort::Env* env = [] {
        Ort::ThreadingOptions threads;
        threads.SetGlobalIntraOpNumThreads(inferenceThreads());
        threads.SetGlobalInterOpNumThreads(1);
        threads.SetGlobalSpinControl(0);
        // Kept for the life of the process: sessions may still be in use while static objects
        // are destroyed at exit.
        auto* env = new Ort::Env(threads, ORT_LOGGING_LEVEL_ERROR, "pardella");
        env->DisableTelemetryEvents();
        // One memory arena for all three networks, grown by what a run asks for rather than
        // by doubling, and capped: a run that would need more fails the pass with its error
        // (one window needs about 300 MB; passes running at once share the arena). What a run
        // no longer needs is given back after it.
        constexpr size_t arenaCap = size_t(1) << 30;
        const Ort::ArenaCfg arena(arenaCap, 1, -1, -1);
        env->CreateAndRegisterAllocator(Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault), arena);
        return env;
    }();
    return *env;
}

QString modelPath(const QString& folder, const char* name)
{
    const QString file = QString::fromLatin1(name);
    return folder.isEmpty() ? findDataFile(file) : folder + QLatin1Char('/') + file;
}

} // namespace

int availableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

int inferenceThreads()
{
    const int cores = availableCores();
    // Three quarters of the cores: the barcode and face detectors run beside the text, and
    // more threads per inference were measured slower than two inferences side by side.
    return std::clamp(cores * 3 / 4, 1, 8);
}

const OrtApi* openRuntime(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw startFailure(QStringLiteral("找不到推理运行库 %1（应在 %2）").arg(info.fileName(), info.absolutePath()));
    void* handle = dlopen(QFile::encodeName(info.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw startFailure(QStringLiteral("推理运行库 %1 无法加载（%2）")
                               .arg(info.absoluteFilePath(), QString::fromLocal8Bit(why ? why : "")));
    }
    // The runtime's own exit-time cleanup must wait for starts still using it.
    waitForBackgroundStartsAtExit();
    using GetApiBase = const OrtApiBase* (*)();
    const auto getApiBase = reinterpret_cast<GetApiBase>(dlsym(handle, "OrtGetApiBase"));
    const OrtApiBase* base = getApiBase ? getApiBase() : nullptr;
    const OrtApi* api = base ? base->GetApi(ORT_API_VERSION) : nullptr;
    if (!api) {
        dlclose(handle);
        throw startFailure(QStringLiteral("推理运行库 %1 不是所需的版本").arg(info.absoluteFilePath()));
    }
    return api; // the library stays loaded for the life of the process
}

void loadRuntime(const QString& path)
{
    std::lock_guard lock(runtimeMutex);
    if (runtimeApi)
        return;
    const OrtApi* api = openRuntime(path);
    Ort::InitApi(api);
    runtimeApi = api;
}

struct TextModels::Impl {
    struct Net {
        Ort::Session session{nullptr};
        std::string input;
        std::string output;
    };
    Net detector, classifier, recognizer;
    std::vector<QString> classes;
    QSet<char32_t> readable;
    Ort::MemoryInfo memory{nullptr};
    Ort::RunOptions runOptions{nullptr};

    std::vector<Ort::Value> run(Net& net, const std::vector<float>& input, const std::vector<int64_t>& shape) const
    {
        // The runtime only reads the input.
        Ort::Value value = Ort::Value::CreateTensor<float>(memory, const_cast<float*>(input.data()), input.size(),
                                                           shape.data(), shape.size());
        const char* in = net.input.c_str();
        const char* out = net.output.c_str();
        return net.session.Run(runOptions, &in, &value, 1, &out, 1);
    }
};

TextModels::TextModels(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextModels::~TextModels() = default;

const std::vector<QString>& TextModels::classes() const { return impl_->classes; }
bool TextModels::canRead(char32_t c) const { return impl_->readable.contains(c); }

namespace {

// Runtime failures while inferring are failures of the pass, never "no text".
[[noreturn]] void inferenceFailed(const Ort::Exception& e)
{
    if (e.GetOrtErrorCode() == ORT_FAIL && std::string_view(e.what()).find("bad_alloc") != std::string_view::npos)
        throw std::bad_alloc();
    throw DetectionError(QStringLiteral("文字识别失败：%1").arg(QString::fromUtf8(e.what())));
}

} // namespace

std::vector<float> TextModels::detect(const std::vector<float>& input, int height, int width) const
{
    try {
        auto out = impl_->run(impl_->detector, input, {1, 3, height, width});
        const float* p = out.front().GetTensorData<float>();
        const size_t n = out.front().GetTensorTypeAndShapeInfo().GetElementCount();
        if (n != size_t(height) * size_t(width))
            throw DetectionError(QStringLiteral("文字识别失败：文字检测模型的输出不符。"));
        return std::vector<float>(p, p + n);
    } catch (const Ort::Exception& e) {
        inferenceFailed(e);
    }
}

std::vector<float> TextModels::turnedProbability(const std::vector<float>& input, int n) const
{
    try {
        auto out = impl_->run(impl_->classifier, input, {n, 3, lineHeight, classifierWidth});
        const float* p = out.front().GetTensorData<float>();
        const auto shape = out.front().GetTensorTypeAndShapeInfo().GetShape();
        if (shape.size() != 2 || shape[0] != n || shape[1] != 2)
            throw DetectionError(QStringLiteral("文字识别失败：方向分类模型的输出不符。"));
        std::vector<float> turned(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            turned[size_t(i)] = p[2 * i + 1];
        return turned;
    } catch (const Ort::Exception& e) {
        inferenceFailed(e);
    }
}

std::vector<TextModels::Step> TextModels::recognize(const std::vector<float>& input, int n, int width, int* steps) const
{
    try {
        auto out = impl_->run(impl_->recognizer, input, {n, 3, lineHeight, width});
        const auto shape = out.front().GetTensorTypeAndShapeInfo().GetShape();
        const size_t classes = impl_->classes.size();
        if (shape.size() != 3 || shape[0] != n || shape[2] != int64_t(classes))
            throw DetectionError(QStringLiteral("文字识别失败：文字识别模型的输出与字符表不符。"));
        *steps = int(shape[1]);
        const float* p = out.front().GetTensorData<float>();
        std::vector<Step> best(size_t(n) * size_t(*steps));
        for (size_t i = 0; i < best.size(); ++i, p += classes) {
            const float* top = std::max_element(p, p + classes);
            best[i] = {int(top - p), *top, p[classes - 1]};
        }
        return best;
    } catch (const Ort::Exception& e) {
        inferenceFailed(e);
    }
}

std::shared_ptr<const TextModels> loadTextModels(const QString& folder)
{
    const QString detector = modelPath(folder, detectorFile);
    const QString classifier = modelPath(folder, classifierFile);
    const QString recognizer = modelPath(folder, recognizerFile);
    const QString characters = modelPath(folder, charactersFile);
    for (const QString& path : {detector, classifier, recognizer, characters}) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable())
            throw startFailure(QStringLiteral("缺少文字识别模型 %1（应在 %2）").arg(info.fileName(), info.absolutePath()));
    }
    loadRuntime(findBundledFile(BundledFile::library, QString::fromLatin1(runtimeFile)));

    auto impl = std::make_unique<TextModels::Impl>();
    QFile keys(characters);
    if (!keys.open(QIODevice::ReadOnly))
        throw startFailure(QStringLiteral("文字识别字符表 %1 无法读取").arg(characters));
    impl->classes.push_back(QString());
    for (const QByteArray& line : keys.readAll().split('\n')) {
        QString c = QString::fromUtf8(line);
        if (c.endsWith(QLatin1Char('\r')))
            c.chop(1);
        if (c.isEmpty())
            continue;
        impl->classes.push_back(c);
        for (char32_t s : c.toUcs4())
            impl->readable.insert(s);
    }
    impl->classes.push_back(QStringLiteral(" "));
    impl->readable.insert(U' ');

    try {
        Ort::Env& env = environment();
        Ort::SessionOptions options;
        options.DisablePerSessionThreads();
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        // Input shapes change with every image: the arena would otherwise keep the largest
        // block each shape ever needed. Freed blocks are given back after every run.
        options.DisableMemPattern();
        options.AddConfigEntry("session.use_env_allocators", "1");
        impl->runOptions = Ort::RunOptions();
        impl->runOptions.AddConfigEntry("memory.enable_memory_arena_shrinkage", "cpu:0");
        impl->memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        auto open = [&](TextModels::Impl::Net& net, const QString& path) {
            try {
                net.session = Ort::Session(env, QFile::encodeName(path).constData(), options);
            } catch (const Ort::Exception& e) {
                throw startFailure(QStringLiteral("文字识别模型 %1 无法加载（%2）").arg(path, QString::fromUtf8(e.what())));
            }
            Ort::AllocatorWithDefaultOptions allocator;
            net.input = net.session.GetInputNameAllocated(0, allocator).get();
            net.output = net.session.GetOutputNameAllocated(0, allocator).get();
        };
        open(impl->detector, detector);
        open(impl->classifier, classifier);
        open(impl->recognizer, recognizer);
        const auto shape = impl->recognizer.session.GetOutputTypeInfo(0).GetTensorTypeAndShapeInfo().GetShape();
        if (shape.empty() || (shape.back() > 0 && shape.back() != int64_t(impl->classes.size())))
            throw startFailure(QStringLiteral("文字识别字符表 %1 与识别模型不符").arg(characters));
    } catch (const Ort::Exception& e) {
        throw startFailure(QStringLiteral("推理运行库无法使用（%1）").arg(QString::fromUtf8(e.what())));
    }

    std::shared_ptr<const TextModels> models(new TextModels(std::move(impl)));
    // The first run of each network prepares its kernels; do it here, off any pass.
    models->detect(std::vector<float>(3 * 64 * 64, 0.f), 64, 64);
    models->turnedProbability(std::vector<float>(3 * lineHeight * classifierWidth, 0.f), 1);
    int steps = 0;
    models->recognize(std::vector<float>(3 * lineHeight * 320, 0.f), 1, 320, &steps);
    return models;
}

namespace {

struct Slots {
    std::mutex mutex;
    std::map<QString, std::shared_future<std::shared_ptr<const TextModels>>> loading;
};

Slots& loadingSlots()
{
    static Slots* s = new Slots; // kept for the life of the process, like the sessions
    return *s;
}

} // namespace

void prepareTextModels(const QString& folder)
{
    Slots& s = loadingSlots();
    std::lock_guard lock(s.mutex);
    if (s.loading.count(folder))
        return;
    std::promise<std::shared_ptr<const TextModels>> promise;
    auto future = promise.get_future().share();
    auto shared = std::make_shared<std::promise<std::shared_ptr<const TextModels>>>(std::move(promise));
    const bool started = startInBackground([folder, shared] {
        try {
            shared->set_value(loadTextModels(folder));
        } catch (...) {
            shared->set_exception(std::current_exception());
        }
    });
    if (!started)
        return; // no thread to be had: textModels() loads on the caller's thread
    s.loading.emplace(folder, std::move(future));
}

std::shared_ptr<const TextModels> textModels(const QString& folder)
{
    prepareTextModels(folder);
    Slots& s = loadingSlots();
    std::shared_future<std::shared_ptr<const TextModels>> future;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.loading.find(folder);
        if (it != s.loading.end())
            future = it->second;
    }
    if (!future.valid()) {
        // No thread could load them: loaded here, and kept as a background load would be.
        std::shared_ptr<const TextModels> loaded = loadTextModels(folder);
        std::promise<std::shared_ptr<const TextModels>> ready;
        ready.set_value(loaded);
        std::lock_guard lock(s.mutex);
        s.loading.emplace(folder, ready.get_future().share());
        return loaded;
    }
    try {
        return future.get();
    } catch (...) {
        // Try again on the next call: the user may have installed what was missing.
        std::lock_guard lock(s.mutex);
        auto it = s.loading.find(folder);
        if (it != s.loading.end() && it->second.valid() &&
            it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            s.loading.erase(it);
        throw;
    }
}

} // namespace pardella::neural
