// The block texts of proxy/prompts hold what the self-test suites look for, checked here the same way the
// suites will check them, so that an edit of a block that breaks a suite shows up at once.
#include <gtest/gtest.h>

#include <string>

#include "core/prompts/Golden.h"
#include "core/prompts/PromptBlocks.h"
#include "support/TempDir.h"

namespace scrivlet {
namespace {

using testing::ScopedEnv;

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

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
    for (std::string phrase :
         {"`assumed:`", "`chose:`", "A guess that is in the text and not in a flagged line",
          "At no step is the output a question back to the user", "only one per rewrite", "Step 4 is for briefs",
          "a brief to a generator or a coding tool", "A guess with no flagged line is never shipped",
          "Never add follow-up requests the user did not make", "the question a follow-up exists to ask",
          "asked it to state assumptions", "Draft: \"help me write something for work\"",
          "Right: \"Help me write something for work.\"", "It never means saying that you left it alone"})
        EXPECT_NE(p.find(phrase), std::string::npos) << phrase;
    EXPECT_EQ(p.find("at most two such slots"), std::string::npos);
    EXPECT_EQ(p.find("assumed: general fitness, four weeks"), std::string::npos);
}

TEST_F(BlockTextsTest, ReadableTailsOfSurfacesAndModes) {  // the tails of surfaces and modes
    EXPECT_NE(tail(RewriteMode::aiPrompt, SurfaceKind::imageGen).find("A BARE SUBJECT IS NOT A PROMPT"), std::string::npos);
    EXPECT_NE(tail(RewriteMode::aiPrompt, SurfaceKind::search).find("questions aimed at the person typing"), std::string::npos);
    std::string email = tail(RewriteMode::email);
    EXPECT_NE(email.find("A follow-up with no ask gets the ask, flagged"), std::string::npos);
    EXPECT_NE(email.find("no deadline, no consequence, no second topic"), std::string::npos);
    std::string chat = tail(RewriteMode::chat);
    EXPECT_NE(chat.find("A pointer the context resolves is resolved; one it does not is kept"), std::string::npos);
    EXPECT_NE(chat.find("Blank lines the draft already has are kept"), std::string::npos);
    EXPECT_EQ(chat.find("No paragraph breaks."), std::string::npos);
    EXPECT_NE(chat.find("Do not add paragraph breaks the draft does not have"), std::string::npos);
    EXPECT_NE(chat.find("is not throat-clearing"), std::string::npos);
    EXPECT_NE(tail(RewriteMode::generic).find("Keep the shape the draft came in"), std::string::npos);
}

TEST_F(BlockTextsTest, EmailClosingsInEnglishAndAnotherLanguage) {
    std::string german = tail(RewriteMode::email, std::nullopt, "German");
    std::string english = tail(RewriteMode::email, std::nullopt, "English");
    for (std::string closing : {"Kind regards,", "Cheers,"}) {
        EXPECT_EQ(german.find(closing), std::string::npos) << closing;
        EXPECT_NE(english.find(closing), std::string::npos) << closing;
    }
    EXPECT_EQ(count(german, "\"Thanks"), 1u);
    EXPECT_NE(english.find("\"Thanks,\""), std::string::npos);
    EXPECT_NE(tail(RewriteMode::email).find("Kind regards,"), std::string::npos);
    EXPECT_NE(german.find("Never an English closing"), std::string::npos);
    auto reused = english.find("reused, never replaced"), kind = english.find("Kind regards,");
    ASSERT_NE(reused, std::string::npos);
    ASSERT_NE(kind, std::string::npos);
    EXPECT_LT(reused, kind);
    for (const std::string* t : {&english, &german})
        for (std::string phrase : {"Add one on its own line at the end", "Keep the closing that is there",
                                   "on the line under that closing"})
            EXPECT_NE(t->find(phrase), std::string::npos) << phrase;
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
        if (name == "invariants") continue;
        EXPECT_EQ(text.find("—"), std::string::npos) << name;
        EXPECT_EQ(text.find("–"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace scrivlet
