// The command-line render mode: "--render-demo <folder>" or "--render-promo <folder>"
// runs one pipeline in the background while the main thread turns its event loop, then
// the process ends with 0, or with 1 after "Render demo failed: " / "Render promo
// failed: " and the error's description on standard error.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace pardella::render {

struct RenderModeRequest {
    enum class Pipeline { demo, promo };
    Pipeline pipeline = Pipeline::demo;
    QString folder;

    friend bool operator==(const RenderModeRequest&, const RenderModeRequest&) = default;
};

// Scans the whole argument list (program path included): the first "--render-demo" with an
// argument after it wins; otherwise the first "--render-promo" with one. A switch given as
// the last argument is ignored.
std::optional<RenderModeRequest> scanRenderModeArguments(const std::vector<std::string>& arguments);

// The failure prefix written before the error's description.
const char* failurePrefix(RenderModeRequest::Pipeline pipeline);

// Call first thing in main(), before any QApplication exists. Without a render switch it
// returns nothing and the desktop application goes on. With one it runs the pipeline
// (on the offscreen platform unless a platform is set) and returns the exit code.
std::optional<int> runRenderModeIfRequested(int argc, char** argv);

} // namespace pardella::render
