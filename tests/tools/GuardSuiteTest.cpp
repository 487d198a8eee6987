// The guard suite: the runner's lines, summary and status on a table of its own, each section
// passing on this build, and the whole run's headers and check names in their fixed order.
#include "tools/DryRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/account/ServiceOrigin.h"
#include "core/account/AccountProfile.h"
#include "core/text/Strings.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "tools/GuardChecks.h"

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
    platform::fixture::ScopedDefaultsStore store;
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
TEST_F(GuardSectionTest, ChangeNoteTrailers) { expectAllPass(GuardChecks::changeNoteTrailers); }

// The run's headers and check names in order, as kept in guard-run.txt beside this test: every
// printed line with its mark and detail taken off, the summary aside. In the file a header stands
// after a blank line, a line feed inside a name is written "\n" and {webHost} is the sign-in's host.
TEST_F(GuardSectionTest, TheRunPrintsItsNamesInTheirOrder) {
    Account::testing::resetProfile();
    const Output run = runTable(guardSections());
    std::vector<std::string> printed;
    for (const auto& line : run.lines) {
        if (line.rfind("\n\u2713", 0) == 0 || line.rfind("\n\u2717", 0) == 0) continue;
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
