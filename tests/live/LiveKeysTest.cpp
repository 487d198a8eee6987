// Keys on a private desktop: the keyboard layout follows the server's keymap as setxkbmap changes
// it.
#include <gtest/gtest.h>

#include "LiveApps.h"
#include "platform/KeyboardLayout.h"

namespace scrivlet::live {
namespace {

struct Expected {
    const char* model;
    const char* layout;
    std::map<std::uint16_t, std::string> printed;
    bool iso;
};

TEST(LiveKeyboardLayout, FollowsTheServersKeymap) {
    accessibility();  // installs the desktop's backends
    auto layout = platform::KeyboardLayout::current();
    ASSERT_TRUE(layout);
    // Each step changes something the one before answered, so waiting for it shows the change.
    const Expected steps[] = {
        {"pc105", "de", {{6, "y"}, {27, "\xC3\x9F"}, {10, "^"}, {50, "<"}}, true},
        {"pc104", "us", {{6, "z"}, {27, "-"}, {50, "`"}}, false},
        {"pc105", "de", {{6, "y"}}, true},
        {"pc105", "us", {{6, "z"}, {50, "`"}}, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.model) + " " + step.layout);
        ASSERT_EQ(runTool({"setxkbmap", "-model", step.model, "-layout", step.layout}), 0);
        EXPECT_TRUE(waitUntil([&] { return layout->printedText(6) == step.printed.at(6) && layout->isISO() == step.iso; },
                              5));
        for (const auto& [code, text] : step.printed) EXPECT_EQ(layout->printedText(code), text) << code;
        EXPECT_EQ(layout->isISO(), step.iso);
    }
}

}  // namespace
}  // namespace scrivlet::live
