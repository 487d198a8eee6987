// The main window by keyboard and by screen reader in the running program, opened from the tray's
// "Open Lumeno": Tab goes round every control of each tab once with a ring to see, Shift+Tab the
// same round back, and the sidebar's arrow keys move from tab to tab; Space and Return work the
// controls; a tab typed in the feedback field moves the focus on; and a reader in a process of its
// own lists every control with its role, a name, its state and an action.
#include <gtest/gtest.h>

#include "KeyboardWalk.h"
#include "MainWindowFixture.h"

namespace scrivlet::live {
namespace {

class LiveKeyboard : public LiveMainWindow {};

TEST_F(LiveKeyboard, EveryTabByKeyboardAndReader) {
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    const int pid = program->pid();
    const KeyboardWalk walk(pid);
    const auto onTab = [&](const std::string& tab) { return toolOutput({"xdotool", "getwindowname", w.id}) == tab + "\n"; };

    // Opened from the tray, the window has the keyboard.
    EXPECT_TRUE(waitUntil([&] { return toolOutput({"xdotool", "getactivewindow"}) == std::to_string(std::stoul(w.id, nullptr, 0)) + "\n"; }, 10))
        << "the active window is " << toolOutput({"xdotool", "getactivewindow"}).value_or("?") << ", not " << w.id;
    // The first Tab puts the focus, with its ring, on a control.
    const std::optional<ReadControl> before = walk.focused();
    const std::optional<ReadControl> first = walk.press("Tab", before);
    ASSERT_TRUE(first && first->role != "frame" && first->role != "window")
        << "the first Tab reached " << (first ? first->text() : "nothing");

    const std::vector<std::string> tabs{"Overview", "Insights", "Your writing", "Team", "Settings"};
    for (std::size_t t = 0; t < tabs.size(); ++t) {
        SCOPED_TRACE(tabs[t]);
        ASSERT_TRUE(waitUntil([&] { return onTab(tabs[t]); }, 20))
            << "the window shows " << toolOutput({"xdotool", "getwindowname", w.id}).value_or("?");
        ASSERT_TRUE(walk.tabTo("list item", tabs[t])) << "Tab never reached the sidebar's row " << tabs[t];
        ASSERT_NO_FATAL_FAILURE(checkKeyboardRound(pid, tabs[t]));

        if (tabs[t] == "Overview") {
            // Return picks the other of Quick and Deep.
            std::optional<ReadControl> other;
            for (const ReadControl& c : readControls(pid))
                if (c.role == "radio button" && (c.name == "Quick" || c.name == "Deep") && !c.is("checked")) other = c;
            ASSERT_TRUE(other) << "no unchosen Quick or Deep:" << listed(readControls(pid));
            ASSERT_TRUE(walk.tabTo("radio button", other->name));
            ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
            EXPECT_TRUE(waitUntil([&] { const auto f = walk.focused(); return f && f->is("checked"); }, 10))
                << "Return did not choose " << other->name;

            // A tab typed in the feedback field moves the focus on and types nothing.
            ASSERT_TRUE(walk.tabTo("text", "Tell us what to fix"));
            const std::optional<ReadControl> field = walk.focused();
            const std::optional<ReadControl> next = walk.press("Tab", field);
            ASSERT_TRUE(next);
            EXPECT_FALSE(next->sameAs(*field)) << "the focus stayed in the feedback field";
            EXPECT_EQ(valueOf(feedbackBox()).value_or("?"), "");
        }
        if (tabs[t] == "Settings") {
            // Space flips the pill's check box, as the reader hears; once more puts it back.
            ASSERT_TRUE(walk.tabTo("check box", "Show the Lumeno pill"));
            for (int flip = 0; flip < 2; ++flip) {
                const std::optional<ReadControl> box = walk.focused();
                ASSERT_TRUE(box);
                ASSERT_EQ(runTool({"xdotool", "key", "space"}), 0);
                EXPECT_TRUE(waitUntil([&] { const auto f = walk.focused(); return f && f->is("checked") != box->is("checked"); }, 10))
                    << "Space did not flip " << box->text();
            }
        }
        if (t + 1 == tabs.size()) break;
        // Back on the sidebar's row, Down shows the next tab.
        ASSERT_TRUE(walk.tabTo("list item", tabs[t])) << "Tab never came back to the sidebar's row";
        ASSERT_EQ(runTool({"xdotool", "key", "Down"}), 0);
    }
}

}  // namespace
}  // namespace scrivlet::live
