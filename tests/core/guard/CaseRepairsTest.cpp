/*
 * Runs tables of input and expected text through the repairs made to letter case, shorthand and
 * greetings. Three of them look at a single text; the one-word reply and the formal email also
 * read the draft, to learn what the writer typed or whom they greeted. Many rows expect the text
 * back unchanged, which guards against a repair reaching into addresses, code or handles. The last
 * test puts the shared suite's rows through the same five functions.
 */
#include "core/guard/CaseRepairs.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include <string>

namespace scrivlet {
namespace {

struct TextCase {
    std::string input, expected;
};

TEST(CapitalisingSentences, EnglishTable) {
    // A sentence start is used up by its first word even when that word keeps its shape, so after
    // "iPhone" or "#general" the next word is not raised instead. "#2" has no letter to raise, so
    // the capital moves on to "Done". List markers such as "2)" and opening marks such as a quote
    // or bracket are passed over in the same way.
    const TextCase cases[] = {
        {"iPhone is out. example.com is up. src/main.cpp builds. v2 ships. me@x.io wrote",
         "iPhone is out. example.com is up. src/main.cpp builds. v2 ships. me@x.io wrote"},
        {"1. buy milk\n2) call mum\n- ok\n\u2022 fine", "1. Buy milk\n2) Call mum\n- Ok\n\u2022 Fine"},
        // An ellipsis ends no sentence, and a word running on into "." keeps its case.
        {"wait... really? yes! \u00bfqu\u00e9? \"quoted\" (aside)", "wait... really? Yes! \u00bfQu\u00e9? \"Quoted\" (aside)"},
        {"#general is busy. #2 done. ok", "#general is busy. #2 Done. Ok"},
        {"```\nlet x = 1. y\n```\nthen go", "```\nlet x = 1. y\n```\nThen go"},  // fenced code stays as typed
        {"\u00e9t\u00e9 is here", "\u00c9t\u00e9 is here"},
        {"", ""},
    };
    // The second argument says whether the text is English; when true, a lone "i" is raised as
    // well, wherever it stands.
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::capitalisingSentences(c.input, true), c.expected) << c.input;
}

TEST(CapitalisingSentences, WithoutEnglishTheLoneIStays) {
    // The "i" is raised here as the first letter of a sentence, not as the English pronoun; the
    // next line has it mid-sentence, where it stays.
    EXPECT_EQ(OutputGuard::capitalisingSentences("ok. i think so", false), "Ok. I think so");  // a sentence start
    EXPECT_EQ(OutputGuard::capitalisingSentences("ok. so i think", false), "Ok. So i think");
    EXPECT_EQ(OutputGuard::capitalisingSentences("ok. so i think", true), "Ok. So I think");
}

TEST(CapitalisingI, OnlyTheLoneWord) {
    // Contractions count as the pronoun with either a straight or a curly apostrophe, but "i's"
    // does not. A neighbouring sign such as @, #, /, a hyphen, an underscore or a backtick makes
    // the letter part of something else.
    const TextCase cases[] = {
        {"i\u2019ll see, i'd say i've", "I\u2019ll see, I'd say I've"},
        {"@i #i /i i.e. i-beam i_x pi `i` i's", "@i #i /i i.e. i-beam i_x pi `i` i's"},
        {"i", "I"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::capitalisingI(c.input), c.expected) << c.input;
}

TEST(ExpandingShorthand, OnlyTheLoneLowerCaseU) {
    // A capital "U" is left alone, and so is "u's", unlike the contractions of "i" above.
    const TextCase cases[] = {
        {"U and u", "U and you"},
        {"menu u2 @u /u/x u.s u-turn u's", "menu u2 @u /u/x u.s u-turn u's"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::expandingShorthand(c.input), c.expected) << c.input;
}

TEST(KeepingOneWordReply, Table) {
    // When draft and output are the same word apart from case and closing punctuation, the
    // writer's own form wins: "  yep\n" against "Yep!" gives "yep", with the outer white space
    // dropped. In the other cases the output is returned as it is.
    struct Case {
        std::string draft, output, expected;
    } cases[] = {
        {"ok", "OK.", "ok"},
        {"ok", "Ok.", "ok"},
        {"  yep\n", "Yep!", "yep"},
        {"ok thanks", "Ok, thanks.", "Ok, thanks."},                 // two words
        {"supercalifragilistic", "Supercalifragilistic.", "Supercalifragilistic."},  // 17 characters or more
        {"42", "42.", "42."},                                       // no letter
        {"ok", "Okay.", "Okay."},                                   // another word
        {"", "Hi.", "Hi."},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::keepingOneWordReply(c.draft, c.output), c.expected) << c.draft;
}

TEST(FormalisingEmail, Table) {
    // The name comes from the draft's greeting and is capitalised on the way: "hi maren" turns the
    // output's bare "Hello," into "Dear Maren,". "team" is not taken as a name, so that greeting
    // stays. An opening "Look," or "Listen," is removed and the next word raised, but "Look at
    // page 2." has no comma and is kept. "Good afternoon" is formal enough to stay and just gains
    // the name.
    struct Case {
        std::string draft, output, expected;
    } cases[] = {
        {"hey maren, look the report is late", "Hey Maren,\n\nLook, the report is late.",
         "Dear Maren,\n\nThe report is late."},
        {"hi maren the report is late", "Hello,\n\nThe report is late.", "Dear Maren,\n\nThe report is late."},
        {"hi team the report is late", "Hello,\n\nThe report is late.", "Hello,\n\nThe report is late."},
        {"good morning, the report is late", "Good morning,\n\nThe report is late.",
         "Good morning,\n\nThe report is late."},
        {"hey, the report is late", "Hey,\n\nThe report is late. Listen, it is fine.",
         "Hello,\n\nThe report is late. It is fine."},
        {"good morning nadia", "Good morning,\n\nAll set.", "Good morning,\n\nAll set."},  // "morning" is no name
        {"dear nadia, all set", "Good afternoon,\nLook, all set.", "Good afternoon Nadia,\nAll set."},
        {"yo", "  Yo", "  Hello"},  // the leading white space stays
        // A comma after the greeting word: what follows is the message, not a name.
        {"hi, can we waive the fee", "Hello,\n\nCould we waive the fee?", "Hello,\n\nCould we waive the fee?"},
        {"the report is late", "The report is late. Look at page 2.", "The report is late. Look at page 2."},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::formalisingEmail(c.draft, c.output), c.expected) << c.output;
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(CaseRepairs, TheSuiteRows) {
    // The lambdas adapt each function's signature to a suite row. Those that look at one text take
    // it from `draft` and leave `output` unused.
    suite::expectSuiteRows(cases::FidelityOp::keepingOneWordReply, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::keepingOneWordReply(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::formalisingEmail, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::formalisingEmail(r.draft, r.output)); });
    // Here the row's flag is passed as the English switch.
    suite::expectSuiteRows(cases::FidelityOp::capitalisingSentences, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::capitalisingSentences(r.draft, r.flag)); });
    suite::expectSuiteRows(cases::FidelityOp::expandingShorthand, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::expandingShorthand(r.draft)); });
    suite::expectSuiteRows(cases::FidelityOp::capitalisingI, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::capitalisingI(r.draft)); });
}

}  // namespace
}  // namespace scrivlet
