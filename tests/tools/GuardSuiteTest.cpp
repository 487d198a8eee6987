// The guard suite: the runner's lines, summary and status on a table of its own, each section
// passing on this build, and the whole run's headers and check names in their fixed order.
#include "tools/DryRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "core/account/ServiceOrigin.h"
#include "core/account/AccountProfile.h"
#include "core/account/DeviceID.h"
#include "core/text/Strings.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "tools/FidelityChecks.h"
#include "tools/FifthRound.h"
#include "tools/FourthRound.h"
#include "tools/GuardChecks.h"
#include "tools/GuardFixture.h"
#include "tools/PanelClearanceChecks.h"
#include "tools/ReplyChecks.h"
#include "tools/StreakWeekChecks.h"
#include "tools/SuiteChecks.h"
#include "support/TempDir.h"

namespace scrivlet::DryRun {
namespace {

struct Output {
    std::vector<std::string> lines;
    int status = -1;
};

Output runTable(const std::vector<GuardSection>& sections) {
    Output run;
    run.status = testGuard(sections, [&](std::string_view line) { run.lines.emplace_back(line); });
    return run;
}

TEST(GuardRunner, PrintsEachCheckAndASummaryThatCountsFailures) {
    const std::vector<GuardSection> sections = {
        {"", [](const tools::Check& check) {
             check("a passing check with a detail", true, "seen 3");
             check("a passing check without one", true, "");
         }},
        {"a header:", [](const tools::Check& check) { check("a check that fails", false, "got 2"); }},
        {"", [](const tools::Check& check) { check("the run went on", true, ""); }},
    };
    const Output run = runTable(sections);
    EXPECT_EQ(run.lines, (std::vector<std::string>{
                             "  \u2705 a passing check with a detail  \u2014 seen 3",
                             "  \u2705 a passing check without one",
                             "\na header:",
                             "  \u274C a check that fails  \u2014 got 2",
                             "  \u2705 the run went on",
                             "\n\u2717 1 failed",
                         }));
    EXPECT_EQ(run.status, 1);
}

TEST(GuardRunner, NothingFailedEndsWithABlankLineAndAllPassed) {
    const Output run = runTable({{"", [](const tools::Check& check) { check("fine", true, ""); }}});
    EXPECT_EQ(run.lines.back(), "\n\u2713 all checks passed");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(runTable({}).status, 0);
}

struct Line {
    std::string name;
    bool passed;
    std::string detail;
};

class GuardSectionTest : public ::testing::Test {
protected:
    std::vector<Line> run(void (*section)(const tools::Check&)) {
        std::vector<Line> lines;
        section([&](std::string_view name, bool passed, std::string_view detail) {
            lines.push_back({std::string(name), passed, std::string(detail)});
        });
        return lines;
    }
    void expectAllPass(void (*section)(const tools::Check&)) {
        const auto lines = run(section);
        EXPECT_FALSE(lines.empty());
        for (const auto& line : lines) EXPECT_TRUE(line.passed) << line.name << "  \u2014 " << line.detail;
    }
    GuardFixture::Environment environment;
};

TEST_F(GuardSectionTest, PanelNotes) { expectAllPass(GuardChecks::panelNotes); }
TEST_F(GuardSectionTest, ModelChoice) {
    expectAllPass(GuardChecks::modelChoice);
    // The user's "better model" choice is read back as it was, even when it was on.
    platform::Defaults::standard().setBool("betterModelAlways", true);
    expectAllPass(GuardChecks::modelChoice);
    EXPECT_TRUE(platform::Defaults::standard().boolValue("betterModelAlways"));
}
TEST_F(GuardSectionTest, MentionEdits) { expectAllPass(GuardChecks::mentionEdits); }
TEST_F(GuardSectionTest, References) { expectAllPass(GuardChecks::references); }
TEST_F(GuardSectionTest, WindowCapture) { expectAllPass(GuardChecks::windowCapture); }
TEST_F(GuardSectionTest, EditsPath) { expectAllPass(GuardChecks::editsPath); }
TEST_F(GuardSectionTest, LinksAndSoftBreaks) { expectAllPass(GuardChecks::linksAndSoftBreaks); }
TEST_F(GuardSectionTest, ContextAndCommentary) { expectAllPass(GuardChecks::contextAndCommentary); }
TEST_F(GuardSectionTest, ChatClipboardFormats) { expectAllPass(GuardChecks::chatClipboardFormats); }
TEST_F(GuardSectionTest, RichTextAndRepairs) {
    // The user's sharing choice is read back as it was, even when it was on.
    platform::Defaults::standard().setBool("contributeRewrites", true);
    expectAllPass(GuardChecks::richTextAndRepairs);
    EXPECT_TRUE(platform::Defaults::standard().boolValue("contributeRewrites"));
}
TEST_F(GuardSectionTest, SpeakersSitesAndDashes) { expectAllPass(GuardChecks::speakersSitesAndDashes); }
TEST_F(GuardSectionTest, TerminalInputBox) { expectAllPass(GuardChecks::terminalInputBox); }
TEST_F(GuardSectionTest, CommentaryReferencesAndInstall) { expectAllPass(GuardChecks::commentaryReferencesAndInstall); }
TEST_F(GuardSectionTest, ChangeNoteTrailers) { expectAllPass(GuardChecks::changeNoteTrailers); }
TEST_F(GuardSectionTest, BlocksAndSelections) { expectAllPass(GuardChecks::blocksAndSelections); }
TEST_F(GuardSectionTest, ClipboardAndCorrespondents) {
    // The clipboard the user had is back at the end, and no restore is left to fire later.
    const auto pasteboard = platform::Pasteboard::current();
    pasteboard->setString(platform::PasteboardType::plainText, "the user's own copy");
    expectAllPass(GuardChecks::clipboardAndCorrespondents);
    platform::MainQueue::current().runFor(platform::Seconds(1));
    EXPECT_EQ(pasteboard->string(platform::PasteboardType::plainText), "the user's own copy");
    // An empty clipboard is left empty.
    pasteboard->clear();
    expectAllPass(GuardChecks::clipboardAndCorrespondents);
    EXPECT_TRUE(pasteboard->items().empty());
}
TEST_F(GuardSectionTest, GreetingsAndNoteMarks) { expectAllPass(GuardChecks::greetingsAndNoteMarks); }
TEST_F(GuardSectionTest, ReshapesAndSplits) { expectAllPass(GuardChecks::reshapesAndSplits); }
TEST_F(GuardSectionTest, ReasoningAndChatShape) { expectAllPass(GuardChecks::reasoningAndChatShape); }
TEST_F(GuardSectionTest, AppsAndAppends) { expectAllPass(GuardChecks::appsAndAppends); }
TEST_F(GuardSectionTest, MarkdownAndSeparators) { expectAllPass(GuardChecks::markdownAndSeparators); }
TEST_F(GuardSectionTest, MediaResolution) { expectAllPass(GuardChecks::mediaResolution); }
TEST_F(GuardSectionTest, StreamMarker) { expectAllPass(GuardChecks::streamMarker); }
TEST_F(GuardSectionTest, WriteTargetsTouchNoOtherApplication) {
    auto& desktop = environment.desktop();
    platform::Pasteboard::current()->setString(platform::PasteboardType::plainText, "what the user had copied");
    const auto changes = desktop.pasteboardChangeCount();
    expectAllPass(GuardChecks::writeTargets);
    EXPECT_EQ(desktop.pasteboardChangeCount(), changes);
    EXPECT_TRUE(desktop.keyLog().empty());
    // With no other regular application the stale target is a process that is not there.
    desktop.quit(GuardFixture::kOtherPid);
    const auto lines = run(GuardChecks::writeTargets);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[1].detail, "pid 99999");
    for (const auto& line : lines) EXPECT_TRUE(line.passed) << line.name;
}
TEST_F(GuardSectionTest, ModelRouting) {
    expectAllPass(GuardChecks::modelRouting);
    // The names follow the settings: with the creative switch off every surface keeps the default.
    platform::Defaults::standard().setBool("qualityForCreative", false);
    const auto lines = run(GuardChecks::modelRouting);
    EXPECT_EQ(lines.front().name, "videoGen \u2192 claude-haiku-4-5");
    for (const auto& line : lines) EXPECT_TRUE(line.passed) << line.name;
}
TEST_F(GuardSectionTest, DeviceFingerprint) {
    const std::string path = ::testing::TempDir() + "guard-machine-id";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("0123456789abcdef0123456789abcdef\n", file);
    std::fclose(file);
    DeviceID::resetForTesting(path);
    expectAllPass(GuardChecks::deviceFingerprint);
    // Without a machine id the check fails and says so.
    DeviceID::resetForTesting(path + ".missing");
    const auto lines = run(GuardChecks::deviceFingerprint);
    EXPECT_FALSE(lines.back().passed);
    EXPECT_EQ(lines.back().detail, "nil");
    DeviceID::resetForTesting("/etc/machine-id");
}
TEST_F(GuardSectionTest, LearnedNotes) { expectAllPass(GuardChecks::learnedNotes); }
TEST_F(GuardSectionTest, LanguageGuess) { expectAllPass(GuardChecks::languageGuess); }

TEST_F(GuardSectionTest, Fidelity) { expectAllPass(GuardChecks::fidelity); }
TEST_F(GuardSectionTest, FidelitySecondRound) { expectAllPass(GuardChecks::fidelitySecondRound); }
TEST_F(GuardSectionTest, FidelityThirdRound) { expectAllPass(GuardChecks::fidelityThirdRound); }

// The two sub-suites report exactly 48 checks each, every one passing on this build, and a second
// run reports the same 48 again.
TEST_F(GuardSectionTest, FourthAndFifthRoundsReportFortyEightChecksEach) {
    for (const auto round : {FourthRound::run, FifthRound::run}) {
        const auto lines = run(round);
        EXPECT_EQ(lines.size(), 48u);
        for (const auto& line : lines) EXPECT_TRUE(line.passed) << line.name << "  \u2014 " << line.detail;
        int seen = 0;
        round([&](std::string_view, bool, std::string_view) { ++seen; });
        EXPECT_EQ(seen, 48);
    }
}

// With no application in front the run ends at once: no check after it and no summary.
TEST_F(GuardSectionTest, NoFrontmostApplicationEndsTheRun) {
    environment.desktop().setFrontmost(std::nullopt);
    const Output run = runTable({{"", GuardChecks::streamMarker},
                                 {"", GuardChecks::writeTargets, GuardChecks::frontmostLead},
                                 {"", [](const tools::Check& check) { check("never reached", true, ""); }}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines.back(), "no frontmost app");
    for (const auto& line : run.lines) EXPECT_EQ(line.find("never reached"), std::string::npos);
}

// The three placements print where the panel went: above the composer, beside the tall box, below
// the box at the top.
TEST_F(GuardSectionTest, PanelPlacementPrintsItsFrames) {
    const auto lines = run(PanelClearanceChecks::run);
    ASSERT_EQ(lines.size(), 10u);
    for (const auto& line : lines) EXPECT_TRUE(line.passed) << line.name << "  \u2014 " << line.detail;
    EXPECT_EQ(lines[1].detail, "(700, 870, 520, 64)");
    EXPECT_EQ(lines[8].detail, "(1006, 0, 520, 64)");
    EXPECT_EQ(lines[9].detail, "(700, 126, 520, 64)");
    EXPECT_EQ(lines[6].detail, "(200, 560, 1200, 18)");
}

TEST_F(GuardSectionTest, PromptWording) { expectAllPass(GuardChecks::promptWording); }
TEST_F(GuardSectionTest, RegistersChipsAndSignOffs) { expectAllPass(GuardChecks::registersChipsAndSignOffs); }
TEST_F(GuardSectionTest, ClosingsAndSentences) { expectAllPass(GuardChecks::closingsAndSentences); }
TEST_F(GuardSectionTest, CommentaryStreamsAndAppends) { expectAllPass(GuardChecks::commentaryStreamsAndAppends); }

// Outside the suite's environment there is no desktop to find a terminal's input box on: the
// lines that evaluate its composer fail rather than pass as printed constants.
TEST(GuardSectionWithoutDesktop, TheTerminalComposerLinesCanFail) {
    platform::fixture::ScopedDefaultsStore store;
    std::vector<std::string> failed;
    GuardChecks::terminalInputBox([&](std::string_view name, bool passed, std::string_view) {
        if (!passed) failed.emplace_back(name);
    });
    EXPECT_EQ(failed, (std::vector<std::string>{"a TUI composer is neither a selection nor a whole field",
                                                "and it is marked as a terminal, so nothing sends Ctrl+A"}));
}

// The streak section runs in any process zone and locale: its calendar is its own. The letters and
// the marks are what a reader of the run sees when a check fails.
TEST(GuardSectionWithoutDesktop, TheStreakWeekReadsTheSameInEveryZone) {
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "America/Los_Angeles"}) {
        SCOPED_TRACE(zone);
        scrivlet::testing::ScopedEnv tz("TZ", zone);
        tzset();
        std::vector<std::string> lines;
        StreakWeekChecks::run([&](std::string_view name, bool passed, std::string_view detail) {
            lines.push_back(tools::checkLine(name, passed, detail));
        });
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0], "  \u2705 streak week: seven days, today last, the locale's letters  \u2014 MTWTFSS");
        EXPECT_EQ(lines[1],
                  "  \u2705 streak week: only the current run is filled, not a lone day before the gap  \u2014 "
                  "\u25cb\u25cb\u25cf\u25cf\u25cf\u25cf\u25cf");
        for (const auto& line : lines) EXPECT_EQ(line.rfind("  \u2705 ", 0), 0u) << line;
    }
    tzset();
}

