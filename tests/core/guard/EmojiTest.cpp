/*
 * Checks which characters count as emoji, which words count as laughter, and how emoji that the
 * draft does not have are taken out of an output. The removal is tested by its exact remaining
 * text, because the white space around an emoji has to be tidied without touching the layout
 * elsewhere. The shared suite rows then run through the same functions.
 */
#include "core/guard/Emoji.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include <optional>
#include <string>
#include <vector>

#include "core/text/Unicode.h"

namespace scrivlet {
namespace {

TEST(IsEmoji, PictographsButNotSymbolsOrDigits) {
    // One argument is one whole grapheme, however many code points it has: a skin tone, a joined
    // family or a flag made of two regional letters is judged as a unit.
    for (const char* c : {"🚨", "😅", "👍🏽", "❤️", "☀", "✈️", "👨‍👩‍👧", "🇫🇷", "⭐", "🙏"})
        EXPECT_TRUE(OutputGuard::isEmoji(c)) << c;
    // Unicode gives digits, "#", "©" and "™" the Emoji property, so that property alone would
    // wrongly accept them. The empty string has to give false too.
    for (const char* c : {"✓", "©", "©️", "3", "→", "★", "a", "#", "™", " ", ""})
        EXPECT_FALSE(OutputGuard::isEmoji(c)) << c;
    // Takes the symbols from the text splitter, so the spaces between them are judged as well.
    for (std::string_view c : text::graphemes("✓ © 3 → ★")) EXPECT_FALSE(OutputGuard::isEmoji(c)) << c;
}

TEST(Laughter, WholeWordsInSeveralLanguages) {
    // Matches ignore case but come back in text order, spelled as they were written.
    EXPECT_EQ(OutputGuard::laughter("haha ok LOL, kkkk rsrs jajaja mdr xD hehe"),
              (std::vector<std::string>{"haha", "LOL", "kkkk", "rsrs", "jajaja", "mdr", "xD", "hehe"}));
    // Laughter inside a longer word does not count, and "kk" is too short where "kkkk" is enough.
    EXPECT_TRUE(OutputGuard::laughter("lollipop and shahaha and kk").empty());
}

TEST(RulesAskForEmoji, Table) {
    // No rules at all means no request. A line that asks is enough even beside one that says to
    // avoid emoji, but "do not add" is not an ask.
    struct Case {
        std::optional<std::string> rules;
        bool asks;
    } cases[] = {
        {std::nullopt, false},
        {"- Avoid emoji in email\n- Add an EMOJI to chat messages", true},
        {"- do not add emojis", false},
        {"- Keep it short", false},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::rulesAskForEmoji(c.rules), c.asks) << c.rules.value_or("(none)");
}

TEST(StrippingAddedEmoji, Table) {
    // The rows leave out the flag, so it takes its default of false and stripping is on. After a
    // removal one space stays between words, none before a comma, and none is put in where "nice"
    // and "work" had none.
    struct Case {
        std::string draft, output, expected;
        bool allowed = false;
    } cases[] = {
        {"done", "done 👍🏽", "done"},             // a variant is another emoji
        {"done 👍", "done 👍🏽", "done"},
        {"great work", "great 🙌🙌 work!", "great work!"},
        {"ok", "ok 🙌, thanks", "ok, thanks"},
        {"nice", "nice🙌work", "nicework"},
        {"lol lmao ok", "😂 😂 ok", "lol lmao ok"},  // lost laughs take the emoji's places in order
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputGuard::strippingAddedEmoji(c.draft, c.output, c.allowed), c.expected) << c.output;
}

// Taking out one emoji leaves every other line exactly as it was: indentation of code and nested
// lists included, and the indentation of the emoji's own line too.
TEST(StrippingAddedEmoji, KeepsIndentationOfEveryLine) {
    // Uses indents of two and four spaces, so collapsing double spaces across the text would show
    // up at once.
    const std::string draft = "steps:\n- build\n  - run `make`\n\n    if (x) {\n        y();\n    }";
    // At the start of a line the space after the emoji goes and the indent stays: "  🔧 run"
    // becomes "  run". At the end of a line the space before it goes.
    struct Case {
        std::string output, expected;
    } cases[] = {
        {"steps: 🚀\n- build\n  - run `make`\n\n    if (x) {\n        y();\n    }",
         "steps:\n- build\n  - run `make`\n\n    if (x) {\n        y();\n    }"},
        {"steps:\n- build\n  - 🔧 run `make`\n\n    if (x) {\n        y();\n    }",
         "steps:\n- build\n  - run `make`\n\n    if (x) {\n        y();\n    }"},
        {"steps:\n- build\n  🔧 run `make`\n    if (x) {", "steps:\n- build\n  run `make`\n    if (x) {"},
        {" 🎉 done", " done"},
        {"\tdone 🎉", "\tdone"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::strippingAddedEmoji(draft, c.output, false), c.expected) << c.output;
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(Emoji, TheSuiteRows) {
    // Only here can the flag be true, as it comes from the row.
    suite::expectSuiteRows(cases::FidelityOp::strippingAddedEmoji, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::strippingAddedEmoji(r.draft, r.output, r.flag)); });
    // The row's draft field carries the rules text for this operation.
    suite::expectSuiteRows(cases::FidelityOp::rulesAskForEmoji, [](const cases::FidelityRow& r) { return cases::truthOutcome(OutputGuard::rulesAskForEmoji(r.draft)); });
    // isEmoji judges one grapheme at a time, so the text is split first and one hit decides.
    suite::expectSuiteRows(cases::FidelityOp::anyEmoji, [](const cases::FidelityRow& r) { bool any = false; for (const auto c : text::graphemes(r.draft)) any = any || OutputGuard::isEmoji(c); return cases::truthOutcome(any); });
}

}  // namespace
}  // namespace scrivlet
