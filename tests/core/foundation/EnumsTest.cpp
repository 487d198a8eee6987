#include "core/foundation/Enums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace scrivlet {
namespace {

// Every raw value is written out here a second time, as the stored settings and the service
// know it, so a change in the header shows up as a failing row.
TEST(Enums, RewriteModeRawValues) {
    const std::vector<std::pair<RewriteMode, std::string>> rows{
        {RewriteMode::aiPrompt, "AI prompt"}, {RewriteMode::email, "Email"},   {RewriteMode::chat, "Chat"},
        {RewriteMode::document, "Document"},  {RewriteMode::generic, "Text"},
    };
    ASSERT_EQ(allCases<RewriteMode>().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [mode, raw] = rows[i];
        EXPECT_EQ(allCases<RewriteMode>()[i], mode) << raw;
        EXPECT_EQ(rawValue(mode), raw);
        EXPECT_EQ(rewriteModeFromRaw(raw), mode);
        EXPECT_EQ(fromRaw<RewriteMode>(raw), mode);
    }
    for (const char* unknown : {"text", "TEXT", "ai prompt", "AI Prompt", "Text ", " Email", "", "generic", "aiPrompt"})
        EXPECT_EQ(rewriteModeFromRaw(unknown), std::nullopt) << unknown;
}

TEST(Enums, FormalityRawValues) {
    const std::vector<std::pair<Formality, int>> rows{
        {Formality::casual, 1}, {Formality::neutral, 3}, {Formality::formal, 5}};
    ASSERT_EQ(allCases<Formality>().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [f, raw] = rows[i];
        EXPECT_EQ(allCases<Formality>()[i], f);
        EXPECT_EQ(rawValue(f), raw);
        EXPECT_EQ(rawValue(f), 2 * static_cast<int>(i) + 1);
        EXPECT_EQ(formalityFromRaw(raw), f);
        EXPECT_EQ(fromRaw<Formality>(raw), f);
    }
    for (int unknown : {0, 2, 4, 6, 7, -1, 3000000})
        EXPECT_EQ(formalityFromRaw(unknown), std::nullopt) << unknown;
}

// The caret panel's keys 1 to 3 are a mapping of their own beside the stored values 1, 3 and 5.
TEST(Enums, FormalityPanelKeys) {
    const auto tones = allCases<Formality>();
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(panelKey(tones[i]), static_cast<int>(i) + 1);
        EXPECT_EQ(formalityFromPanelKey(static_cast<int>(i) + 1), tones[i]);
    }
    for (int unknown : {0, 4, 5, -1}) EXPECT_EQ(formalityFromPanelKey(unknown), std::nullopt) << unknown;
}

TEST(Enums, ExpansionStyleRawValues) {
    EXPECT_EQ((allCases<ExpansionStyle>()),
              (std::array<ExpansionStyle, 2>{ExpansionStyle::faithful, ExpansionStyle::engineered}));
    EXPECT_EQ(rawValue(ExpansionStyle::faithful), "Faithful");
    EXPECT_EQ(rawValue(ExpansionStyle::engineered), "Engineered");
    for (ExpansionStyle s : allCases<ExpansionStyle>()) EXPECT_EQ(expansionStyleFromRaw(rawValue(s)), s);
    for (const char* unknown : {"faithful", "engineered", "ENGINEERED", "", "Faithful."})
        EXPECT_EQ(expansionStyleFromRaw(unknown), std::nullopt) << unknown;
}

TEST(Enums, SurfaceKindRawValuesAreCaseNames) {
    const std::vector<std::pair<SurfaceKind, std::string>> rows{
        {SurfaceKind::textChat, "textChat"},       {SurfaceKind::imageGen, "imageGen"},
        {SurfaceKind::videoGen, "videoGen"},       {SurfaceKind::search, "search"},
        {SurfaceKind::grounded, "grounded"},       {SurfaceKind::codeBuilder, "codeBuilder"},
        {SurfaceKind::codingAgent, "codingAgent"}, {SurfaceKind::imageOrVideo, "imageOrVideo"},
    };
    for (const auto& [kind, raw] : rows) {
        EXPECT_EQ(rawValue(kind), raw);
        EXPECT_EQ(surfaceKindFromRaw(raw), kind);
        EXPECT_EQ(fromRaw<SurfaceKind>(raw), kind);
    }
    for (const char* unknown : {"TextChat", "textchat", "image", "Search", "", "imageorvideo"})
        EXPECT_EQ(surfaceKindFromRaw(unknown), std::nullopt) << unknown;
}

