// The guard suite's rules section: it passes on this checkout, leaves the rules preview and the
// stored rules as it found them, and without the block folder it says what it skipped and fails
// the one check that needs the blocks' words.
#include "tools/RulesChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/prompts/PromptBlocks.h"
#include "core/prompts/Rules.h"
#include "support/TempDir.h"
#include "tools/GuardFixture.h"

namespace scrivlet::GuardChecks {
namespace {

struct Line {
    std::string name;
    bool passed;
    std::string detail;
};

std::vector<Line> runSection() {
    std::vector<Line> lines;
    rulesAndPromptWording([&](std::string_view name, bool passed, std::string_view detail) {
        lines.push_back({std::string(name), passed, std::string(detail)});
    });
    return lines;
}

const Line* named(const std::vector<Line>& lines, const std::string& prefix) {
    for (const auto& line : lines)
        if (line.name.rfind(prefix, 0) == 0) return &line;
    return nullptr;
}

class RulesChecksTest : public ::testing::Test {
protected:
    void SetUp() override { PersonalRules::resetForTesting(); }
    void TearDown() override {
        PersonalRules::resetForTesting();
        Prompts::resetLocalBlocksForTesting();
    }
    GuardFixture::Environment environment;
};

TEST_F(RulesChecksTest, PassesAndPutsThePreviewBack) {
    PersonalRules::write({Rule{"S1", "Stored rule", "Mail"}});
    for (const auto& before : {std::optional<std::vector<Rule>>(), std::optional<std::vector<Rule>>({Rule{"P1", "Mine", ""}})}) {
        PersonalRules::setPreview(before);
        const auto lines = runSection();
        EXPECT_EQ(lines.size(), 25u);
        for (const auto& line : lines) EXPECT_TRUE(line.passed) << line.name << "  \u2014 " << line.detail;
        EXPECT_EQ(PersonalRules::preview(), before);
        EXPECT_EQ(PersonalRules::stored(), (std::vector<Rule>{Rule{"S1", "Stored rule", "Mail"}}));
        const Line* block = named(lines, "rules precedence: the proxy's team block");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->detail, "");  // the checkout has the service source: it was read, not skipped
        EXPECT_EQ(named(lines, "rules: the setup asks")->detail, "8 questions");
        EXPECT_EQ(named(lines, "prompt does not use the em dash")->detail, "found 1");
    }
}

TEST_F(RulesChecksTest, WithoutTheBlockFolderTheServiceCheckIsSkipped) {
    testing::TempDir root;
    std::filesystem::create_directories(root / "prompts");
    testing::ScopedEnv dir("LUMENO_PROMPTS_DIR", (root / "prompts").c_str());
    Prompts::resetLocalBlocksForTesting();
    const auto lines = runSection();
    const Line* block = named(lines, "rules precedence: the proxy's team block");
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->passed);
    EXPECT_EQ(block->detail, "proxy source not in this checkout; skipped");
    std::vector<std::string> failed;
    for (const auto& line : lines)
        if (!line.passed) failed.push_back(line.name);
    EXPECT_EQ(failed, std::vector<std::string>{"the em dash ban is still stated"});

    // A service source beside the folder that lacks the team block's entry fails the check.
    std::filesystem::create_directories(root / "src");
    std::ofstream(root / "src" / "main.cpp") << "int main() {}\n";
    EXPECT_FALSE(named(runSection(), "rules precedence: the proxy's team block")->passed);
}

}  // namespace
}  // namespace scrivlet::GuardChecks
