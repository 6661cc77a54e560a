#include "render_mode/RenderModeSwitch.h"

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

} // namespace
} // namespace pardella::render
