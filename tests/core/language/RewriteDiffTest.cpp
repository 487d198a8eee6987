#include "core/language/RewriteDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace scrivlet::RewriteDiff {
namespace {

using List = std::vector<std::string>;

List raws(const std::vector<Word>& ws) {
    List out;
    for (const Word& w : ws) out.push_back(w.raw);
    return out;
}

TEST(RewriteDiff, Words) {
    const auto ws = words("Don\u2019t, e-mail U.S. 2nd. \u2014 & \U0001F600 ok");
    ASSERT_EQ(ws.size(), 5u);
    EXPECT_EQ(ws[0], (Word{"Don't,", "dont", "Dont"}));
    EXPECT_EQ(ws[1], (Word{"e-mail", "email", "email"}));
    EXPECT_EQ(ws[2], (Word{"U.S.", "us", "US"}));
    EXPECT_EQ(ws[3], (Word{"2nd.", "2nd", "2nd"}));
    EXPECT_EQ(ws[4].raw, "ok");
    EXPECT_EQ(words("ok \u2014 sure").size(), 2u);
    // A piece of ASCII reads as it does beside a character outside ASCII that is no letter.
    for (const std::string piece : {"Re-Send4", "a_B.c", "Don't"}) {
        const auto plain = words(piece), beside = words(piece + "\u00B7");
        ASSERT_EQ(plain.size(), 1u) << piece;
        ASSERT_EQ(beside.size(), 1u) << piece;
        EXPECT_EQ(plain[0].key, beside[0].key) << piece;
        EXPECT_EQ(plain[0].letters, beside[0].letters) << piece;
    }
    EXPECT_TRUE(words("").empty());
}

TEST(RewriteDiff, EmptyAndIdenticalTexts) {
    EXPECT_EQ(summary("", ""), Summary{});
    const Summary added = summary("", "one two");
    ASSERT_EQ(added.edits.size(), 1u);
    EXPECT_EQ(raws(added.edits[0].added), (List{"one", "two"}));
    EXPECT_FALSE(added.edits[0].nextKey.has_value());
    const Summary same = summary("the same words", "the same words");
    EXPECT_TRUE(same.edits.empty());
    EXPECT_EQ(same.aligned, 3);
    EXPECT_EQ(same.shared, 3);
    EXPECT_EQ(same.draftWords, 3);
}

// Thousands of words, most of them distinct, some repeated and some capitalised: the counts are
// those of the keys compared as strings. The rewrite is once another text and once the draft
// edited throughout (words dropped, added, changed and moved), which it mostly follows.
TEST(RewriteDiff, ManyDistinctWordsCountAsTheirKeys) {
    std::mt19937 rng(5);
    const auto textOf = [](const std::vector<std::string>& keys) {
        std::string out;
        for (std::size_t k = 0; k < keys.size(); ++k)
            out += (k % 7 ? keys[k] : static_cast<char>(keys[k][0] - 'a' + 'A') + keys[k].substr(1)) +
                   (k % 11 ? " " : ", ");
        return out;
    };
    const auto randomKeys = [&] {
        std::vector<std::string> keys;
        for (int k = 0; k < 3000; ++k) keys.push_back("w" + std::to_string(rng() % 2500));
        return keys;
    };
    const auto edited = [&](const std::vector<std::string>& from) {
        std::vector<std::string> keys;
        for (const std::string& key : from) {
            switch (rng() % 12) {
            case 0: break;                                                            // dropped
            case 1: keys.push_back("n" + std::to_string(rng() % 50)); break;          // changed
            case 2: keys.insert(keys.end(), {"n" + std::to_string(rng() % 50), key}); break;  // one added
            case 3: keys.insert(keys.end() - (keys.empty() ? 0 : 1), key); break;     // moved back a word
            default: keys.push_back(key);
            }
        }
        return keys;
    };
    const std::vector<std::string> d = randomKeys();
    for (const std::vector<std::string>& r : {randomKeys(), edited(d)}) {
        std::map<std::string, int> count, ids;
        int shared = 0;
        for (const auto& k : d) ++count[k];
        for (const auto& k : r)
            if (count[k]-- > 0) ++shared;
        std::vector<int> a, b;
        for (const auto& k : d) a.push_back(ids.try_emplace(k, static_cast<int>(ids.size())).first->second);
        for (const auto& k : r) b.push_back(ids.try_emplace(k, static_cast<int>(ids.size())).first->second);
        const auto steps = alignment(a, b);
        const Summary s = summary(textOf(d), textOf(r));
        EXPECT_EQ(s.shared, shared);
        EXPECT_EQ(s.aligned, std::count(steps.begin(), steps.end(), Step::aligned));
        EXPECT_EQ(s.draftWords, 3000);
        std::size_t changes = 0;
        for (const Edit& e : s.edits) changes += e.removed.size() + e.added.size();
        EXPECT_EQ(changes, std::count_if(steps.begin(), steps.end(), [](Step x) { return x != Step::aligned; }));
    }
}

TEST(RewriteDiff, TheTieTakesTheRewriteWordFirst) {
    const Summary s = summary("a b", "b a");
    ASSERT_EQ(s.edits.size(), 2u);
    EXPECT_EQ(raws(s.edits[0].added), List{"b"});
    EXPECT_TRUE(s.edits[0].removed.empty());
    EXPECT_EQ(s.edits[0].nextKey, "a");
    EXPECT_EQ(raws(s.edits[1].removed), List{"b"});
    EXPECT_FALSE(s.edits[1].nextKey.has_value());
    EXPECT_EQ(s.aligned, 1);
    EXPECT_EQ(s.shared, 2);
    EXPECT_EQ(s.additions().size(), 1u);
    EXPECT_EQ(s.cuts().size(), 1u);
    EXPECT_TRUE(s.swaps().empty());
}

TEST(RewriteDiff, CaseAndMarksAreNoEdits) {
    const Summary s = summary("info hello NASA Iphone dont e-mail", "Info. Hello, nasa iPhone don't email");
    EXPECT_TRUE(s.edits.empty());
    EXPECT_EQ(s.capitalised, (List{"Info", "Hello", "iPhone"}));
    EXPECT_EQ(s.lowercased, List{"nasa"});
    EXPECT_EQ(s.repunctuated, (std::vector<std::pair<std::string, std::string>>{{"dont", "don't"}, {"e-mail", "email"}}));
    // Canonically equivalent spellings align and are no change of case.
    const Summary nfc = summary("caf\u00E9 ok", "cafe\u0301 ok");
    EXPECT_TRUE(nfc.edits.empty());
    EXPECT_EQ(nfc.aligned, 2);
    EXPECT_TRUE(nfc.capitalised.empty() && nfc.lowercased.empty());
}

TEST(RewriteDiff, ASwapBetweenAlignedWords) {
    const Summary s = summary("send the deck by fri", "Send the slides by Friday please");
    ASSERT_EQ(s.edits.size(), 2u);
    EXPECT_EQ(s.edits[0].removedText(), "deck");
    EXPECT_EQ(s.edits[0].addedText(), "slides");
    EXPECT_EQ(s.edits[0].nextKey, "by");
    EXPECT_EQ(s.edits[1].removedText(), "fri");
    EXPECT_EQ(s.edits[1].addedText(), "Friday please");
    EXPECT_EQ(s.swaps().size(), 2u);
}

Edit replacing(std::string_view from, std::string_view to) { return {words(from), words(to), std::nullopt}; }

TEST(RewriteDiff, Kinds) {
    struct Case {
        std::string from, to;
        Kind kind;
    };
    const std::vector<Case> cases{
        {"u", "you", Kind::wroteOut},          {"w/", "with", Kind::wroteOut},
        {"idk", "I don't know", Kind::wroteOut}, {"mon", "Monday", Kind::wroteOut},
        {"min", "minute", Kind::wroteOut},     {"can't", "cannot", Kind::expanded},
        {"don't", "do not", Kind::expanded},   {"we are", "we're", Kind::contracted},
        {"colour", "color", Kind::spelling},   {"definately", "definitely", Kind::typo},
        {"teh", "the", Kind::typo},            {"cat", "dog", Kind::swap},
        {"big house", "large home", Kind::swap}, {"it's", "it is.", Kind::expanded},
    };
    for (const Case& c : cases) EXPECT_EQ(kind(replacing(c.from, c.to)), c.kind) << c.from << " -> " << c.to;
}

TEST(RewriteDiff, ContractionsSpellingAndTypos) {
    EXPECT_EQ(expansions("Don\u2019t"), List{"do not"});
    EXPECT_EQ(expansions("she'd"), (List{"she would", "she had"}));
    EXPECT_EQ(expansions("it's"), (List{"it is", "it has"}));
    EXPECT_EQ(expansions("ain't"), (List{"am not", "is not", "are not"}));
    EXPECT_TRUE(expansions("o'clock").empty());
    EXPECT_TRUE(expansions("cat't").empty());
    EXPECT_TRUE(expansions("plain").empty());

    EXPECT_EQ(americanised("organisation"), "organization");
    EXPECT_EQ(americanised("grey"), "gray");
    EXPECT_EQ(americanised("favourite"), "favorite");
    EXPECT_EQ(americanised("colourful"), "colorful");
    struct Pair {
        std::string a, b;
        bool variant;
    };
    const std::vector<Pair> spellings{
        {"colour", "color", true},    {"Organise", "organize", true}, {"grey", "gray", true},
        {"travelled", "traveled", true}, {"filled", "filed", true},  {"our", "or", false},
        {"colour", "colour", false},  {"cat", "dog", false},
    };
    for (const Pair& p : spellings) EXPECT_EQ(spellingVariant(p.a, p.b), p.variant) << p.a << " " << p.b;
    const std::vector<Pair> typos{
        {"teh", "the", true},   {"recieve", "receive", true}, {"definately", "definitely", true},
        {"the", "the", false},  {"ab", "ba", false},          {"cat", "cart", true},
        {"cat", "carts", false}, {"form", "from", true},      {"abcd", "badc", false},
    };
    for (const Pair& p : typos) EXPECT_EQ(isTypoFix(p.a, p.b), p.variant) << p.a << " " << p.b;
}

TEST(RewriteDiff, SentenceMarks) {
    EXPECT_EQ(punctuationAdded("hi", "Hi, how are you? Fine, thanks!"),
              (List{"commas", "a question mark", "an exclamation mark"}));
    EXPECT_TRUE(punctuationAdded("see https://a.b/c.d and 3.5", "see https://a.b/c.d.e and 3.5.5").empty());
    EXPECT_EQ(punctuationAdded("ok", "ok. fine: done;"), (List{"a full stop", "a colon", "a semicolon"}));
    EXPECT_TRUE(punctuationRemoved("it took 3.5 hours", "it took hours"));
    EXPECT_FALSE(punctuationRemoved("hi", "Hi."));
}

// --- The bounded table against the plain one ---------------------------------------------------

std::vector<Step> plainAlignment(const std::vector<int>& a, const std::vector<int>& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> L(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            L[i][j] = a[i] == b[j] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);
    std::vector<Step> steps;
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            steps.push_back(Step::aligned);
            ++i, ++j;
        } else if (i < n && j < m) {
            if (L[i][j + 1] >= L[i + 1][j]) steps.push_back(Step::tookRewrite), ++j;
            else steps.push_back(Step::tookDraft), ++i;
        } else if (j == m) {
            steps.push_back(Step::tookDraft), ++i;
        } else {
            steps.push_back(Step::tookRewrite), ++j;
        }
    }
    return steps;
}

TEST(RewriteDiff, TheBoundedTableAlignsExactlyAsThePlainTable) {
    std::mt19937 random(20261022);
    for (int round = 0; round < 3000; ++round) {
        const int alphabet = 1 + static_cast<int>(random() % 6);
        const std::size_t n = random() % 40, m = random() % 40;
        std::vector<int> a(n), b(m);
        for (int& x : a) x = static_cast<int>(random() % alphabet);
        for (int& x : b) x = static_cast<int>(random() % alphabet);
        if (round % 3 == 0 && n > 0) {  // many rewrites keep much of their draft
            b = a;
            for (int& x : b)
                if (random() % 4 == 0) x = static_cast<int>(random() % alphabet);
        }
        ASSERT_EQ(alignment(a, b), plainAlignment(a, b)) << "round " << round;
    }
    // Long inputs cross many blocks of the bounded table.
    std::vector<int> a(900), b(700);
    for (int& x : a) x = static_cast<int>(random() % 50);
    for (int& x : b) x = static_cast<int>(random() % 50);
    EXPECT_EQ(alignment(a, b), plainAlignment(a, b));
}

}  // namespace
}  // namespace scrivlet::RewriteDiff
