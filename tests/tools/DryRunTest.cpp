/*
 * Runs the dry run in-process against a fixture desktop and compares its printed lines and exit
 * status with what a user should see. A test first sets up an application, window and text field,
 * then calls the dry run through the fixture, which returns the output as lines and leaves the
 * exit code in status. The desktop is shared state, so elements, trust and call cost must be set
 * before the run they are meant to affect. Time is read from the environment's clock in virtual
 * seconds, which lets delays and budgets be checked against exact limits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/prompts/PromptBlocks.h"
#include "core/text/Unicode.h"
#include "support/TempDir.h"
#include "tools/Dispatch.h"
#include "tools/DryRunReport.h"
#include "tools/ProbeTestSupport.h"

namespace scrivlet::DryRun {
namespace {

namespace fixture = platform::fixture;
using Desktop = fixture::FixtureDesktop;

// Appended piece by piece because the box character takes several bytes in UTF-8, so the string
// constructor that repeats one char could not build it.
const std::string kRule = [] {
    std::string r;
    for (int i = 0; i < 78; ++i) r += "─";
    return r;
}();

// Adds two shortcuts to the probe fixture, which supplies desktop, env, run, lines and status.
class DryRunTest : public testing::ProbeTest {
protected:
    // An application in front with one focused text area in its window.
    fixture::ElementId front(std::int32_t pid, const std::string& bundleID, const std::string& name,
                             const std::string& title, std::optional<std::string> text,
                             std::optional<std::string> placeholder = std::nullopt) {
        desktop.addApp({.pid = pid, .bundleID = bundleID, .name = name, .regular = true});
        Desktop::WindowSpec window;
        window.title = title;
        const auto w = desktop.addWindow(pid, window);
        desktop.setFrontmost(pid);
        // No text and empty text differ here: nullopt leaves the window without a text field,
        // while "" adds an empty one. The window's id is returned either way, so a test can hang
        // further elements on it.
        if (!text) return w;
        Desktop::TextFieldSpec spec;
        spec.text = *text;
        spec.placeholder = std::move(placeholder);
        const auto field = desktop.addTextField(w, spec);
        desktop.focus(field);
        return w;
    }
    // Splits the captured output into lines. The exit code is not returned; read status right
    // after the call, before another run replaces it.
    std::vector<std::string> dryRun(double delay = 0) {
        return lines(run([&] { return DryRun::run(delay); }));
    }
};

TEST_F(DryRunTest, ReportsAMailFieldWithoutWritingSendingOrPressingAnything) {
    const auto window =
        front(101, "com.apple.mail", "Mail", "Lunch on Friday", "Hi Ana,\nFriday works for me.", "Reply to Ana Silva");
    // This static text beside the field is the one block the CONTEXT section should find.
    Desktop::ElementSpec quote;
    quote.role = "AXStaticText";
    quote.attributes["AXValue"] = "Are you free for lunch on Friday?";
    desktop.addElement(window, quote);
    // Taken after the setup, so a difference at the end can only come from the dry run.
    const auto changes = desktop.pasteboardChangeCount();

    const auto out = dryRun();
    EXPECT_EQ(status, 0);
    ASSERT_GE(out.size(), 16u);
    EXPECT_EQ(out[0], kRule);
    EXPECT_EQ(out[1], "APP      Mail  [com.apple.mail]");
    EXPECT_EQ(out[2], "WINDOW   Lunch on Friday");
    EXPECT_EQ(out[3], "PROFILE  Mail  →  mode=Email");
    EXPECT_EQ(out[4], kRule);
    // The clock is virtual and this test sets no call cost, so the measured times come out as 0ms.
    EXPECT_EQ(out[5], "COMPOSER role=AXTextArea  placeholder=Reply to Ana Silva  empty=no  (0ms)");
    EXPECT_EQ(out[6], "RECIPIENT Ana Silva");
    // The line feed counts too: 7 for "Hi Ana,", 1 for the break and 20 for the second line make
    // 28.
    EXPECT_EQ(out[7], "DRAFT (28 chars):");
    EXPECT_EQ(out[8], "  Hi Ana,");
    EXPECT_EQ(out[9], "  Friday works for me.");
    EXPECT_EQ(out[10], kRule);
    // Tokens are estimated as a quarter of the characters, rounded down: 33 / 4 gives 8.
    EXPECT_EQ(out[11], "CONTEXT  1 blocks, 33 chars (~8 tokens) in 0ms  ✅");
    EXPECT_EQ(out[12], "  • Are you free for lunch on Friday?");
    EXPECT_EQ(out[13], kRule);
    EXPECT_TRUE(out[14].starts_with("SYSTEM PROMPT (")) << out[14];
    EXPECT_TRUE(out[14].ends_with(" tokens) — mode Email")) << out[14];
    EXPECT_EQ(out[15], kRule);
    EXPECT_TRUE(out[16].starts_with("USER MESSAGE (")) << out[16];
    // The whole user message follows, then the write-back line.
    std::string message;
    // Starts below the USER MESSAGE heading and leaves out the last two lines, the closing rule
    // and the write-back note, which are checked on their own.
    for (std::size_t i = 17; i + 2 < out.size(); ++i) message += out[i] + "\n";
    EXPECT_NE(message.find("Friday works for me."), std::string::npos) << message;
    EXPECT_NE(message.find("Are you free for lunch on Friday?"), std::string::npos) << message;
    EXPECT_EQ(out[out.size() - 2], kRule);
    EXPECT_EQ(out.back(), "Writeback would try AXValue first (settable=true), then clipboard+Ctrl+V. No API call made.");

    // These three checks carry the test's promise: no key sent, no change to the pasteboard, and
    // no request made to the desktop.
    EXPECT_TRUE(desktop.keyLog().empty());
    EXPECT_EQ(desktop.pasteboardChangeCount(), changes);
    EXPECT_TRUE(desktop.requests().empty());
}

// Goes through the early exits in the order the run meets them. Missing permission gives status 2;
// a missing application or composer gives status 1.
TEST_F(DryRunTest, StopsWhereTheRewriteWouldStop) {
    // Not trusted: the permission message on standard error alone.
    desktop.setTrusted(false);
    ::testing::internal::CaptureStderr();
    // Standard output must stay empty here, since the message goes to standard error.
    EXPECT_EQ(run([] { return DryRun::run(0); }), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "✗ Accessibility permission not granted to this binary.\n"
              "  Turn on the desktop's accessibility switch (its Accessibility settings), then run it again.\n");
    EXPECT_EQ(status, 2);
    desktop.setTrusted(true);

    // With no application in front there is nothing to describe, so the message comes without even
    // the opening rule.
    desktop.setFrontmost(std::nullopt);
    EXPECT_EQ(dryRun(), std::vector<std::string>{"✗ no frontmost application"});
    EXPECT_EQ(status, 1);

    // The header is printed before the composer is looked for, so it still appears above the
    // failure. An unknown bundle identifier gets the "this app" profile with mode Text.
    front(102, "com.example.viewer", "Viewer", "Photo", std::nullopt);
    EXPECT_EQ(dryRun(), (std::vector<std::string>{kRule, "APP      Viewer  [com.example.viewer]", "WINDOW   Photo",
                                                  "PROFILE  this app  →  mode=Text",
                                                  "✗ no composer found — the scorer rejected every text field."}));
    EXPECT_EQ(status, 1);
}

// An empty draft is a normal outcome with status 0, but the report stops before the context and
// prompt sections.
TEST_F(DryRunTest, AnEmptyComposerEndsAfterTheDraft) {
    front(101, "com.apple.mail", "Mail", "New Message", "");
    const auto out = dryRun();
    EXPECT_EQ(status, 0);
    ASSERT_EQ(out.size(), 10u);
    EXPECT_TRUE(out[5].find("empty=YES") != std::string::npos) << out[5];
    EXPECT_EQ(out[6], "DRAFT (0 chars):");
    // An empty draft still prints as one line, holding just the two-space indent.
    EXPECT_EQ(out[7], "  ");
    EXPECT_EQ(out[8], "");
    EXPECT_EQ(out[9], "(empty composer — the real hotkey would no-op here)");
}

TEST_F(DryRunTest, ShowsTheLastEightBlocksCutTo120Characters) {
    const auto window =
        front(103, "com.tinyspeck.slackmacgap", "Slack", "general", "first line\nsecond\nthird", "Message #general");
    std::string longBlock = "A long one.\nIt goes on";
    while (longBlock.size() < 299) longBlock += " and on";
    // The start is 22 characters, the line feed included. Steps of 7 take it to 302, the cut
    // brings it to 299, and the full stop makes 300, well over the 120 shown.
    longBlock = longBlock.substr(0, 299) + ".";
    // Twelve messages with the long one tenth: the last eight are 5 to 12, so the long one lands
    // at index 5 of those shown.
    for (int i = 1; i <= 12; ++i) {
        Desktop::ElementSpec message;
        message.role = "AXStaticText";
        message.attributes["AXValue"] = i == 10 ? longBlock : "Message number " + std::to_string(i) + " arrived.";
        desktop.addElement(window, message);
    }
    const auto out = dryRun();
    EXPECT_EQ(status, 0);
    // Each line of the draft gets its own indent, so the three lines must follow one another.
    const auto at = std::find(out.begin(), out.end(), "  first line");
    ASSERT_NE(at, out.end());
    EXPECT_EQ(*(at + 1), "  second");
    EXPECT_EQ(*(at + 2), "  third");
    const auto context =
        std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("CONTEXT"); });
    ASSERT_NE(context, out.end());
    // The heading counts the twelve blocks collected, not the eight printed.
    EXPECT_TRUE(context->starts_with("CONTEXT  12 blocks, ")) << *context;
    const std::vector<std::string> shown(context + 1, context + 9);
    EXPECT_EQ(shown[0], "  • Message number 5 arrived.");
    // The cut to 120 comes before the line feed is shown as " ⏎ ". The first 22 characters plus 98
    // more make 120 of the block, although the printed text is two characters longer.
    EXPECT_EQ(shown[5], "  • " + std::string("A long one. ⏎ It goes on") + longBlock.substr(22, 120 - 22));
    EXPECT_EQ(shown[7], "  • Message number 12 arrived.");
    // The rule directly after the eighth block proves that no ninth one was printed.
    EXPECT_EQ(*(context + 9), kRule);
}

TEST_F(DryRunTest, TheContextBudgetMark) {
    // Pins the threshold from both sides: 149 ms is marked as over budget, 148 ms is not. The
    // token figure is 101 / 4, rounded down to 25.
    EXPECT_EQ(contextLine(3, 101, 149), "CONTEXT  3 blocks, 101 chars (~25 tokens) in 149ms  ⏱️ HIT BUDGET");
    EXPECT_EQ(contextLine(3, 101, 148), "CONTEXT  3 blocks, 101 chars (~25 tokens) in 148ms  ✅");

    // A slow application: the conversation reader runs into its own deadline.
    const auto window = front(103, "com.tinyspeck.slackmacgap", "Slack", "general", "hello", "Message #general");
    for (int i = 1; i <= 40; ++i) {
        Desktop::ElementSpec message;
        message.role = "AXStaticText";
        message.attributes["AXValue"] = "Message number " + std::to_string(i) + " arrived.";
        desktop.addElement(window, message);
    }
    // Every call to the desktop now costs 10 virtual milliseconds, so fifteen calls pass the 149
    // ms mark and forty messages are more than enough.
    desktop.setCallCost(platform::Seconds(0.01));
    const auto out = dryRun();
    const auto context =
        std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.starts_with("CONTEXT"); });
    ASSERT_NE(context, out.end());
    EXPECT_TRUE(context->ends_with("ms  ⏱️ HIT BUDGET")) << *context;
}

TEST_F(DryRunTest, TheDelayIsAnnouncedInWholeSecondsAndWaitedWhole) {
    front(101, "com.apple.mail", "Mail", "New Message", "");
    const auto start = env.clockPtr()->monotonic();
    const auto out = dryRun(2.5);
    ASSERT_GE(out.size(), 3u);
    // The announcement drops the fraction, 2.5 becoming "2s", but the wait checked below keeps it.
    EXPECT_EQ(out[0], "Focus the target app's input field. Probing in 2s…");
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2], kRule);
    EXPECT_GE(virtualSeconds(start), 2.5);
    EXPECT_LT(virtualSeconds(start), 3.0);

    // Through the dispatch: the delay is the argument at position 2, whatever the flag's place.
    struct Case {
        // Position 2 follows the program name and one argument. With "--dark" in front it holds
        // "--dry-run", which is no number, so there is no wait; "soon" and the oversized "1e300"
        // also give none.
        CommandLine::Args args;
        double waits;
    } cases[] = {
        {{"scrivlet", "--dry-run", "3"}, 3},    {{"scrivlet", "--dark", "--dry-run", "3"}, 0},
        {{"scrivlet", "--dry-run", "soon"}, 0}, {{"scrivlet", "--dry-run", "1e300"}, 0},
        {{"scrivlet", "--dry-run"}, 0},
    };
    for (const auto& c : cases) {
        const auto from = env.clockPtr()->monotonic();
        const auto said = run([&] { return *tools::dispatch(c.args); });
        EXPECT_EQ(status, 0);
        // The announcement belongs to a real wait, so a delay of zero must not print it.
        EXPECT_EQ(said.starts_with("Focus the target app"), c.waits > 0) << c.args.back();
        EXPECT_GE(virtualSeconds(from), c.waits) << c.args.back();
        // Half a virtual second is left for the probing itself, which still tells a wait of 3 from
        // none.
        EXPECT_LT(virtualSeconds(from), c.waits + 0.5) << c.args.back();
    }
}

TEST_F(DryRunTest, WithoutTheBlockFolderTheSystemPromptIsMeasuredWithItsPlaceholders) {
    testing::TempDir dir;
    const std::string missing = (dir / "missing").string();
    // This local hides the fixture's env until the test ends, so the clock cannot be reached
    // through that name here.
    testing::ScopedEnv env("LUMENO_PROMPTS_DIR", missing.c_str());
    // Must follow the change of the variable, so that blocks loaded by an earlier test do not
    // stand in for the missing folder.
    Prompts::resetLocalBlocksForTesting();
    front(103, "com.tinyspeck.slackmacgap", "Slack", "general", "hello there", "Message #general");
    const auto out = dryRun();
    EXPECT_EQ(status, 0);
    // The expected text is built with the settings the dry run should choose for this Slack field,
    // then measured without filling in its placeholders.
    const std::string raw =
        Prompts::system(RewriteMode::chat, ExpansionStyle::engineered, PromptTarget::unknown, false);
    // Length is counted in graphemes, not bytes, to agree with the figure in the report.
    const std::size_t chars = text::graphemeCount(raw);
    EXPECT_NE(std::find(out.begin(), out.end(),
                        "SYSTEM PROMPT (" + std::to_string(chars) + " chars, ~" + std::to_string(chars / 4) +
                            " tokens) — mode Chat"),
              out.end());
    // Reset again, so later tests do not inherit what was loaded while the folder was missing.
    Prompts::resetLocalBlocksForTesting();
}

}  // namespace
}  // namespace scrivlet::DryRun
