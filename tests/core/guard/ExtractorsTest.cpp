/*
 * Checks the functions that pull figures, values, words, date terms, links, amounts and sentences
 * out of a text, and the whole-word search for given terms. They work on a single text, and their
 * results keep the original spelling beside a normal form or value where a comparison needs both.
 * Most tests are tables of short texts with the exact result. The term search is also compared
 * with a plain regular expression, which serves as the reference for its faster reading of bytes.
 */
#include "core/guard/Extractors.h"

#include <gtest/gtest.h>

#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {
namespace {

TEST(GuardPatterns, EveryFixedPatternCompiles) {
    // Building the expression directly shows whether it throws, while compiled() shows whether
    // callers get a usable pointer, so a failure tells which of the two went wrong.
    for (const FixedPattern& p : fixedPatterns()) {
        EXPECT_NO_THROW(text::Regex(p.pattern, p.flags)) << p.name;
        EXPECT_NE(compiled(p), nullptr) << p.name;
    }
}

// Reduces figures to their original spelling, so a table can state them as plain strings.
std::vector<std::string> raws(const std::vector<Figure>& fs) {
    std::vector<std::string> out;
    for (const Figure& f : fs) out.push_back(f.raw);
    return out;
}

TEST(Figures, WhatCountsAsANumber) {
    struct Case {
        std::string text;
        std::vector<std::string> raw;
    };
    // A figure takes in its symbol, percent sign or short suffix. The hyphen of "3-5" separates
    // two figures and is no minus sign. "5kilos" gives nothing at all, not a bare "5", because the
    // number has to end where the word does.
    const std::vector<Case> cases{
        {"you should see it in 3-5 days", {"3", "5"}},
        {"call at 3pm", {"3pm"}},
        {"Call at 3 p.m.", {"3 p.m."}},
        {"the budget is £8k", {"£8k"}},
        {"up 50% on «1,200.50»", {"50%", "1,200.50"}},
        {"A4 paper and COVID-19", {}},      // a number that continues a word
        {"meet at 10:30", {"10"}},          // nothing after the colon of a clock time
        {"5kilos but 5kgs", {"5kgs"}},      // at most four letters join a number
        {"v1.2 and 3.5 hours", {"3.5"}},    // a decimal after a letter is part of the word
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(raws(*figures(c.text)), c.raw) << c.text;
}

TEST(Figures, ValuesCurrencyAndScale) {
    // A scaled figure keeps both readings, 8 and 8000, so that it can meet either "8" or "8,000"
    // in another text. The values are whole numbers that a double holds exactly, so comparing them
    // for equality is sound.
    const auto f = *figures("£8k");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].values, (std::vector<double>{8, 8000}));
    EXPECT_EQ(f[0].currency, "£");
    for (std::string_view t : {"5bn", "5b", "5BN"}) {
        const auto g = *figures(t);
        ASSERT_EQ(g.size(), 1u) << t;
        EXPECT_EQ(g[0].values, (std::vector<double>{5, 5000000000})) << t;
    }
    // at() throws on an empty list, so a missing figure fails the test instead of reading past the
    // end.
    EXPECT_EQ(figures("5 k")->at(0).values, std::vector<double>{5});  // the scale must touch the number
    const auto pct = *figures("50%");
    EXPECT_EQ(pct[0].values, std::vector<double>{50});
    // The percent sign is part of the spelling but is not a currency, and the field stays empty
    // rather than holding "".
    EXPECT_FALSE(pct[0].currency.has_value());
}

TEST(Figures, RangesAreUtf16Units) {
    const auto f = *figures("😀 £8k");
    ASSERT_EQ(f.size(), 1u);
    // Start and length, not start and end: "£8k" begins at unit 3 and is three units long. Counted
    // in UTF-8 bytes it would be 5 and 4, so these ranges cannot be used as byte offsets.
    EXPECT_EQ(f[0].range, (Range16{3, 3}));  // the emoji is two units, then a space
}

TEST(Figures, ValuesInDigitsAndWords) {
    // The draft form and the written-out form on the next line share 8000 and 3, which is what
    // lets two spellings of one fact be matched.
    EXPECT_EQ(values("budget is 8k, its been 3 weeks"), (std::vector<double>{8, 8000, 3}));
    EXPECT_EQ(values("The budget is 8,000, and it's been three weeks."), (std::vector<double>{8000, 3}));
    EXPECT_EQ(values("You should see it in three to five days."), (std::vector<double>{3, 5}));
    // Number words are read one by one: "twenty-one" gives 20 and 1, not 21. The ordinal "third"
    // counts as 3, and the plural "hundreds" gives nothing.
    EXPECT_EQ(values("a dozen, the third, twenty-one, hundreds"), (std::vector<double>{12, 3, 20, 1}));
}

