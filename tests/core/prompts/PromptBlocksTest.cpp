#include "core/prompts/PromptBlocks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "core/prompts/Golden.h"
#include "support/TempDir.h"

namespace scrivlet {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
namespace fs = std::filesystem;

const std::string kPrefix = "⟦invariants⟧\n\n⟦standards⟧\n\n⟦examples⟧";

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Every test starts and ends with no blocks loaded, so each sees the folder it sets up.
class PromptBlocksTest : public ::testing::Test {
protected:
    void SetUp() override { Prompts::resetLocalBlocksForTesting(); }
    void TearDown() override { Prompts::resetLocalBlocksForTesting(); }
};

// --- Which blocks a rewrite asks for -----------------------------------------------------------

TEST_F(PromptBlocksTest, Placeholders) {
    EXPECT_EQ(Prompts::placeholder("chat"), "⟦chat⟧");
    EXPECT_EQ(Prompts::systemPrefix(), kPrefix);
    EXPECT_EQ(Prompts::kMemoryHeader, "⟦memory-header⟧");
    EXPECT_TRUE(Prompts::isValidBlockName("surface-imageGen"));
    EXPECT_TRUE(Prompts::isValidBlockName("a1"));
    EXPECT_FALSE(Prompts::isValidBlockName(""));
    EXPECT_FALSE(Prompts::isValidBlockName("two words"));
    EXPECT_FALSE(Prompts::isValidBlockName("snake_case"));
    EXPECT_FALSE(Prompts::isValidBlockName("ünicode"));
}

TEST_F(PromptBlocksTest, EmailSystemPromptIsTheSameForEveryStyleTargetAndCapture) {
    const std::string expected = kPrefix + "\n\n⟦email-head⟧⟦closing-opening⟧⟦closing-english⟧⟦email-tail⟧";
    for (auto style : {ExpansionStyle::faithful, ExpansionStyle::engineered})
        for (auto target : {PromptTarget::flagParameterised, PromptTarget::conversational, PromptTarget::unknown})
            for (bool capture : {false, true})
                EXPECT_EQ(Prompts::system(RewriteMode::email, style, target, capture), expected);
}

TEST_F(PromptBlocksTest, AIPromptSystemPromptEnds) {
    EXPECT_EQ(Prompts::system(RewriteMode::aiPrompt, ExpansionStyle::engineered, PromptTarget::conversational, false),
              kPrefix + "\n\n⟦aiPromptEngineered⟧\n\n⟦directive-prose⟧");
    EXPECT_EQ(Prompts::system(RewriteMode::aiPrompt, ExpansionStyle::faithful, PromptTarget::flagParameterised, true),
              kPrefix + "\n\n⟦aiPromptFaithful⟧\n\n⟦directive-flags⟧\n\n⟦screenshotGuidance⟧");
    EXPECT_EQ(Prompts::system(RewriteMode::aiPrompt, ExpansionStyle::engineered, PromptTarget::unknown, false),
              kPrefix + "\n\n⟦aiPromptEngineered⟧\n\n⟦directive-prose⟧");
    EXPECT_EQ(Prompts::system(RewriteMode::chat, ExpansionStyle::engineered, PromptTarget::unknown, true),
              kPrefix + "\n\n⟦chat⟧");
    EXPECT_EQ(Prompts::system(RewriteMode::document, ExpansionStyle::faithful, PromptTarget::unknown, false),
              kPrefix + "\n\n⟦document⟧");
    EXPECT_EQ(Prompts::system(RewriteMode::generic, ExpansionStyle::faithful, PromptTarget::unknown, false),
              kPrefix + "\n\n⟦generic⟧");
}

TEST_F(PromptBlocksTest, SurfaceBlockSitsBetweenStyleAndTarget) {
    EXPECT_EQ(Prompts::modeTail(RewriteMode::aiPrompt, ExpansionStyle::engineered, PromptTarget::conversational,
                                SurfaceKind::imageGen, false, std::nullopt),
              "⟦aiPromptEngineered⟧\n\n⟦surface-imageGen⟧\n\n⟦directive-prose⟧");
    EXPECT_EQ(Prompts::modeTail(RewriteMode::aiPrompt, ExpansionStyle::faithful, PromptTarget::unknown,
                                SurfaceKind::imageOrVideo, true, std::nullopt),
              "⟦aiPromptFaithful⟧\n\n⟦surface-imageOrVideo⟧\n\n⟦directive-prose⟧\n\n⟦screenshotGuidance⟧");
    EXPECT_EQ(Prompts::modeTail(RewriteMode::aiPrompt, ExpansionStyle::engineered, PromptTarget::flagParameterised,
                                SurfaceKind::textChat, false, std::nullopt),
              "⟦aiPromptEngineered⟧\n\n⟦directive-flags⟧");
    struct Case {
        std::optional<SurfaceKind> surface;
        std::optional<std::string> block;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {SurfaceKind::textChat, std::nullopt},
        {SurfaceKind::imageGen, "⟦surface-imageGen⟧"},
        {SurfaceKind::videoGen, "⟦surface-videoGen⟧"},
        {SurfaceKind::search, "⟦surface-search⟧"},
        {SurfaceKind::grounded, "⟦surface-grounded⟧"},
        {SurfaceKind::codeBuilder, "⟦surface-codeBuilder⟧"},
        {SurfaceKind::codingAgent, "⟦surface-codingAgent⟧"},
        {SurfaceKind::imageOrVideo, "⟦surface-imageOrVideo⟧"},
    };
    for (const auto& c : cases) EXPECT_EQ(Prompts::surfaceGuidance(c.surface), c.block);
}

TEST_F(PromptBlocksTest, EmailClosingPairByLanguage) {
    const std::string english = "⟦email-head⟧⟦closing-opening⟧⟦closing-english⟧⟦email-tail⟧";
    const std::string other = "⟦email-head⟧⟦closing-opening⟧⟦closing-otherLanguage⟧⟦email-tail⟧";
    EXPECT_EQ(Prompts::email(std::nullopt), english);
    EXPECT_EQ(Prompts::email("English"), english);
    EXPECT_EQ(Prompts::email("english"), english);
    EXPECT_EQ(Prompts::email("english (US)"), english);
    EXPECT_EQ(Prompts::email("Portuguese"), other);
    EXPECT_EQ(Prompts::email("German"), other);
    EXPECT_EQ(Prompts::email("British English"), other);  // must start with "english"
}

// --- Golden system prompts --------------------------------------------------------------------

struct Variant {
    std::string file;
    RewriteMode mode;
    ExpansionStyle style;
    PromptTarget target;
    std::optional<SurfaceKind> surface;
    bool capture;
    std::optional<std::string> language;
};

const std::vector<Variant>& variants() {
    static const std::vector<Variant> v{
        {"email-english", RewriteMode::email, ExpansionStyle::engineered, PromptTarget::unknown, std::nullopt, false, "English"},
        {"email-portuguese", RewriteMode::email, ExpansionStyle::engineered, PromptTarget::unknown, std::nullopt, false, "Portuguese"},
        {"aiPrompt-engineered", RewriteMode::aiPrompt, ExpansionStyle::engineered, PromptTarget::conversational, SurfaceKind::textChat, false, std::nullopt},
        {"aiPrompt-engineered-capture", RewriteMode::aiPrompt, ExpansionStyle::engineered, PromptTarget::conversational, SurfaceKind::textChat, true, std::nullopt},
        {"aiPrompt-faithful", RewriteMode::aiPrompt, ExpansionStyle::faithful, PromptTarget::conversational, SurfaceKind::textChat, false, std::nullopt},
        {"aiPrompt-faithful-capture", RewriteMode::aiPrompt, ExpansionStyle::faithful, PromptTarget::conversational, SurfaceKind::textChat, true, std::nullopt},
        {"aiPrompt-imageGen-flags", RewriteMode::aiPrompt, ExpansionStyle::engineered, PromptTarget::flagParameterised, SurfaceKind::imageGen, false, std::nullopt},
        {"aiPrompt-imageGen-prose", RewriteMode::aiPrompt, ExpansionStyle::engineered, PromptTarget::conversational, SurfaceKind::imageGen, false, std::nullopt},
        {"chat", RewriteMode::chat, ExpansionStyle::engineered, PromptTarget::unknown, std::nullopt, false, std::nullopt},
        {"document", RewriteMode::document, ExpansionStyle::engineered, PromptTarget::unknown, std::nullopt, false, std::nullopt},
        {"generic", RewriteMode::generic, ExpansionStyle::engineered, PromptTarget::unknown, std::nullopt, false, std::nullopt},
    };
    return v;
}

// The request's system prompt as sent (placeholders): the prefix, a blank line and the tail the
// session builds with the rewrite's surface and language.
std::string sentSystem(const Variant& v) {
    return Prompts::systemPrefix() + "\n\n" + Prompts::modeTail(v.mode, v.style, v.target, v.surface, v.capture, v.language);
}

TEST_F(PromptBlocksTest, GoldenSystemPromptsAsSent) {
    for (const auto& v : variants()) testing::expectGolden("system/" + v.file + ".txt", sentSystem(v));
}

TEST_F(PromptBlocksTest, GoldenSystemPromptsExpanded) {
    ScopedEnv dir("LUMENO_PROMPTS_DIR", (testing::checkoutRoot() / "proxy" / "prompts").c_str());
    testing::expectGolden("system/prefix.expanded.txt", Prompts::expandLocally(Prompts::systemPrefix()));
    for (const auto& v : variants())
        testing::expectGolden("system/" + v.file + ".tail.expanded.txt",
                              Prompts::readableTail(v.mode, v.style, v.target, v.surface, v.capture, v.language));
}

// --- Local expansion -------------------------------------------------------------------------

TEST_F(PromptBlocksTest, TextWithoutPlaceholdersNeedsNoFolder) {
    ScopedEnv dir("LUMENO_PROMPTS_DIR", "/nonexistent/folder/for/blocks");
    EXPECT_EQ(Prompts::expandLocally("plain text, no brackets"), "plain text, no brackets");
    EXPECT_EQ(Prompts::expandLocally(""), "");
}

TEST_F(PromptBlocksTest, MissingFolderAndEmptyFolderGiveMissingFiles) {
    {
        ScopedEnv dir("LUMENO_PROMPTS_DIR", "/nonexistent/folder/for/blocks");
        try {
            Prompts::expandLocally("⟦chat⟧");
            FAIL() << "expected missingFiles";
        } catch (const Prompts::BlockError& e) {
            EXPECT_EQ(e.kind(), Prompts::BlockError::Kind::missingFiles);
            EXPECT_EQ(e.payload(), "/nonexistent/folder/for/blocks");
            EXPECT_EQ(e.errorDescription(),
                      "The prompt text is not in this build (it lives in proxy/prompts). Direct mode needs a checkout: "
                      "looked in /nonexistent/folder/for/blocks. Set LUMENO_PROMPTS_DIR to the folder if it is "
                      "elsewhere.");
        }
    }
    TempDir empty;
    writeFile(empty / "notes.txt", "not a block");
    writeFile(empty / "chat.MD", "wrong case of the suffix");
    ScopedEnv dir("LUMENO_PROMPTS_DIR", empty.path().c_str());
    try {
        Prompts::expandLocally("⟦chat⟧");
        FAIL() << "expected missingFiles";
    } catch (const Prompts::BlockError& e) {
        EXPECT_EQ(e.kind(), Prompts::BlockError::Kind::missingFiles);
        EXPECT_EQ(e.payload(), empty.path().string());
    }
    // A failed load is not remembered: once a block file appears, the next call loads it.
    writeFile(empty / "chat.md", "CHAT");
    EXPECT_EQ(Prompts::expandLocally("⟦chat⟧"), "CHAT");
}

TEST_F(PromptBlocksTest, ExpansionRules) {
    TempDir folder;
    writeFile(folder / "chat.md", "CHAT TEXT\n");
    writeFile(folder / "a-1.md", "A ⟦chat⟧ B");  // a placeholder inside a block is not expanded again
    writeFile(folder / "bad.md", std::string("\xff\xfe not utf-8"));
    ScopedEnv dir("LUMENO_PROMPTS_DIR", folder.path().c_str());

    struct Case {
        std::string in, out;
    } cases[] = {
        {"x ⟦chat⟧ y", "x CHAT TEXT\n y"},
        {"⟦a-1⟧", "A ⟦chat⟧ B"},
        {"⟦⟧ stays", "⟦⟧ stays"},
        {"⟦two words⟧ stays", "⟦two words⟧ stays"},
        {"⟦snake_case⟧ stays", "⟦snake_case⟧ stays"},
        {"lone ⟦chat and the rest", "lone ⟦chat and the rest"},
        {"⟦chat⟧⟦chat⟧", "CHAT TEXT\nCHAT TEXT\n"},
        {"end ⟧ only", "end ⟧ only"},
    };
    for (const auto& c : cases) EXPECT_EQ(Prompts::expandLocally(c.in), c.out) << c.in;

    try {
        Prompts::expandLocally("⟦chat⟧ then ⟦nosuch⟧");
        FAIL() << "expected unknownBlock";
    } catch (const Prompts::BlockError& e) {
        EXPECT_EQ(e.kind(), Prompts::BlockError::Kind::unknownBlock);
        EXPECT_EQ(e.payload(), "nosuch");
        EXPECT_EQ(std::string(e.what()), "Prompt block \"nosuch\" has no file in proxy/prompts.");
    }
    // The file that is not UTF-8 was skipped.
    EXPECT_THROW(Prompts::expandLocally("⟦bad⟧"), Prompts::BlockError);
    EXPECT_EQ(Prompts::localBlocks().size(), 2u);
}

TEST_F(PromptBlocksTest, ReadableTailFallsBackToPlaceholders) {
    ScopedEnv dir("LUMENO_PROMPTS_DIR", "/nonexistent/folder/for/blocks");
    EXPECT_EQ(Prompts::readableTail(RewriteMode::chat, ExpansionStyle::engineered, PromptTarget::unknown, std::nullopt,
                                    false, std::nullopt),
              "⟦chat⟧");
}

TEST_F(PromptBlocksTest, LocalPromptsDirectory) {
    {
        ScopedEnv dir("LUMENO_PROMPTS_DIR", "/some/where");
        EXPECT_EQ(Prompts::localPromptsDirectory(), fs::path("/some/where"));
    }
    {
        ScopedEnv dir("LUMENO_PROMPTS_DIR", "");  // empty counts as unset
        EXPECT_EQ(Prompts::localPromptsDirectory("/checkout"), fs::path("/checkout/proxy/prompts"));
    }
    ScopedEnv dir("LUMENO_PROMPTS_DIR", nullptr);
    EXPECT_EQ(Prompts::localPromptsDirectory(), Prompts::sourceRoot() / "proxy" / "prompts");
    EXPECT_TRUE(fs::is_directory(Prompts::localPromptsDirectory())) << Prompts::localPromptsDirectory();
}

// --- The real block folder --------------------------------------------------------------------

// Every placeholder the program emits: the prefix, every tail of every mode, style, target,
// surface, capture and language, and the memory header.
std::set<std::string> everyEmittedPlaceholder() {
    std::vector<std::string> texts{Prompts::systemPrefix(), std::string(Prompts::kMemoryHeader)};
    std::vector<std::optional<SurfaceKind>> surfaces{std::nullopt,           SurfaceKind::textChat, SurfaceKind::imageGen,
                                                     SurfaceKind::videoGen,  SurfaceKind::search,   SurfaceKind::grounded,
                                                     SurfaceKind::codeBuilder, SurfaceKind::codingAgent,
                                                     SurfaceKind::imageOrVideo};
    for (auto mode : allCases<RewriteMode>())
        for (auto style : allCases<ExpansionStyle>())
            for (auto target : {PromptTarget::flagParameterised, PromptTarget::conversational, PromptTarget::unknown})
                for (const auto& surface : surfaces)
                    for (bool capture : {false, true})
                        for (const std::optional<std::string>& language :
                             {std::optional<std::string>(), std::optional<std::string>("English"),
                              std::optional<std::string>("German")})
                            texts.push_back(Prompts::modeTail(mode, style, target, surface, capture, language));
    std::set<std::string> names;
    std::regex placeholder("⟦([A-Za-z0-9-]+)⟧");
    for (const auto& t : texts)
        for (std::sregex_iterator it(t.begin(), t.end(), placeholder), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

TEST_F(PromptBlocksTest, EveryEmittedPlaceholderExpandsFromTheCheckout) {
    ScopedEnv dir("LUMENO_PROMPTS_DIR", (testing::checkoutRoot() / "proxy" / "prompts").c_str());
    auto names = everyEmittedPlaceholder();
    EXPECT_EQ(names.size(), 24u);
    for (const auto& name : names) {
        std::string expanded;
        EXPECT_NO_THROW(expanded = Prompts::expandLocally(Prompts::placeholder(name))) << name;
        EXPECT_EQ(expanded.find("⟦"), std::string::npos) << name;
        EXPECT_FALSE(expanded.empty()) << name;
    }
    EXPECT_NO_THROW(Prompts::expandLocally("⟦team-rules-head⟧\n\n"));
}

}  // namespace
}  // namespace scrivlet