TEST(Enums, ModelChoiceRawValuesAndPickerTitles) {
    struct Row {
        ModelChoice model;
        std::string raw;
        std::string title;
    };
    const std::vector<Row> rows{
        {ModelChoice::opus5, "claude-opus-5", "Slowest"},
        {ModelChoice::sonnet5, "claude-sonnet-5", "Deep"},
        {ModelChoice::haiku45, "claude-haiku-4-5", "Quick"},
    };
    ASSERT_EQ(allCases<ModelChoice>().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(allCases<ModelChoice>()[i], rows[i].model);
        EXPECT_EQ(rawValue(rows[i].model), rows[i].raw);
        EXPECT_EQ(pickerTitle(rows[i].model), rows[i].title);
        EXPECT_EQ(modelChoiceFromRaw(rows[i].raw), rows[i].model);
    }
    // One character off gives no model: a point for the last hyphen, a capital, a missing part.
    for (const char* unknown : {"claude-haiku-4.5", "Claude-haiku-4-5", "claude-opus-5 ", "claude-opus", "claude-sonnet-5.0",
                                "haiku45", ""})
        EXPECT_EQ(modelChoiceFromRaw(unknown), std::nullopt) << unknown;
}

TEST(Enums, PillSpotRawValuesAndSides) {
    struct Row {
        PillSpot spot;
        std::string raw;
        bool above;
        bool left;
    };
    const std::vector<Row> rows{
        {PillSpot::auto_, "auto", false, false},
        {PillSpot::aboveRight, "aboveRight", true, false},
        {PillSpot::belowRight, "belowRight", false, false},
        {PillSpot::belowLeft, "belowLeft", false, true},
        {PillSpot::aboveLeft, "aboveLeft", true, true},
    };
    ASSERT_EQ(allCases<PillSpot>().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(allCases<PillSpot>()[i], r.spot);
        EXPECT_EQ(rawValue(r.spot), r.raw);
        EXPECT_EQ(pillSpotFromRaw(r.raw), r.spot);
        EXPECT_EQ(isAbove(r.spot), r.above) << r.raw;
        EXPECT_EQ(isLeft(r.spot), r.left) << r.raw;
    }
    for (const char* unknown : {"Auto", "auto_", "above-right", "AboveRight", ""})
        EXPECT_EQ(pillSpotFromRaw(unknown), std::nullopt) << unknown;
}

TEST(Enums, PillSpotNextSkipping) {
    using P = PillSpot;
    struct Row {
        P from;
        std::optional<P> skipping;
        P expected;
    };
    const std::vector<Row> rows{
        // The plain cycle.
        {P::auto_, std::nullopt, P::aboveRight},
        {P::aboveRight, std::nullopt, P::belowRight},
        {P::belowRight, std::nullopt, P::belowLeft},
        {P::belowLeft, std::nullopt, P::aboveLeft},
        {P::aboveLeft, std::nullopt, P::auto_},
        // Skipping the case that would come next steps once further.
        {P::auto_, P::aboveRight, P::belowRight},
        {P::aboveLeft, P::auto_, P::aboveRight},
        {P::belowRight, P::belowLeft, P::aboveLeft},
        {P::belowLeft, P::aboveLeft, P::auto_},
        // Skipping a case that would not come next changes nothing.
        {P::belowRight, P::auto_, P::belowLeft},
        {P::auto_, P::auto_, P::aboveRight},
        {P::aboveRight, P::aboveLeft, P::belowRight},
    };
    for (const Row& r : rows)
        EXPECT_EQ(next(r.from, r.skipping), r.expected)
            << name(r.from) << " skipping " << (r.skipping ? name(*r.skipping) : "nil");
    static_assert(next(PillSpot::aboveLeft) == PillSpot::auto_);
}