TEST(Words, LowerCasedRunsOfLettersAndNumbers) {
    // An apostrophe or hyphen splits a word and is dropped, so "It's" becomes "it" and "s".
    EXPECT_EQ(words("It's 3-5 days"), (std::vector<std::string>{"it", "s", "3", "5", "days"}));
    // A combining mark stays inside its word and is not composed: "e" plus U+0308 comes back as
    // the same two code points.
    EXPECT_EQ(words("Zoe\u0308 CAFÉ"), (std::vector<std::string>{"zoe\u0308", "café"}));
    EXPECT_TRUE(words("").empty());
}

TEST(Figures, ListMarkersAreNotQuantities) {
    // The third line has two markers in a row, so "(1)" must be recognised after "3." and not only
    // at the start of the line.
    const std::string list = "1. a\n2. b\n3. (1) c";
    // Keeping the returned handle in a variable holds the list for the whole loop, whatever the
    // handle owns.
    const auto listed = figures(list);
    for (const Figure& f : *listed) EXPECT_TRUE(isEnumeration(f, list)) << f.raw;
    struct Case {
        std::string text;
        bool marker;
    };
    // A marker needs its punctuation and its place at the start of a line: "3 items" lacks the
    // first, "see item 3." the second. Size matters as well, since "(12)" passes and "(25)" does
    // not.
    const std::vector<Case> cases{
        {"  4) indented", true}, {"(12) twelve", true}, {"(25) items", false}, {"see item 3.", false},
        {"3 items", false},
    };
    for (const Case& c : cases) {
        const auto f = *figures(c.text);
        // Stops the test before f[0] is read from an empty list.
        ASSERT_FALSE(f.empty()) << c.text;
        EXPECT_EQ(isEnumeration(f[0], c.text), c.marker) << c.text;
    }
}

TEST(DateTerms, CalendarWordsAndRelativeDays) {
    // The second argument turns on relative days such as "tmrw"; the third lets a lower-case "sat"
    // stand for Saturday. Without the third, the verb in "i sat" is left alone, while "thurs"
    // below needs no such permission.
    EXPECT_TRUE(dateTerms("i sat with the team", true, false).empty());
    EXPECT_EQ(dateTerms("i sat with the team", true, true), (std::vector<DateTerm>{{"saturday", "sat"}}));
    EXPECT_EQ(dateTerms("Sat 3 May", false, false),
              (std::vector<DateTerm>{{"saturday", "Sat"}, {"may", "May"}}));
    EXPECT_EQ(dateTerms("happy to jump on a call thurs if easier", true, false),
              (std::vector<DateTerm>{{"thursday", "thurs"}}));
    EXPECT_EQ(dateTerms("TMRW works", true, false), (std::vector<DateTerm>{{"tomorrow", "tmrw"}}));
    EXPECT_TRUE(dateTerms("TMRW works", false, false).empty());
    EXPECT_EQ(dateTerms("back by end of the day", true, false), (std::vector<DateTerm>{{"eod", "end of the day"}}));
    // Two spellings of one relative day give a single term, unlike repeated calendar words.
    EXPECT_EQ(dateTerms("eod, or end of day", true, false), (std::vector<DateTerm>{{"eod", "eod"}}));
    // Calendar terms in text order, then relative days in table order; repeats kept.
    EXPECT_EQ(dateTerms("today, Friday or Friday", true, false),
              (std::vector<DateTerm>{{"friday", "Friday"}, {"friday", "Friday"}, {"today", "today"}}));
}

TEST(Urls, LinksWithoutSentencePunctuation) {
    // The full stop, comma or closing bracket after a link is left off, and a link given twice is
    // listed twice.
    EXPECT_EQ(urls("see https://example.com/a. and www.example.org/x, twice https://example.com/a"),
              (std::vector<std::string>{"https://example.com/a", "www.example.org/x", "https://example.com/a"}));
    EXPECT_EQ(urls("(https://example.com/p)"), std::vector<std::string>{"https://example.com/p"});
    EXPECT_TRUE(urls("no links here").empty());
}