// The run's headers and check names in order, as kept in guard-run.txt beside this test: every
// printed line with its mark and detail taken off, the summary and lone blank lines aside. In the
// file a header stands after a blank line, a line feed inside a name is written "\n" and {webHost}
// is the sign-in's host.
TEST_F(GuardSectionTest, TheRunPrintsItsNamesInTheirOrder) {
    Account::testing::resetProfile();
    const Output run = runTable(guardSections());
    std::vector<std::string> printed;
    for (const auto& line : run.lines) {
        if (line.empty() || line.rfind("\n\u2713", 0) == 0 || line.rfind("\n\u2717", 0) == 0) continue;
        std::string name = line;
        if (name.rfind("\n", 0) == 0) {
            printed.push_back(name);  // a header after its blank line
            continue;
        }
        name = name.substr(std::string("  \u2705 ").size());
        if (const auto dash = name.find("  \u2014 "); dash != std::string::npos) name.resize(dash);
        printed.push_back(text::replaceAll(name, "\n", "\\n"));
    }
    std::ifstream in(GUARD_RUN_NAMES);
    ASSERT_TRUE(in) << GUARD_RUN_NAMES;
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            std::getline(in, line);
            line = "\n" + line;
        }
        expected.push_back(text::replaceAll(line, "{webHost}", Account::webHost()));
    }
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(run.status, 0) << "the last line: " << run.lines.back();
}

}  // namespace
}  // namespace scrivlet::DryRun
