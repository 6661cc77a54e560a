#include "render_mode/RenderModeSwitch.h"

#include "Fixtures.h"

#include <QDir>
#include <QImageReader>
#include <gtest/gtest.h>

namespace pardella::render {
namespace {

using P = RenderModeRequest::Pipeline;

struct ScanCase {
    std::vector<std::string> arguments;
    std::optional<RenderModeRequest> expected;
};

TEST(RenderModeSwitch, ScansTheWholeArgumentList)
{
    const ScanCase cases[] = {
        {{"pardella"}, std::nullopt},
        {{"pardella", "--render-demo", "/tmp/out"}, RenderModeRequest{P::demo, "/tmp/out"}},
        {{"pardella", "--render-promo", "/tmp/p"}, RenderModeRequest{P::promo, "/tmp/p"}},
        // A switch as the last argument is ignored.
        {{"pardella", "--render-promo"}, std::nullopt},
        {{"pardella", "--render-demo"}, std::nullopt},
        {{"pardella", "--render-promo", "/tmp/p", "--render-demo"}, RenderModeRequest{P::promo, "/tmp/p"}},
        // The argument after the switch is the folder, whatever it looks like.
        {{"pardella", "--render-demo", "--render-promo", "x"}, RenderModeRequest{P::demo, "--render-promo"}},
        // The demo wins when both have a folder.
        {{"pardella", "--render-promo", "p", "--render-demo", "q"}, RenderModeRequest{P::demo, "q"}},
        // Only the first occurrence counts.
        {{"pardella", "--render-demo", "a", "--render-demo", "b"}, RenderModeRequest{P::demo, "a"}},
        // Exact, case-sensitive, whole-argument comparison.
        {{"pardella", "--Render-Demo", "a"}, std::nullopt},
        {{"pardella", "--render-demo=a"}, std::nullopt},
        {{"pardella", "-platform", "xcb", "--render-promo", "o"}, RenderModeRequest{P::promo, "o"}},
        // Position 0 is scanned too.
        {{"--render-demo", "zero"}, RenderModeRequest{P::demo, "zero"}},
    };
    for (const ScanCase& c : cases) {
        std::string joined;
        for (const auto& a : c.arguments)
            joined += a + " ";
        EXPECT_EQ(scanRenderModeArguments(c.arguments), c.expected) << joined;
    }
}

TEST(RenderModeSwitch, FailurePrefixes)
{
    EXPECT_STREQ(failurePrefix(P::demo), "Render demo failed: ");
    EXPECT_STREQ(failurePrefix(P::promo), "Render promo failed: ");
}

TEST(RenderModeSwitch, NoSwitchLeavesTheDesktopApplication)
{
    char program[] = "pardella";
    char lastSwitch[] = "--render-demo";
    char* argv[] = {program, lastSwitch, nullptr};
    EXPECT_EQ(runRenderModeIfRequested(2, argv), std::nullopt);
}

// Runs the switch in this process, whose main thread then turns the event loop until the
// pipeline hands back its exit code.
int runSwitch(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto code = runRenderModeIfRequested(int(arguments.size()), argv.data());
    return code.value_or(-1);
}

TEST(RenderModeSwitch, FailureIsOneLineOnStandardErrorAndCodeOne)
{
    pardella::testing::TempDir dir;
    ASSERT_TRUE(pardella::testing::writeFile(dir.file("plain"), "x"));
    const std::string folder = dir.file("plain/out").toStdString();
    for (const auto& [flag, prefix] : {std::pair{"--render-demo", "Render demo failed: "},
                                       std::pair{"--render-promo", "Render promo failed: "}}) {
        ::testing::internal::CaptureStderr();
        const int code = runSwitch({"pardella", flag, folder});
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1) << flag;
        EXPECT_EQ(err.rfind(prefix, 0), 0u) << err;
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.back(), '\n');
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// The whole demo with the real detector and the real window snapshots, taken on the main
// thread while the pipeline waits in the background.
TEST(RenderModeSwitch, DemoRunSucceedsWithCodeZero)
{
    pardella::testing::TempDir dir;
    ASSERT_EQ(runSwitch({"pardella", "--render-demo", dir.file("demo").toStdString()}), 0);
    const QDir out(dir.file("demo"));
    const std::pair<const char*, QSize> snapshots[] = {
        {"window_empty.png", {1500, 900}},
        {"window_ui_redact.png", {1500, 900}},
        {"window_ui_watermark.png", {1500, 900}},
        {"appstore_01_redact.png", {2560, 1600}},
        {"appstore_02_watermark.png", {2560, 1600}},
    };
    for (const auto& [name, size] : snapshots)
        EXPECT_EQ(QImageReader(out.filePath(name)).size(), size) << name;
    EXPECT_EQ(out.entryList(QDir::Files).size(), 10);
}

} // namespace
} // namespace pardella::render
