#include "PromptBlocks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

namespace scrivlet::proxy {
namespace {

TEST(PromptBlocks, LoadsTheMarkdownFilesOfTheFolder) {
    testing::TempDir dir;
    std::ofstream(dir / "chat.md") << "Write like a chat.\n";
    std::ofstream(dir / "team-rules-head.md") << "These rules come first.";
    std::ofstream(dir / "notes.txt") << "not a block";
    std::ofstream(dir / "broken.md") << "bad \xFF byte";
    const auto blocks = PromptBlocks::load(dir.path().string());
    EXPECT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks["chat"], "Write like a chat.\n");
    EXPECT_EQ(blocks["team-rules-head"], "These rules come first.");
    EXPECT_EQ(blocks["broken"], "");
    EXPECT_EQ(PromptBlocks::load((dir / "missing").string()).size(), 0u);
}

TEST(PromptBlocks, ExpandsPlaceholdersOnce) {
    const PromptBlocks blocks({{"a", "A"}, {"b-2", "[\u27E6a\u27E7]"}});
    struct Case {
        std::string in;
        std::string out;
        std::optional<std::string> unknown;
    };
    const Case cases[] = {
        {"plain", "plain", std::nullopt},
        {"\u27E6a\u27E7\n\n\u27E6b-2\u27E7", "A\n\n[\u27E6a\u27E7]", std::nullopt},  // inserted text is not rescanned
        {"\u27E6not a name\u27E7 \u27E6\u27E7", "\u27E6not a name\u27E7 \u27E6\u27E7", std::nullopt},
        {"open \u27E6a", "open \u27E6a", std::nullopt},
        {"x \u27E6missing\u27E7", "x ", "missing"},
    };
    for (const auto& c : cases) {
        const auto e = blocks.expand(c.in);
        EXPECT_EQ(e.unknownBlock, c.unknown) << c.in;
        EXPECT_EQ(e.text, c.out) << c.in;
    }
}

}  // namespace
}  // namespace scrivlet::proxy
