#include "core/guard/GeneratorPromptRepairs.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include <string>
#include <vector>

namespace scrivlet {
namespace {

struct Case {
    std::string draft, output, expected;
};

const std::string founder =
    "prompt: a tired founder at 2am in a dark office, laptop glow, film grain, --ar 16:9 --v 6";

TEST(StrippingFiller, Table) {
    const Case cases[] = {
        {founder, "a tired founder at 2am, film grain, cinematic, high quality --ar 16:9 --v 6",
         "a tired founder at 2am, film grain --ar 16:9 --v 6"},
        {"a cat", "a cat, with a beautiful sunset --ar 1:1", "a cat, with a beautiful sunset --ar 1:1"},  // says more
        {"a cat", "a cat on a sill 8k --ar 1:1", "a cat on a sill 8k --ar 1:1"},                          // no comma
        {"a cat", "8k, masterpiece", "8k, masterpiece"},                                                    // all filler
        {"a cat", "a cat on a sill, 8K.", "a cat on a sill."},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::strippingFiller(c.draft, c.output), c.expected) << c.output;
}

TEST(StrippingStyleWords, Table) {
    const Case cases[] = {
        {"a red fox in snow", "a red fox sitting in snow, close-up, soft light, photorealistic, cinematic --ar 3:2",
         "a red fox sitting in snow, close-up, soft light --ar 3:2"},
        {"a ship", "a ship at sea, oil painting style, dusk", "a ship at sea, dusk"},
        {"a ship", "a ship at sea, anime style style, dusk", "a ship at sea, dusk"},  // a term takes one " style"
        {"a ship, 35mm", "a ship, 35mm film, cinematic --v 6", "a ship --v 6"},  // "35mm film" goes first
        {"a ship, 35mm film", "a ship, 35mm film, cinematic --v 6", "a ship, 35mm film --v 6"},
        {"a ship", "photorealistic, a ship", "a ship"},
        {"a cinematic ship", "a cinematic ship", "a cinematic ship"},
        // The commas are tidied with or without a term taken out, white space outside ASCII too.
        {"a ship", "a ship, , dusk", "a ship, dusk"},
        {"a ship", "\u00A0, a ship", "a ship"},
        {"a ship", "a ship,\u00A0--v 6", "a ship --v 6"},
        {"a ship", "a ship, dusk,\u3000,", "a ship, dusk,"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::strippingStyleWords(c.draft, c.output), c.expected) << c.output;
    // A term is found wherever it lies in a long text, across the blocks the text is read in.
    const std::string pad(16 * 1024 - 5, 'x');
    EXPECT_EQ(OutputGuard::strippingStyleWords("a ship", pad + ", Cinematic"), pad);
    EXPECT_EQ(OutputGuard::strippingStyleWords("a ship", pad + pad + ", 8k, dusk"), pad + pad + ", dusk");
    // A text outside ASCII is folded whole; a term may end it.
    EXPECT_EQ(OutputGuard::strippingStyleWords("a ship", pad + ", caf\u00E9 au lait, CINEMATIC, 4K"),
              pad + ", caf\u00E9 au lait");
    EXPECT_EQ(OutputGuard::styleTermsLongestFirst().front(), "oil painting style");
    EXPECT_EQ(OutputGuard::styleTermsLongestFirst().back(), "4k");
    EXPECT_EQ(OutputGuard::styleTermsLongestFirst()[12], "award-winning");  // equal lengths keep table order
    EXPECT_EQ(OutputGuard::styleTermsLongestFirst()[13], "award winning");
}

TEST(StrippingAskBack, Table) {
    const Case cases[] = {
        {"make a video of our sneaker spinning",
         "A sneaker spinning, one continuous shot. State what you assume about the shoe's material, and let me know "
         "if any of those should change.",
         "A sneaker spinning, one continuous shot."},
        {"a cat", "Let me know if you want changes.", "Let me know if you want changes."},  // nothing would be left
        {"a cat, let me know", "A cat. Let me know what you think.", "A cat. Let me know what you think."},
        {"a cat", "A cat on a mat.\nConfirm the colours you want.", "A cat on a mat."},
        {"a cat", "A cat. Colour of your choice! A mat.", "A cat. A mat."},
        // The key phrases in any case, also where only case folding makes them equal ("ſ" is s).
        {"a cat", "A cat. TELL ME IF it works.", "A cat."},
        {"a cat", "A cat. ſtate what you assume.", "A cat."},
        {"a cat, LET ME KNOW", "A cat. Let me know what you think.", "A cat. Let me know what you think."},
        {"a cat", "  A cat on a mat.\n", "A cat on a mat."},  // nothing asked back: trimmed all the same
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::strippingAskBack(c.draft, c.output), c.expected) << c.output;
}

TEST(StrippingAddedContent, Table) {
    const Case cases[] = {
        {"portrait of an old fisherman",
         "portrait of an old fisherman, weathered face and hands, warm golden light from one side, contemplative "
         "expression, seated pose, muted earth tones --ar 2:3",
         "portrait of an old fisherman, warm golden light from one side, muted earth tones --ar 2:3"},
        {"a street", "a street. At night, rain, fog, neon", "a street. At night, rain, fog, neon"},  // two sentences
        {"a street", "a street, rain\nfog, neon", "a street, rain\nfog, neon"},                    // two lines
        {"a street", "smiling face, rain, neon", "smiling face, neon"},  // the first segment always stays
        {"a street in the rain", "a street, heavy rain, neon, fog.", "a street, heavy rain, neon."},
        {"a street", "a street, rain, fog", "a street, rain, fog"},  // only one would be left
        {"a street", "a street, rain, neon, fog.", "a street, neon."},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::strippingAddedContent(c.draft, c.output), c.expected) << c.output;
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(GeneratorPromptRepairs, TheSuiteRows) {
    suite::expectSuiteRows(cases::FidelityOp::strippingFiller, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::strippingFiller(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::strippingStyleWords, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::strippingStyleWords(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::strippingAskBack, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::strippingAskBack(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::strippingAddedContent, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::strippingAddedContent(r.draft, r.output)); });
}

}  // namespace
}  // namespace scrivlet
