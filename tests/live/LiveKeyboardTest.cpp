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

            // Feedback typed and sent by keys: the focus stays in the pane, by the field, and the
            // sending is heard.
            ASSERT_TRUE(walk.tabTo("text", "Tell us what to fix"));
            ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", "The panel covers my text"}), 0);
            ASSERT_TRUE(walk.tabTo("push button", "Send feedback"));
            const std::optional<ReadControl> send = walk.focused();
            const std::optional<ReadControl> afterSend = walk.press("Return", send);
            EXPECT_TRUE(afterSend && afterSend->role != "list item" && afterSend->x >= w.x + 250)
                << "after Send feedback the focus is on " << (afterSend ? afterSend->text() : "nothing");
            EXPECT_TRUE(waitUntil([&] {
                for (const ReadControl& alert : readControls(pid, "alerts"))
                    if (alert.name.rfind("Sen", 0) == 0) return true;
                return false;
            }, 20)) << "nothing heard of the sending:" << listed(readControls(pid, "alerts"));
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
            // The check box is the one element the reader hears as focused: not the sidebar's
            // selected row, nor a combo box's chosen item, beside it.
            ASSERT_NO_FATAL_FAILURE(checkOneFocus(pid));
            // The window reads as a frame, and a reader's toggle of a sidebar row turns the page.
            for (const ReadControl& window : readControls(pid, "windows"))
                EXPECT_TRUE(window.role == "frame" || window.role == "dialog") << window.text();
            EXPECT_EQ(runTool({CONTROL_READER, std::to_string(pid), "do", "list item", "Overview", "toggle"}), 0)
                << "no toggle on the row Overview:" << listed(readControls(pid));
            EXPECT_TRUE(waitUntil([&] { return onTab("Overview"); }, 10))
                << "the reader's toggle left the window on " << toolOutput({"xdotool", "getwindowname", w.id}).value_or("?");
            ASSERT_NO_FATAL_FAILURE(checkOneFocus(pid));
        }
        if (t + 1 == tabs.size()) break;
        // Back on the sidebar's row, Down shows the next tab.
        ASSERT_TRUE(walk.tabTo("list item", tabs[t])) << "Tab never came back to the sidebar's row";
        ASSERT_EQ(runTool({"xdotool", "key", "Down"}), 0);
    }
}

// Insights by keys alone: End and Home on the sidebar's row keep the tab, and Tab goes card by
// card, each read as a chart, to the last, which stands in view. On "Your writing" a rule is added
// and removed by keys, the focus staying on the add field and then in the list, never going back
// to the sidebar.
TEST_F(LiveKeyboard, InsightsToItsEndAndARuleAddedAndRemovedByKeys) {
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    WindowBox w;
    ASSERT_NO_FATAL_FAILURE(openMainWindow(w));
    const int pid = program->pid();
    const KeyboardWalk walk(pid);
    const auto title = [&] { return toolOutput({"xdotool", "getwindowname", w.id}).value_or("?"); };
    const auto inPane = [&](const std::optional<ReadControl>& c) {
        return c && c->role != "list item" && c->x >= w.x + 250 && c->y >= w.y && c->y + c->height <= w.y + w.height;
    };
    ASSERT_TRUE(waitUntil([&] { return title() == "Overview\n"; }, 20)) << title();
    ASSERT_TRUE(walk.tabTo("list item", "Overview"));
    ASSERT_EQ(runTool({"xdotool", "key", "Down"}), 0);
    ASSERT_TRUE(waitUntil([&] { return title() == "Insights\n"; }, 20)) << title();
    for (const char* key : {"End", "Next", "Home"}) {
        ASSERT_EQ(runTool({"xdotool", "key", key}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(title(), "Insights\n") << key << " on the sidebar turned the page";
    }
    ASSERT_TRUE(walk.tabTo("chart", "Tones you have asked for"))
        << "Tab never reached the last card:" << listed(readControls(pid, "focus"));
    const std::optional<ReadControl> last = walk.focused();
    EXPECT_TRUE(inPane(last)) << (last ? last->text() : "nothing") << " is not in view in the window at " << w.y << "+"
                              << w.height;

    // "Your writing": the empty state's link, then the add field, by keys.
    ASSERT_TRUE(walk.tabTo("list item", "Insights"));
    ASSERT_EQ(runTool({"xdotool", "key", "Down"}), 0);
    ASSERT_TRUE(waitUntil([&] { return title() == "Your writing\n"; }, 20)) << title();
    const std::string byHand = "or add a rule yourself";
    std::optional<ReadControl> link;
    ASSERT_TRUE(waitUntil([&] {
        for (const ReadControl& c : readControls(pid))
            if (c.name == byHand) link = c;
        return link.has_value();
    }, 10)) << "no empty state:" << listed(readControls(pid));
    ASSERT_TRUE(walk.tabTo(link->role, byHand));
    const std::optional<ReadControl> onLink = walk.press("Return", link);
    ASSERT_TRUE(onLink && (onLink->role == "text" || onLink->role == "entry"))
        << "after the link the focus is on " << (onLink ? onLink->text() : "nothing");
    const std::string rule = "Never start with an apology";
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", rule}), 0);
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&] {
        for (const ReadControl& c : readControls(pid))
            if (c.name == "Remove \u201c" + rule + "\u201d") return true;
        return false;
    }, 10)) << "the rule was not added:" << listed(readControls(pid));
    const std::optional<ReadControl> afterAdd = walk.focused();
    EXPECT_TRUE(afterAdd && afterAdd->key() == onLink->key()) << "after Return the focus is on "
                                                               << (afterAdd ? afterAdd->text() : "nothing");
    ASSERT_TRUE(walk.tabTo("push button", "Remove \u201c" + rule + "\u201d"));
    const std::optional<ReadControl> remove = walk.focused();
    const std::optional<ReadControl> afterRemove = walk.press("Return", remove);
    EXPECT_TRUE(inPane(afterRemove)) << "after removing the rule the focus is on "
                                     << (afterRemove ? afterRemove->text() : "nothing");
    EXPECT_TRUE(waitUntil([&] {
        for (const ReadControl& c : readControls(pid))
            if (c.name == "Remove \u201c" + rule + "\u201d") return false;
        return true;
    }, 10)) << "the rule was not removed:" << listed(readControls(pid));
}

}  // namespace
}  // namespace scrivlet::live
