// The terminal, terminal-input and copy probes on the fixture desktop, on the virtual clock, and
// their command-line values through the real dispatch table.
#include "tools/TerminalProbes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Pasteboard.h"
#include "support/TempDir.h"
#include "tools/Dispatch.h"
#include "tools/ProbeTestSupport.h"

namespace scrivlet {
namespace {

using namespace platform;
using fixture::ElementId;
using fixture::FixtureDesktop;

constexpr std::int32_t kWarp = 301;
constexpr std::int32_t kOther = 202;

const std::string kHint =
    "no Accessibility permission for this process.\n"
    "The desktop's accessibility switch is off, or its accessibility bus does not answer.\n"
    "Turn it on in the desktop's Accessibility settings, then run again:\n"
    "\n"
    "  build/scrivlet --probe-tui --out /tmp/tui-probe.txt\n";

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TerminalProbe : public testing::ProbeTest {
protected:
    TerminalProbe() { desktop.addApp({kOther, "com.example.other", "Other"}); }
    FixtureDesktop::Terminal warp(std::string bundleID = "dev.warp.Warp-Stable") {
        auto t = desktop.addTerminal({.pid = kWarp, .bundleID = std::move(bundleID), .name = "Warp", .screen = "$ ls"});
        desktop.setFrontmost(kWarp);
        return t;
    }
    testing::TempDir dir;
};

// --- the terminal probe --------------------------------------------------------------------------

TEST_F(TerminalProbe, TwoAreasChangingTogetherPrintOnlyTheFirst) {
    const auto t = warp();
    const ElementId second = desktop.addTextField(t.window, {.text = "status"});
    desktop.setTextAt(Seconds(3), t.screen, "$ ls\n> hello");
    desktop.setTextAt(Seconds(3), second, "status: busy");
    const auto out = run([] { return TUIProbe::run(10, std::nullopt); });
    EXPECT_TRUE(has(out, "found 2 text element(s):\n  area0  role=AXTextArea  settable=false  len=4\n"
                         "  area1  role=AXTextArea  settable=true  len=6\n\nnow type into Claude Code\u2026\n\n"))
        << out;
    EXPECT_TRUE(has(out, "\u2500\u2500 area0  4 \u2192 12 chars\n")) << out;
    EXPECT_FALSE(has(out, "area1  6 \u2192")) << out;
    EXPECT_TRUE(has(out, "\nReading works.")) << out;
    EXPECT_FALSE(has(out, "nothing has changed yet")) << out;
    EXPECT_EQ(status, 0);
}

TEST_F(TerminalProbe, AWatchWithoutChangeAndASampleWithoutElements) {
    warp();
    auto out = run([] { return TUIProbe::run(12, std::nullopt); });
    const auto all = lines(out);
    const auto status1 = std::find_if(all.begin(), all.end(), [](const std::string& l) { return l.starts_with("   \u2026 "); });
    ASSERT_NE(status1, all.end()) << out;
    EXPECT_TRUE(status1->ends_with("  watching, 6s left, nothing has changed yet")) << *status1;
    EXPECT_TRUE(has(out, "Nothing readable changed while you typed.")) << out;
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(desktop.keyLog().empty());

    // A terminal that shows no text element: the inventory at every sample.
    desktop.quit(kWarp);
    desktop.addApp({kWarp + 1, "dev.warp.Warp", "Warp"});
    desktop.setFrontmost(kWarp + 1);
    out = run([] { return TUIProbe::run(1, std::nullopt); });
    std::size_t inventories = 0;
    for (auto at = out.find("found 0 text element(s):\n\nnow type"); at != std::string::npos;
         at = out.find("found 0 text element(s):", at + 1))
        ++inventories;
    EXPECT_EQ(inventories, 3u) << out;  // samples at 0, 0.35 and 0.7 s
}

TEST_F(TerminalProbe, WithoutTrustTheHintGoesToTheFileToo) {
    desktop.setTrusted(false);
    const auto file = dir / "tui.txt";
    EXPECT_EQ(run([&] { return TUIProbe::run(45, file.string()); }), kHint);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(fileText(file), kHint);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A path that cannot be written: every line still printed, nothing said about it.
    EXPECT_EQ(run([&] { return TUIProbe::run(45, (dir / "missing/tui.txt").string()); }), kHint);
    EXPECT_EQ(status, 2);
}

TEST_F(TerminalProbe, TerminalMissingOrNeverInFront) {
    EXPECT_EQ(run([] { return TUIProbe::run(45, std::nullopt); }), "\u2717 no terminal is running\n");
    EXPECT_EQ(status, 1);
    warp();
    desktop.setFrontmost(kOther);
    const auto started = env.clockPtr()->monotonic();
    const auto out = run([] { return TUIProbe::run(45, std::nullopt); });
    EXPECT_TRUE(out.ends_with("waiting for Warp to come to the front\u2026\n"
                              "Warp never came to the front within 90s. Nothing was watched.\n"))
        << out;
    EXPECT_EQ(status, 1);
    EXPECT_NEAR(virtualSeconds(started), 90, 1e-6);
}

// --- the terminal-input probe ----------------------------------------------------------------------

TEST_F(TerminalProbe, InputLinesOnlyWhenTheDescriptionChanges) {
    const auto t = warp();
    const ElementId input = desktop.addTextField(t.window, {.role = "AXTextField", .text = ""});
    const std::string longText(90, 'x');
    desktop.setTextAt(Seconds(1), input, "hi");
    desktop.setTextAt(Seconds(2), input, longText);
    const auto out = run([] { return TerminalInputProbe::run(3); });
    const auto all = lines(out);
    ASSERT_EQ(all.size(), 5u) << out;
    EXPECT_EQ(all[0], "watching Warp's input element for 3s \u2014 type something into it now");
    EXPECT_EQ(all[1], "");
    EXPECT_TRUE(all[2].ends_with("] element=AXTextField len=0 value=\"\"")) << all[2];
    EXPECT_TRUE(all[3].ends_with("] element=AXTextField len=2 value=\"hi\"")) << all[3];
    EXPECT_TRUE(all[4].ends_with("] element=AXTextField len=90 value=\"" + std::string(80, 'x') + "\"")) << all[4];
    EXPECT_EQ(status, 0);
}

// Any terminal the app table knows is found (every terminal of the desktop's alias table is one),
// the one in front first.
TEST_F(TerminalProbe, ProbesFindAnyTerminalTheFrontOneFirst) {
    EXPECT_EQ(run([] { return TerminalInputProbe::run(15); }), "no terminal is running\n");
    EXPECT_EQ(status, 1);
    warp("dev.warp.Warp");
    EXPECT_EQ(run([] { return TerminalInputProbe::run(0); }),
              "watching Warp's input element for 0s \u2014 type something into it now\n\n");
    EXPECT_EQ(status, 0);
    desktop.addTerminal({.pid = kWarp + 1, .bundleID = "com.apple.Terminal", .name = "XTerm", .screen = "$"});
    EXPECT_TRUE(run([] { return TerminalInputProbe::run(0); }).starts_with("watching Warp's input element"));
    desktop.setFrontmost(kWarp + 1);
    EXPECT_TRUE(run([] { return TerminalInputProbe::run(0); }).starts_with("watching XTerm's input element"));
    EXPECT_TRUE(has(run([] { return TUIProbe::run(0, std::nullopt); }), "XTerm is frontmost."));
}

// --- the copy probe ----------------------------------------------------------------------------------

class CopyProbeTest : public TerminalProbe {
protected:
    CopyProbeTest() {
        desktop.addApp({101, "com.apple.mail", "Mail"});
        const ElementId w = desktop.addWindow(101, {.title = "New Message"});
        field = desktop.addTextField(w, {.text = "line one\nline two", .selection = Range16{0, 17}});
        desktop.focus(field);
        desktop.setFrontmost(101);
        Pasteboard::current()->setString(PasteboardType::plainText, "the user's own clipboard");
    }
    ElementId field = 0;
};

TEST_F(CopyProbeTest, CapturesTheSelectionAndGivesTheClipboardBack) {
    EXPECT_EQ(run([] { return CopyProbe::run(0); }),
              "anchor window for Mail: (100,200 800x600)\n"
              "\u2705 captured 17 chars: line one\u23CEline two\n"
              "\u2705 clipboard restored unchanged\n");
    EXPECT_EQ(status, 0);
}

TEST_F(CopyProbeTest, AnApplicationThatAnswersTheCopyLateClobbersTheClipboard) {
    env.clock().scheduler().scheduleEvent(env.clockPtr()->monotonic() + std::chrono::milliseconds(200), [] {
        Pasteboard::current()->setString(PasteboardType::plainText, "late copy");
    });
    const auto out = run([] { return CopyProbe::run(0); });
    EXPECT_TRUE(out.ends_with("\u274C CLIPBOARD CLOBBERED: was the user's own clipboard, now late copy\n")) << out;
    EXPECT_EQ(status, 0);
}

TEST_F(CopyProbeTest, DelayAndNothingInFront) {
    auto started = env.clockPtr()->monotonic();
    auto out = run([] { return CopyProbe::run(2.5); });
    EXPECT_TRUE(out.starts_with("focus a terminal and select some text \u2014 capturing in 2s\u2026\n")) << out;
    EXPECT_GE(virtualSeconds(started), 2.5);

    desktop.setFrontmost(std::nullopt);
    started = env.clockPtr()->monotonic();
    out = run([] { return CopyProbe::run(-1); });
    EXPECT_TRUE(out.starts_with("anchor window: NONE \u2014 a message would fall back to the screen bottom\n")) << out;
    EXPECT_LT(virtualSeconds(started), 1.0);
}

// --- the dispatch --------------------------------------------------------------------------------------

TEST_F(TerminalProbe, TheDispatcherReadsEachModesValues) {
    desktop.setTrusted(false);
    const auto file = dir / "out.txt";
    EXPECT_EQ(run([&] { return *tools::dispatch(CommandLine::Args{"scrivlet", "--probe-tui", "--out", file.string(), "--out", "x"}); }),
              kHint);
    EXPECT_EQ(fileText(file), kHint);
    EXPECT_EQ(run([] { return *tools::dispatch(CommandLine::Args{"scrivlet", "--probe-tui", "--out"}); }), kHint);

    warp();
    for (CommandLine::Args args : {CommandLine::Args{"scrivlet", "--probe-input"},
                                   CommandLine::Args{"scrivlet", "--probe-input", "soon"},
                                   CommandLine::Args{"scrivlet", "--probe-input", "1e300"}}) {
        const auto out = run([&] { return *tools::dispatch(args); });
        EXPECT_TRUE(out.starts_with("watching Warp's input element for 15s")) << args.back();
    }
    for (CommandLine::Args args : {CommandLine::Args{"scrivlet", "--test-copy"},
                                   CommandLine::Args{"scrivlet", "--test-copy", "soon"},
                                   CommandLine::Args{"scrivlet", "--test-copy", "1e300"}}) {
        const auto started = env.clockPtr()->monotonic();
        const auto out = run([&] { return *tools::dispatch(args); });
        EXPECT_FALSE(has(out, "capturing in")) << args.back();
        EXPECT_LT(virtualSeconds(started), 1.0) << args.back();
    }
}

}  // namespace
}  // namespace scrivlet
