#include "RenderModeSwitch.h"

#include "Pipelines.h"

#include "ui/look/Theme.h"

#include <QApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iostream>
#include <memory>
#include <thread>

namespace pardella::render {

namespace {

std::optional<QString> folderAfter(const std::vector<std::string>& arguments, const char* flag)
{
    const auto it = std::find(arguments.begin(), arguments.end(), flag);
    if (it == arguments.end() || std::next(it) == arguments.end())
        return std::nullopt;
    return QString::fromLocal8Bit(std::next(it)->c_str());
}

void runPipeline(const RenderModeRequest& request)
{
    if (request.pipeline == RenderModeRequest::Pipeline::demo)
        runRenderDemo(request.folder);
    else
        runRenderPromo(request.folder);
}

} // namespace

std::optional<RenderModeRequest> scanRenderModeArguments(const std::vector<std::string>& arguments)
{
    if (auto folder = folderAfter(arguments, "--render-demo"))
        return RenderModeRequest{RenderModeRequest::Pipeline::demo, *folder};
    if (auto folder = folderAfter(arguments, "--render-promo"))
        return RenderModeRequest{RenderModeRequest::Pipeline::promo, *folder};
    return std::nullopt;
}

const char* failurePrefix(RenderModeRequest::Pipeline pipeline)
{
    return pipeline == RenderModeRequest::Pipeline::demo ? "Render demo failed: " : "Render promo failed: ";
}

namespace {

QtMessageHandler forwardMessage = nullptr;

// The offscreen platform cannot pass window size hints on and says so for every window
// with a minimum or fixed size. For a run that draws its windows into images that is no
// news, and a successful run says nothing; every other message goes where it went.
void leaveOutSizeHintNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (forwardMessage)
        forwardMessage(type, context, message);
}

} // namespace

std::optional<int> runRenderModeIfRequested(int argc, char** argv)
{
    // Read before Qt sees the arguments: QApplication removes the ones it understands.
    const std::vector<std::string> arguments(argv, argv + std::max(argc, 0));
    const std::optional<RenderModeRequest> request = scanRenderModeArguments(arguments);
    if (!request)
        return std::nullopt;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    forwardMessage = qInstallMessageHandler(leaveOutSizeHintNotes);
    int qtArgc = argc;
    std::unique_ptr<QApplication> ownApplication;
    if (QCoreApplication::instance() == nullptr)
        ownApplication = std::make_unique<QApplication>(qtArgc, argv);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        theme::applyApplicationLook(*app);

    // The snapshot windows come and go; their closing must not end the application.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // The pipeline works in the background and hands its exit code to the main thread,
    // which leaves the event loop and returns it from main(). The loop is turned until the
    // pipeline has finished, whatever else asks it to quit.
    std::atomic<bool> finished = false;
    std::atomic<int> exitCode = 0;
    std::thread worker([request = *request, &finished, &exitCode] {
        int code = 0;
        try {
            runPipeline(request);
        } catch (const std::exception& error) {
            std::cerr << failurePrefix(request.pipeline) << error.what() << '\n' << std::flush;
            code = 1;
        } catch (...) {
            std::cerr << failurePrefix(request.pipeline) << "unknown error" << '\n' << std::flush;
            code = 1;
        }
        exitCode = code;
        finished = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    });
    while (!finished)
        QCoreApplication::exec();
    worker.join();
    return exitCode.load();
}

} // namespace pardella::render
