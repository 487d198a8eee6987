// The block texts of proxy/prompts hold what the self-test suites look for, checked here the same way the
// suites will check them, so that an edit of a block that breaks a suite shows up at once.
#include <gtest/gtest.h>

#include <string>

#include "core/prompts/Golden.h"
#include "core/prompts/PromptBlocks.h"
#include "support/TempDir.h"
#include "tools/cases/ClosingCases.h"
#include "tools/cases/CommentaryCases.h"
#include "tools/cases/PromptWordingCases.h"
#include "tools/cases/TrailerCases.h"

namespace scrivlet {
namespace {

using testing::ScopedEnv;

// Counts matches that do not overlap, since the search resumes behind the last match. The part
// must not be empty: an empty one matches where the search stands, so the loop would never end.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The variable is set by a member, so it is in place before SetUp runs and is still there during
// TearDown. The first reset drops blocks an earlier test may have loaded from elsewhere, the
// second keeps the checkout's blocks from reaching the next test.
class BlockTextsTest : public ::testing::Test {
protected:
    void SetUp() override { Prompts::resetLocalBlocksForTesting(); }
    void TearDown() override { Prompts::resetLocalBlocksForTesting(); }
    ScopedEnv dir{"LUMENO_PROMPTS_DIR", (testing::checkoutRoot() / "proxy" / "prompts").c_str()};

    std::string prefix() { return Prompts::expandLocally("⟦invariants⟧\n\n⟦standards⟧\n\n⟦examples⟧"); }
    std::string tail(RewriteMode mode, std::optional<SurfaceKind> surface = std::nullopt,
                     std::optional<std::string> language = std::nullopt) {
        return Prompts::readableTail(mode, ExpansionStyle::engineered, PromptTarget::unknown, surface, false, language);
    }
};

TEST_F(BlockTextsTest, DashBanOfTheSystemPrompt) {
    std::string text = prefix();
    for (std::string mode : {"⟦aiPromptEngineered⟧\n\n⟦directive-prose⟧",
                             "⟦email-head⟧⟦closing-opening⟧⟦closing-english⟧⟦email-tail⟧", "⟦chat⟧", "⟦document⟧",
                             "⟦generic⟧"})
        text += Prompts::expandLocally(mode) + "\n";
    // The limit is one, not zero, because the ban may show the character it forbids. It holds for
    // the prefix and all five mode texts together, so two blocks with one em dash each already
    // fail.
    EXPECT_LE(count(text, "—"), 1u);
    EXPECT_LE(count(text, "–"), 1u);
    EXPECT_NE(text.find("Never use em dashes"), std::string::npos);
}

TEST_F(BlockTextsTest, TeamBlockSaysItWins) {
    EXPECT_NE(Prompts::expandLocally("⟦team-rules-head⟧\n\n").find("These rules come first: where the person's own standing rules"),
              std::string::npos);
}

TEST_F(BlockTextsTest, PrefixTeachesTheFlagPrefixesAndTheLadder) {  // the flag prefixes and the style ladder
    std::string p = prefix();
    for (const std::string_view prefix : cases::kFlagPrefixes)
        EXPECT_NE(p.find("`" + std::string(prefix) + "`"), std::string::npos) << prefix;
    for (const auto& row : cases::kBlockSentences) {
        for (const auto& phrase : row.holds) EXPECT_NE(p.find(phrase), std::string::npos) << row.name;
        for (const auto& phrase : row.lacks) EXPECT_EQ(p.find(phrase), std::string::npos) << row.name;
    }
    EXPECT_NE(p.find("It never means saying that you left it alone"), std::string::npos);
}

TEST_F(BlockTextsTest, ReadableTailsOfSurfacesAndModes) {  // the tails of surfaces and modes
    for (const auto& row : cases::kTailCases) {
        const std::string t = tail(row.mode, row.surface);
        for (const auto& phrase : row.holds) EXPECT_NE(t.find(phrase), std::string::npos) << row.name;
    }
    // The row's flag is compared with whether the phrase was found, so a row can demand that a
    // phrase is absent from a mode's tail as well as present.
    for (const auto& row : cases::kChatShapeTailRows)
        EXPECT_EQ(tail(row.mode).find(row.phrase) != std::string::npos, row.holds) << row.name;
}

TEST_F(BlockTextsTest, EmailClosingsInEnglishAndAnotherLanguage) {
    std::string german = tail(RewriteMode::email, std::nullopt, "German");
    std::string english = tail(RewriteMode::email, std::nullopt, "English");
    for (const std::string_view closing : cases::kEnglishClosings) {
        EXPECT_EQ(german.find(closing), std::string::npos) << closing;
        EXPECT_NE(english.find(closing), std::string::npos) << closing;
    }
    // The German tail may still quote a thanks once, although none of the listed English closings
    // may appear in it.
    EXPECT_EQ(count(german, "\"Thanks"), 1u);
    EXPECT_NE(english.find(cases::kThanksQuoted), std::string::npos);
    // With no language given, the email tail offers the English closings too.
    EXPECT_NE(tail(RewriteMode::email).find(cases::kEnglishClosings.front()), std::string::npos);
    EXPECT_NE(german.find(cases::kNoEnglishClosing), std::string::npos);
    auto reused = english.find(cases::kReuseStated), kind = english.find(cases::kEnglishClosings.front());
    // Both positions must be real before they are compared. npos is the largest size_t, so a
    // missing closing would otherwise pass as standing after the reuse sentence.
    ASSERT_NE(reused, std::string::npos);
    ASSERT_NE(kind, std::string::npos);
    EXPECT_LT(reused, kind);
    for (const std::string* t : {&english, &german})
        for (const auto& row : cases::kClosingPhrases) EXPECT_NE(t->find(row.phrase), std::string::npos) << row.phrase;
}

TEST_F(BlockTextsTest, MemoryHeader) {
    std::string header = Prompts::expandLocally(Prompts::kMemoryHeader);
    EXPECT_NE(header.find("WHO YOU ARE WRITING AS"), std::string::npos);
    EXPECT_EQ(header.find("—"), std::string::npos);
    // The memory cuts its own part to 1200 characters; the expanded block stays under 1800.
    EXPECT_LT(header.size(), 600u);
}

TEST_F(BlockTextsTest, NoBlockUsesADashOutsideTheBan) {
    for (const auto& [name, text] : Prompts::localBlocks()) {
        // This block is let off here, but prefix() expands it, so DashBanOfTheSystemPrompt still
        // holds it to one dash of each kind.
        if (name == "invariants") continue;
        EXPECT_EQ(text.find("—"), std::string::npos) << name;
        EXPECT_EQ(text.find("–"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace scrivlet
