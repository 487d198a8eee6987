#include "core/prompts/LanguageGuess.h"

#include <gtest/gtest.h>

#include "platform/fixture/FakeLanguageRecognizer.h"

namespace scrivlet {
namespace {

using OptS = std::optional<std::string>;
using platform::LanguageHypothesis;
using platform::fixture::FakeLanguageRecognizer;

TEST(LanguageGuess, WordListsTable) {
    struct Case {
        std::string text;
        OptS language;
    } cases[] = {
        // One word: the single-word table only.
        {"merci", "French"}, {"Obrigado!", "Portuguese"}, {"Gracias", "Spanish"}, {"danke", "German"},
        {"grazie", "Italian"}, {"bedankt", "Dutch"}, {"valeu!", "Portuguese"}, {"ação", std::nullopt},
        {"ok", std::nullopt}, {"Straße", std::nullopt}, {"kkkk", std::nullopt}, {"", std::nullopt},
        {"👍", std::nullopt},
        // Two words of one list: score 2, runner-up 0.
        {"não sei", "Portuguese"},
        // One word of each of two lists: top score 1.
        {"podes hacer", std::nullopt},
        // Laughter adds 2 once.
        {"kkkk mano", "Portuguese"}, {"kkkk kkkkk", "Portuguese"}, {"kkkk kkkk hacer", "Portuguese"},
        // Shared words score for each list.
        {"que", std::nullopt}, {"ja de", std::nullopt},
        // Marks count.
        {"ich bin müde", "German"}, {"mañana temprano", "Spanish"},  // the word and its "ñ"
        {"hasta mañana señor", "Spanish"},
        // Curly apostrophes read as straight ones.
        {"c\u2019est très bien", "French"},
        {"the meeting is tomorrow", "English"},
        {"can we do the review after lunch", "English"},
        {"ship it", std::nullopt},
        {"Figma link for the Q3 deck", "English"},  // "for" and "the"
        {"ok grazie, a domani allora", "Italian"},
        {"segue o deck v3, feedback até o fim do dia pfv", "Portuguese"},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageGuess::name(c.text), c.language) << c.text;
}

TEST(LanguageGuess, ScoresByTheRulesOfThePart) {
    // top − second >= 2, or top >= 2 × second with a runner-up.
    EXPECT_EQ(LanguageGuess::name("o que é isso"), OptS("Portuguese"));  // pt 4 (o, que, é, isso), es 1, fr 1
    EXPECT_EQ(LanguageGuess::name("de que"), std::nullopt);              // pt 2, es 2: a tie
    EXPECT_EQ(LanguageGuess::name("you and me"), OptS("English"));       // en 3
}

TEST(LanguageGuess, DetectWithoutARecognizerUsesTheLists) {
    platform::ScopedService<platform::LanguageRecognizer> none(nullptr);
    EXPECT_EQ(LanguageGuess::detect("não sei"), OptS("Portuguese"));
    EXPECT_EQ(LanguageGuess::detect("  the meeting is tomorrow at ten  "), OptS("English"));
    EXPECT_EQ(LanguageGuess::detect("ok"), std::nullopt);
}

TEST(LanguageGuess, QuotedPassagesAreLeftOutUnlessTheyAreNearlyEverything) {
    platform::ScopedService<platform::LanguageRecognizer> none(nullptr);
    // The Portuguese quotation does not decide an English draft.
    EXPECT_EQ(LanguageGuess::detect("he said \u201cobrigado, valeu, beleza\u201d to everyone there"), OptS("English"));
    EXPECT_EQ(LanguageGuess::detect("he wrote \"não sei, não sei\" to the team and left"), OptS("English"));
    // A draft that is nearly all quotation keeps it.
    EXPECT_EQ(LanguageGuess::detect("\u201cobrigado pela ajuda\u201d"), OptS("Portuguese"));
    EXPECT_EQ(LanguageGuess::detect("ok \u00abmerci beaucoup\u00bb"), std::nullopt);  // "ok" and one French word
}

TEST(LanguageGuess, RecognizerThreshold) {
    auto fake = std::make_shared<FakeLanguageRecognizer>();
    platform::ScopedService<platform::LanguageRecognizer> use(fake);
    const std::string draft = "the meeting is moved to friday";  // the lists say English

    fake->answer = LanguageHypothesis{"fr", 0.65};
    EXPECT_EQ(LanguageGuess::detect(draft), OptS("French"));
    fake->answer = LanguageHypothesis{"fr", 0.64};
    EXPECT_EQ(LanguageGuess::detect(draft), OptS("English"));
    fake->answer = LanguageHypothesis{"pt-BR", 0.99};
    EXPECT_EQ(LanguageGuess::detect(draft), OptS("Portuguese"));
    fake->answer = LanguageHypothesis{"xx-Fake", 0.99};  // a name the table does not know: the lists decide
    EXPECT_EQ(LanguageGuess::detect(draft), OptS("English"));
    fake->answer = std::nullopt;
    EXPECT_EQ(LanguageGuess::detect(draft), OptS("English"));

    // A low-confidence guess with nothing in the lists: none.
    fake->answer = LanguageHypothesis{"de", 0.3};
    EXPECT_EQ(LanguageGuess::detect("Quarterly OKR sync, agenda TBD"), std::nullopt);
}

TEST(LanguageGuess, OnlyDraftsOfTwentyCharactersGoToTheRecognizer) {
    auto fake = std::make_shared<FakeLanguageRecognizer>();
    fake->answer = LanguageHypothesis{"de", 0.99};
    platform::ScopedService<platform::LanguageRecognizer> use(fake);
    EXPECT_EQ(LanguageGuess::detect("não sei mesmo"), OptS("Portuguese"));  // 13 characters
    EXPECT_TRUE(fake->asked().empty());
    EXPECT_EQ(LanguageGuess::detect("  12345678901234567890  "), OptS("German"));  // 20 after trimming
    ASSERT_EQ(fake->asked().size(), 1u);
    EXPECT_EQ(fake->asked()[0], "12345678901234567890");
    EXPECT_EQ(LanguageGuess::detect("1234567890123456789"), std::nullopt);  // 19
    EXPECT_EQ(fake->asked().size(), 1u);
}

TEST(LanguageGuess, EnglishNames) {
    EXPECT_EQ(LanguageGuess::englishName("pt"), OptS("Portuguese"));
    EXPECT_EQ(LanguageGuess::englishName("pt-BR"), OptS("Portuguese"));
    EXPECT_EQ(LanguageGuess::englishName("zh-Hant"), OptS("Chinese"));
    EXPECT_EQ(LanguageGuess::englishName("iw"), OptS("Hebrew"));
    EXPECT_EQ(LanguageGuess::englishName("EN"), OptS("English"));
    EXPECT_EQ(LanguageGuess::englishName("nb"), OptS("Norwegian Bokmål"));
    EXPECT_EQ(LanguageGuess::englishName("xx"), std::nullopt);
    EXPECT_EQ(LanguageGuess::englishName(""), std::nullopt);
}

}  // namespace
}  // namespace scrivlet