TEST(Enums, CaseNamesForTypesWithoutRawValues) {
    EXPECT_EQ(name(PromptTarget::flagParameterised), "flagParameterised");
    EXPECT_EQ(name(PromptTarget::conversational), "conversational");
    EXPECT_EQ(name(PromptTarget::unknown), "unknown");
    EXPECT_EQ(name(ReadStrategy::axValue), "axValue");
    EXPECT_EQ(name(ReadStrategy::descendantText), "descendantText");
    EXPECT_EQ(name(RewriteMode::generic), "generic");
}

// The register paragraphs, copied here paragraph by paragraph so that both the wording and the
// place of every line feed are checked.
TEST(Enums, FormalityInstructionsCharacterForCharacter) {
    const std::vector<std::string> casual{
        R"(Register: casual, like writing to a friend. Contractions, lowercase where the draft already is, no corporate phrasing. Short. Loosen formal phrasing ("I would like to" becomes "I'd like to"). Keep the draft's words, its softeners, its laughter and its swearing exactly as typed ("shit" stays "shit", never "stuff"), and its shorthand: "u", "ur", "lmk", "b4" and "wknd" stay as typed, every time, unless one is plainly a typo. Keeping their voice is not leaving the work undone: still fix what gets in the way of reading it. A missing apostrophe ("isnt" becomes "isn't"), a run-on that strings four thoughts together with "and also" (break it into sentences, or one short line per point when there are three or more), a missing question mark, a typo. A short message that already reads fine ("hey are we still on for tmrw? lmk") comes back as it is, and a one-word reply keeps its own case and punctuation: "ok" stays "ok".)",
        R"(Emoji: none of your own. Keep every one the draft has, add none, and never turn "lol" or "haha" into one.)",
    };
    const std::vector<std::string> neutral{
        R"(Register: neutral, the way a capable person writes to a colleague. Keep the draft's contractions ("I'll", "don't", "we're", "it's") and use them where the draft left the apostrophe out; never write one out in full ("I will", "do not", "we are"), which reads stiff. Keep the writer's words, including any swearing, exactly as typed.)",
    };
    const std::vector<std::string> formal{
        R"(Register: formal and polished. Complete sentences with nothing dropped, no slang, and no emoji of your own (any the draft has stay). Precise, but it still sounds like a person writing carefully rather than a policy document.)",
        R"(Contractions: none in an email or a document. In a chat message, keep them; a chat message without a single contraction reads as cold, not formal.)",
        R"(In an email, a casual greeting is raised: "Hey Velka" or "hi velka" becomes "Dear Velka,", never a bare "Hello," when the draft names the person. Spoken fillers go ("Look,", "Listen,", "honestly", "basically", "like"). A closing ask stays, in formal words ("let me know" becomes "Please let me know..."). A blunt or angry line is made professional without losing its facts or its firmness: "honestly you were rude to my agent and we do not tolerate that" becomes "You were rude to my agent on the phone yesterday, and we do not accept that behaviour", the same accusation and the same line, in the words a manager would put in writing.)",
    };
    auto joined = [](const std::vector<std::string>& paragraphs) {
        std::string out;
        for (std::size_t i = 0; i < paragraphs.size(); ++i) out += (i ? "\n" : "") + paragraphs[i];
        return out;
    };
    const std::vector<std::pair<Formality, std::vector<std::string>>> rows{
        {Formality::casual, casual}, {Formality::neutral, neutral}, {Formality::formal, formal}};
    for (const auto& [f, paragraphs] : rows) {
        auto text = instruction(f);
        ASSERT_TRUE(text.has_value()) << name(f);
        EXPECT_EQ(std::string(*text), joined(paragraphs)) << name(f);
        EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), static_cast<long>(paragraphs.size() - 1)) << name(f);
        EXPECT_EQ(text->find('\r'), std::string_view::npos);
        EXPECT_FALSE(text->ends_with("\n"));
    }
}

}  // namespace
}  // namespace scrivlet