TEST(Monies, AmountsAndTheirMarking) {
    struct Case {
        std::string text;
        std::string raw;
        std::string marking;
        std::vector<double> values;
    };
    // The marking is the symbol, a bar, then the code or word in lower case without its final "s":
    // "€5 EUR" gives "€|eur", and "reais" gives "reai". A bare number has just the bar. "$50" and
    // "50 dollars" thus have equal values but different markings, which tells a changed style from
    // a changed amount.
    const std::vector<Case> cases{
        {"The budget for the influencer pilot is £8k.", "£8k", "£|", {8, 8000}},
        {"8k pounds", "8k pounds", "|pound", {8, 8000}},
        {"$50", "$50", "$|", {50}},
        {"50 dollars", "50 dollars", "|dollar", {50}},
        {"USD 50", "USD 50", "|usd", {50}},
        {"usd 50", "usd 50", "|usd", {50}},
        {"R$ 20", "R$ 20", "R$|", {20}},
        {"€5 EUR", "€5 EUR", "€|eur", {5}},
        {"20 reais", "20 reais", "|reai", {20}},
        {"a bare 499", "499", "|", {499}},
    };
    for (const Case& c : cases) {
        const auto m = monies(c.text);
        ASSERT_EQ(m.size(), 1u) << c.text;
        EXPECT_EQ(m[0].raw, c.raw) << c.text;
        EXPECT_EQ(m[0].marking, c.marking) << c.text;
        EXPECT_EQ(m[0].values, c.values) << c.text;
    }
}

TEST(Monies, AnAmountStartsAtItsCodeSymbolOrFirstDigit) {
    // White space before an amount never belongs to it, so a repair cannot paste it elsewhere.
    struct Case {
        std::string text, raw;
    };
    // The space between a code and its number does belong to the amount, so "USD 50" is kept whole
    // while the two spaces before it are left out.
    const std::vector<Case> cases{
        {"total\n\n499 due", "499"}, {"total  499 due", "499"}, {"total: \t$499 due", "$499"},
        {"pay  USD 50", "USD 50"},
    };
    for (const Case& c : cases) {
        const auto m = monies(c.text);
        ASSERT_EQ(m.size(), 1u) << c.text;
        EXPECT_EQ(m[0].raw, c.raw) << c.text;
    }
}

TEST(Has, WholeWordsAndPhrases) {
    struct Case {
        std::string term, text;
        bool found;
    };
    // Only the text has its apostrophes made plain, not the term: a term written with a
    // typographic one finds nothing, so terms have to be given with "'". Digits bound a word as
    // letters do, which is why "2nite" is not found in "2nite2".
    const std::vector<Case> cases{
        {"eod", "back by eod.", true},   {"eod", "eods", false},           {"2nite", "2nite2", false},
        {"pound", "8k pounds", false},   {"end of day", "By END OF DAY", true},
        {"i'll", "I\u2019ll do it", true},  // a typographic apostrophe in the text reads as "'"
        {"i\u2019ll", "I\u2019ll do it", false},
        {"a.b", "axb", false},           // the term is literal text
        // Either side in capitals, among characters outside ASCII that are letters or not.
        {"EOD", "back by eod", true},    {"eod", "done \u2014 EOD \U0001F389", true},
        {"eod", "caf\u00E9 by Eod", true}, {"eod", "caf\u00E9 by eo d \u2014", false},
    };
    for (const Case& c : cases) EXPECT_EQ(has(c.term, c.text), c.found) << c.term << " in " << c.text;
    EXPECT_TRUE(hasWord("eod", "by eod"));
}

// has() and hasEach read the bytes of the text and ask the whole-word pattern only where the bytes
// cannot tell: each answer must be the pattern's, wherever a term falls (at either end, across
// the blocks the text is read in, beside characters outside ASCII or broken UTF-8) and whatever
// the text's other letters are.
TEST(Has, EachTermAsTheWholeWordPatternAnswersIt) {
    // The reference answer: the escaped term with no letter or number on either side. The text is
    // taken by value because its apostrophes are rewritten first.
    const auto pattern = [](std::string_view term, std::string text) {
        // U+2019 is three bytes in UTF-8, hence the 3. Each pass replaces one and searches again
        // from the start until none is left.
        for (std::size_t at; (at = text.find("\u2019")) != std::string::npos;) text.replace(at, 3, "'");
        return text::Regex("(?<![\\p{L}\\p{N}])" + text::Regex::escape(term) + "(?![\\p{L}\\p{N}])",
                           text::Regex::caseInsensitive)
            .search(text);
    };
    const std::vector<std::string_view> terms{"eod",   "pls", "kindly", "i'll", "if you could", "b4", "EOD",
                                              "caf\u00E9", "",    "s",   "a.b"};
    // At 16,382 bytes, the filler followed by " eod " puts the "e" on the last byte of the first
    // 16 KiB and the "o" on the first byte of the next, so the term straddles the boundary.
    // Another length would lose that.
    const std::string filler(16 * 1024 - 2, 'x');
    // Includes the Kelvin sign and the long s, which Unicode case folding maps to "k" and "s",
    // digits outside ASCII, and sequences that are cut short. No answers are written down here, as
    // the pattern supplies them.
    std::vector<std::string> texts{
        "", "eod", "pls eod", "EOD! Kindly", "eods plss xeod", "2pls b4.", "I\u2019ll do it if you could",
        "caf\u00E9 by eod", "\u00E9eod", "eod\u0301 and pls\u00E9", "\u212Aindly", "pl\u017F", "a.b",
        "ab\xFF" "eod\xC0 pls", "\u0663eod eod\u00B2", "\xE2\x82" "eod", "s", "\U0001F600eod\U0001F44D", "eodeod kindlyx xkindly",
        // Across the block boundary, inside a word first and whole later, and near the end.
        filler + " eod " + filler + "pls", filler + "xeod" + filler + " eod", filler + "if you could",
        filler + "\u00E9 " + filler + " kindly", filler + " kindly " + filler + "\u00E9"};
    for (const std::string& text : texts) {
        const std::vector<bool> each = hasEach(terms, text);
        // Answers are matched to terms by index, so a differing size has to end the test before
        // the loop.
        ASSERT_EQ(each.size(), terms.size());
        for (std::size_t k = 0; k < terms.size(); ++k) {
            const bool expected = pattern(terms[k], text);
            // Some texts run past 32 KB, so the message shows only the first 80 bytes.
            EXPECT_EQ(each[k], expected) << "\"" << terms[k] << "\" in \"" << text.substr(0, 80) << "\"";
            EXPECT_EQ(has(terms[k], text), expected) << "\"" << terms[k] << "\" in \"" << text.substr(0, 80) << "\"";
        }
    }
}

TEST(Sentences, SplitAtLineFeedsAndSentenceMarks) {
    // A sentence ends at its first mark, and further marks with no text between them make no
    // sentence of their own: "what?!" gives "what?".
    EXPECT_EQ(sentences("Wait... what?!"), (std::vector<std::string>{"Wait.", "what?"}));
    // The dot of a decimal splits as well, so a number can be shared between two sentences.
    EXPECT_EQ(sentences("Version 1.2 is out"), (std::vector<std::string>{"Version 1.", "2 is out"}));
    // Pieces are trimmed of white space on both sides, and a line feed ends one without leaving a
    // mark.
    EXPECT_EQ(sentences("  one\n\ttwo.  three "), (std::vector<std::string>{"one", "two.", "three"}));
    EXPECT_TRUE(sentences("").empty());
}

TEST(QuotedList, NamesItemsInsideASentence) {
    EXPECT_EQ(quotedList({}), "");
    // The same form appears in the notes that CourtesyDetectorsTest expects: quoted items, commas
    // between them, and "and" without a comma before the last.
    EXPECT_EQ(quotedList({"Friday"}), "\"Friday\"");
    EXPECT_EQ(quotedList({"a", "b"}), "\"a\" and \"b\"");
    EXPECT_EQ(quotedList({"Friday", "12", "3pm"}), "\"Friday\", \"12\" and \"3pm\"");
}

TEST(Extractors, EmptyTextFindsNothing) {
    // Even with nothing to find, the returned handle points to an empty list, so it can be used
    // without a null test.
    EXPECT_TRUE(figures("")->empty());
    EXPECT_TRUE(values("").empty());
    EXPECT_TRUE(dateTerms("", true, true).empty());
    EXPECT_TRUE(urls("").empty());
    EXPECT_TRUE(monies("").empty());
    EXPECT_TRUE(sentences("").empty());
}

}  // namespace
}  // namespace scrivlet::OutputGuard
