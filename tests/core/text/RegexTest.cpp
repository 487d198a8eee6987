#include "core/text/Regex.h"

#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/utext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/text/Unicode.h"

namespace scrivlet::text {
namespace {

std::vector<Span> spans(const Regex& re, std::string_view text) {
    std::vector<Span> out;
    for (const Match& m : re.findAll(text)) out.push_back(m.whole);
    return out;
}

struct FindCase {
    std::string pattern;
    unsigned flags;
    std::string text;
    std::vector<Span> spans;  // UTF-8 byte ranges
};

TEST(Regex, MatchOffsetsAreUtf8Bytes) {
    const std::vector<FindCase> cases = {
        // É and Ñ are two bytes each; ú and é too.
        {R"((?<=\p{Lu})\p{Ll}+)", 0, "\u00C9bc \u00D1and\u00FA \u00C9\u00E9", {{2, 4}, {7, 12}, {15, 17}}},
        {R"((?<=\u00E9{1,3})x)", 0, "\u00E9\u00E9x ax", {{4, 5}}},
        {R"((?<!\u00E9)x)", 0, "\u00E9x ax", {{5, 6}}},
        {R"((?<=\U0001F600)a)", 0, "\U0001F600a ba", {{4, 5}}},
        {R"(\p{L}+)", 0, "\U0001F600 na\u00EFve", {{5, 11}}},
        {R"(\p{Lu}\p{Ll}*)", 0, "\u00C5ngstr\u00F6m und \u00DCbel", {{0, 10}, {15, 20}}},
        {R"(\p{L}+)", 0, "ab\xFF" "cd", {{0, 2}, {3, 5}}},  // a bad byte is one U+FFFD, not a letter
        {R"(.)", 0, "a\U0001F468\u200D\U0001F469", {{0, 1}, {1, 5}, {5, 8}, {8, 12}}},
        {R"(x*)", 0, "ab", {{0, 0}, {1, 1}, {2, 2}}},
        {R"(\bt\w+)", Regex::caseInsensitive, "The \u00C9t\u00E9 tHat", {{0, 3}, {10, 14}}},
        {R"(\u00E9t\u00E9)", Regex::caseInsensitive, "\u00C9T\u00C9 \u00E9t\u00E9", {{0, 5}, {6, 11}}},
        {R"((?i:abc)D)", 0, "ABCD abcd", {{0, 4}}},
        {R"(^\w+$)", 0, "one\ntwo\r\nthree", {}},
        {R"(^\w+$)", Regex::multiline, "one\ntwo\r\nthree", {{0, 3}, {4, 7}, {9, 14}}},
        {R"(a.b)", 0, "a\nb a-b", {{4, 7}}},
        {R"(a.b)", Regex::dotAll, "a\nb a-b", {{0, 3}, {4, 7}}},
        {"a b  # a comment\n c", Regex::comments, "abc a b c", {{0, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern + " on " + c.text);
        const Regex re(c.pattern, c.flags);
        EXPECT_EQ(spans(re, c.text), c.spans);
        EXPECT_EQ(re.count(c.text), c.spans.size());
        EXPECT_EQ(re.search(c.text), !c.spans.empty());
        if (!c.spans.empty()) {
            ASSERT_TRUE(re.find(c.text).has_value());
            EXPECT_EQ(re.find(c.text)->whole, c.spans.front());
        }
    }
}

// What ICU itself finds reading the UTF-8 bytes through its own view: the reference for the
// offsets the wrapper reports, whatever form it hands the text to ICU in.
std::vector<std::vector<std::optional<Span>>> icuOverUtf8(const std::string& pattern, unsigned flags,
                                                           const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError pe{};
    uint32_t f = 0;
    if (flags & Regex::caseInsensitive) f |= UREGEX_CASE_INSENSITIVE;
    if (flags & Regex::multiline) f |= UREGEX_MULTILINE;
    std::unique_ptr<icu::RegexPattern> re(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), f, pe, status));
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::RegexMatcher> m(re->matcher(status));
    m->reset(&ut);
    std::vector<std::vector<std::optional<Span>>> out;
    while (m->find(status)) {
        std::vector<std::optional<Span>> groups;
        for (int32_t g = 0; g <= m->groupCount(); ++g) {
            const int64_t b = m->start64(g, status), e = m->end64(g, status);
            if (b < 0) groups.emplace_back();
            else groups.emplace_back(Span{static_cast<std::size_t>(b), static_cast<std::size_t>(e)});
        }
        out.push_back(std::move(groups));
    }
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    utext_close(&ut);
    return out;
}

TEST(Regex, OffsetsAgreeWithIcusOwnReadingOfUtf8) {
    // Random texts of letters, marks, emoji, spaces and ill-formed sequences (stray and overlong
    // bytes, cut sequences, surrogates written as UTF-8): every match and group lands on the same
    // bytes as when ICU reads the bytes itself.
    const std::vector<std::string> pieces = {"a", "B", "x", " ", ".", "\n", "-", "9", "\u00E9", "\u00C9", "\u017F",
                                             "\u212A", "\u05E9", "\u200F", "\U0001F600", "\U0001F44D\U0001F3FD",
                                             "\xFF", "\xC0\x80", "\xE2\x82", "\xF0\x9F", "\xED\xA0\x80", "\xED\xBF\xBF",
                                             "\x80", "\xF4\x90\x80\x80"};
    const std::vector<std::pair<std::string, unsigned>> patterns = {
        {R"(\b\w+\b)", 0},
        {R"((?<=[.!?])\s+(\p{L}+))", 0},
        {R"(\S+::-?[\d.]*)", 0},
        {R"((\X)(\p{L})?)", 0},
        {R"(e\u0301?|\u00E9|s|k)", Regex::caseInsensitive},
        {R"(^\W*$)", Regex::multiline},
        {R"((?<!\p{L})[^\s.]{2,}(?!\d))", 0},
    };
    std::mt19937 rng(18);
    for (int round = 0; round < 300; ++round) {
        // Long enough to be matched as a whole in UTF-16, and short ones that are read in place.
        std::string text;
        const std::size_t size = round % 5 == 0 ? rng() % 40 : 256 + rng() % 300;
        while (text.size() < size) text += pieces[rng() % pieces.size()];
        for (const auto& [pattern, flags] : patterns) {
            SCOPED_TRACE(pattern + " on " + text);
            const Regex re(pattern, flags);
            std::vector<std::vector<std::optional<Span>>> ours;
            for (const Match& m : re.findAll(text)) {
                std::vector<std::optional<Span>> groups{m.whole};
                groups.insert(groups.end(), m.groups.begin(), m.groups.end());
                ours.push_back(std::move(groups));
            }
            const auto theirs = icuOverUtf8(pattern, flags, text);
            ASSERT_EQ(ours, theirs);
            // Streamed, the same matches come in the same order.
            std::vector<std::vector<std::optional<Span>>> streamed;
            EXPECT_TRUE(re.forEachMatch(text, [&](const Match& m) {
                std::vector<std::optional<Span>> groups{m.whole};
                groups.insert(groups.end(), m.groups.begin(), m.groups.end());
                streamed.push_back(std::move(groups));
            }));
            ASSERT_EQ(streamed, theirs);
            // Searching from the start of a match (in place, past the first) finds that match again.
            for (const auto& m : theirs) {
                const auto again = re.find(text, m[0]->begin);
                ASSERT_TRUE(again.has_value());
                EXPECT_EQ(again->whole.begin, m[0]->begin);
            }
        }
    }
}

TEST(Regex, FindFromAnOffset) {
    const std::string text = "\u00E9a \u00E9b \u00E9c";  // é at 0, 4, 8
    const Regex re(R"(\u00E9\w)");
    struct Case {
        std::size_t from;
        std::optional<Span> hit;
    };
    const std::vector<Case> cases = {
        {0, Span{0, 3}}, {1, Span{4, 7}},  // 1 is inside the first é: the search starts after it
        {4, Span{4, 7}}, {5, Span{8, 11}}, {9, std::nullopt}, {11, std::nullopt}, {99, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto m = re.find(text, c.from);
        EXPECT_EQ(m.has_value(), c.hit.has_value()) << c.from;
        if (m && c.hit) {
            EXPECT_EQ(m->whole, *c.hit) << c.from;
        }
    }
    // Look-behind still sees the text before `from`.
    const Regex after(R"((?<=a )\u00E9)");
    ASSERT_TRUE(after.find(text, 4).has_value());
    EXPECT_EQ(after.find(text, 4)->whole, (Span{4, 6}));
}

TEST(Regex, GroupsAndFullMatch) {
    const Regex re(R"((a)|(b)(c)?)");
    const std::string text = "b";
    const auto m = re.find(text);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->groups.size(), 3u);
    EXPECT_FALSE(m->groups[0].has_value());
    EXPECT_EQ(m->groups[1], (Span{0, 1}));
    EXPECT_FALSE(m->groups[2].has_value());
    EXPECT_TRUE(m->matched(0));
    EXPECT_FALSE(m->matched(1));
    EXPECT_TRUE(m->matched(2));
    EXPECT_FALSE(m->matched(4));
    EXPECT_EQ(m->group(text, 0), "b");
    EXPECT_EQ(m->group(text, 1), "");
    EXPECT_EQ(m->group(text, 2), "b");
    EXPECT_EQ(m->group(text, 9), "");

    const Regex date(R"((?<year>\d{4})-(?<month>\d\d))");
    const std::string d = "le 2026-12 \u00E0 2027-01";
    const auto all = date.findAll(d);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].group(d, 1), "2027");
    EXPECT_EQ(all[1].group(d, 2), "01");
    EXPECT_EQ(all[1].whole, (Span{14, 21}));

    struct Full {
        std::string pattern, text;
        bool full;
    };
    const std::vector<Full> fulls = {
        {R"(\d+)", "123", true},  {R"(\d+)", "123a", false}, {R"(\d+)", "a123", false},
        {R"(.*)", "", true},      {R"(\p{L}+)", "\u00E9t\u00E9", true},
    };
    for (const auto& f : fulls) EXPECT_EQ(Regex(f.pattern).fullMatch(f.text), f.full) << f.pattern << " " << f.text;
}

TEST(Regex, ReplaceWithTemplates) {
    struct Case {
        std::string pattern, text, replacement, all, first;
    };
    const std::vector<Case> cases = {
        {R"((\w+)@(\w+))", "x@y and \u00E4@b", "$2 at $1", "y at x and b at \u00E4", "y at x and \u00E4@b"},
        {R"((?<user>\w+)@)", "me@here", "${user} at ", "me at here", "me at here"},
        {R"(\d)", "a1b2", "\\$", "a$b$", "a$b2"},
        {R"(\d)", "a1b2", "[$0]", "a[1]b[2]", "a[1]b2"},
        {R"((\d))", "a1", "$10", "a10", "a10"},  // $1 then "0": there is no group 10
        {R"(\s+)", "a  b\u3000c", " ", "a b c", "a b\u3000c"},
        {R"(x)", "none", "y", "none", "none"},
        {R"(\d)", "a1", "\\u00E9", "a\u00E9", "a\u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern + " -> " + c.replacement);
        const Regex re(c.pattern);
        EXPECT_EQ(re.replaceAll(c.text, c.replacement), c.all);
        EXPECT_EQ(re.replaceFirst(c.text, c.replacement), c.first);
    }
    const Regex re(R"((\d))");
    for (const char* bad : {"$2", "$x", "$", "${nope}", "${"}) {
        EXPECT_THROW(re.replaceAll("1", bad), RegexError) << bad;
    }
}

TEST(Regex, ReplaceWithAFunction) {
    const Regex word(R"(\p{L}+)");
    const std::string text = "\u00E9t\u00E9 and winter";
    const std::string out = word.replaceAll(text, [](const Match& m, std::string_view t) {
        return upper(m.str(t)) + "(" + std::to_string(m.whole.begin) + ")";
    });
    EXPECT_EQ(out, "\u00C9T\u00C9(0) AND(6) WINTER(10)");

    // The callback may use the same pattern again.
    const std::string nested = word.replaceAll("ab cd", [&](const Match& m, std::string_view t) {
        return std::to_string(word.count(m.str(t))) + word.replaceAll(m.str(t), "<$0>");
    });
    EXPECT_EQ(nested, "1<ab> 1<cd>");
}

TEST(Regex, Split) {
    struct Case {
        std::string pattern, text;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {R"(,\s*)", "a, b,,c,", {"a", "b", "", "c", ""}},
        {R"(,)", ",a", {"", "a"}},
        {R"(,)", "", {""}},
        {R"(,)", "abc", {"abc"}},
        {R"(\s*\u2014\s*)", "un \u2014 deux\u2014trois", {"un", "deux", "trois"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Regex(c.pattern).split(c.text), c.pieces) << c.pattern << " " << c.text;
}

TEST(Regex, EscapeRoundTrips) {
    const std::vector<std::string> literals = {
        "",
        "plain",
        R"(.*+?()[]{}|^$\/-)",
        R"(a\Eb\Q)",
        "x\ny\r\tz",
        "# not a comment",
        "a b",
        "na\u00EFve \U0001F600 \u2028 \u0085 \u00A0",
        std::string("nul\0byte", 8),
        "$1 ${x}",
    };
    for (const auto& lit : literals) {
        SCOPED_TRACE(testing::PrintToString(lit));
        const std::string p = Regex::escape(lit);
        for (unsigned flags : {0u, unsigned(Regex::comments), unsigned(Regex::caseInsensitive | Regex::multiline)}) {
            const Regex re(p, flags);
            EXPECT_TRUE(re.fullMatch(lit)) << p << " flags " << flags;
            const std::string around = "<<" + lit + ">>";
            const auto m = re.find(around, 2);
            ASSERT_TRUE(m.has_value());
            EXPECT_EQ(m->whole, (Span{2, 2 + lit.size()}));
        }
        EXPECT_FALSE(Regex(p).fullMatch(lit + "x"));
    }
    EXPECT_FALSE(Regex(Regex::escape("a.c")).search("abc"));
}

TEST(Regex, InvalidPatterns) {
    const std::vector<std::string> bad = {"(", "[a-", "a{2,1}", R"((?<=a+)b)", R"(\p{NoSuchProperty})", "*a", "(?<n>a)(?<n>b)"};
    for (const auto& p : bad) {
        SCOPED_TRACE(p);
        try {
            Regex re(p);
            ADD_FAILURE() << "compiled";
        } catch (const RegexError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("U_REGEX_"), std::string::npos) << what;
            EXPECT_NE(what.find(p), std::string::npos) << what;
        }
        std::string error;
        EXPECT_FALSE(Regex::tryCompile(p, 0, &error).has_value());
        EXPECT_NE(error.find("U_"), std::string::npos);
        EXPECT_FALSE(Regex::tryCompile(p).has_value());
        EXPECT_THROW(Regex::cached(p), RegexError);
    }
    const auto good = Regex::tryCompile("a+", Regex::caseInsensitive);
    ASSERT_TRUE(good.has_value());
    EXPECT_TRUE(good->fullMatch("AAA"));
    EXPECT_EQ(good->pattern(), "a+");
    EXPECT_EQ(good->flags(), unsigned(Regex::caseInsensitive));
    const Regex copy = *good;  // copies share the compiled pattern
    EXPECT_TRUE(copy.fullMatch("aA"));
}

// Handles from the cache share one compiled pattern per key: the address of the pattern text
// names it.
TEST(Regex, CacheReturnsOneObjectPerKey) {
    const Regex a = Regex::cached(R"(\p{Lu}+)");
    const Regex b = Regex::cached(std::string(R"(\p{Lu}+)"));
    const Regex c = Regex::cached(R"(\p{Lu}+)", Regex::caseInsensitive);
    EXPECT_EQ(&a.pattern(), &b.pattern());
    EXPECT_NE(&a.pattern(), &c.pattern());
    EXPECT_EQ(c.flags(), unsigned(Regex::caseInsensitive));
    EXPECT_FALSE(a.search("abc"));
    EXPECT_TRUE(c.search("abc"));
}

TEST(Regex, CacheAndPatternsFromManyThreads) {
    constexpr int kThreads = 8;
    constexpr int kPatterns = 40;
    std::vector<std::vector<const std::string*>> seen(kThreads, std::vector<const std::string*>(kPatterns));
    std::atomic<int> wrong{0};
    const std::string text = "\u00C9t\u00E9 word-17 \U0001F600 word-3 fin";
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round) {
                for (int k = 0; k < kPatterns; ++k) {
                    const int p = (k + t * 7) % kPatterns;
                    const Regex re = Regex::cached("word-(\\d+)|x{" + std::to_string(p + 1) + "}");
                    if (round == 0) seen[t][p] = &re.pattern();
                    else if (seen[t][p] != &re.pattern()) ++wrong;
                    const auto all = re.findAll(text);
                    if (all.size() != 2 || all[0].group(text, 1) != "17" || all[1].whole != Span{19, 25}) ++wrong;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int p = 0; p < kPatterns; ++p)
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][p], seen[0][p]);

    // One shared (non-cached) object used from several threads at once.
    const Regex shared(R"((?<=\s)\p{L}+)");
    std::atomic<int> bad{0};
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (shared.count(text) != 3) ++bad;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace scrivlet::text

namespace scrivlet::text {
namespace {

// The cache keeps a bounded number of patterns: a stream of distinct ones pushes the least
// recently used out, the ones still in use stay compiled, and a handle the cache let go of keeps
// working.
TEST(Regex, CacheLetsTheLeastRecentlyUsedGo) {
    const Regex held = Regex::cached("held-(\\d+)");
    const Regex hot = Regex::cached("hot-(\\d+)");
    const std::string* hotPattern = &hot.pattern();
    for (std::size_t k = 0; k < 3 * Regex::cacheCapacity; ++k) {
        Regex::cached("distinct-" + std::to_string(k));
        if (k % 16 == 0) { EXPECT_EQ(&Regex::cached("hot-(\\d+)").pattern(), hotPattern) << k; }
    }
    EXPECT_NE(&Regex::cached("held-(\\d+)").pattern(), &held.pattern());  // compiled afresh
    const auto m = held.find("a held-42 b");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->group("a held-42 b", 1), "42");
}

std::vector<std::string>& reportedLines() {
    static std::vector<std::string> lines;
    return lines;
}

// A pattern that backtracks without end gives up within its step limit: every call then acts as
// for a pattern that never compiled, and the pattern is reported once.
TEST(Regex, RunAwayPatternGivesUpAsNoMatch) {
    Regex::setLogSink([](std::string_view line) { reportedLines().emplace_back(line); });
    const Regex runaway("(a|aa)+(b|c)$|(x+x+)+y");
    const std::string text = std::string(64, 'a') + "!" + std::string(4000, 'x');
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(runaway.find(text).has_value());
    EXPECT_TRUE(runaway.findAll(text).empty());
    EXPECT_FALSE(runaway.forEachMatch(text, [](const Match&) {}));
    EXPECT_EQ(runaway.count(text), 0u);
    EXPECT_EQ(runaway.replaceAll(text, "-"), text);
    EXPECT_EQ(runaway.split(text), std::vector<std::string>{text});
    EXPECT_FALSE(runaway.fullMatch(text));
    // Generous: the limit stops each call after well under a second; without it one call runs
    // for longer than the universe has existed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_EQ(std::count_if(reportedLines().begin(), reportedLines().end(),
                            [](const std::string& l) { return l.find("(a|aa)+(b|c)$") != std::string::npos; }),
              1);
    // The same pattern on a short text still answers.
    EXPECT_TRUE(runaway.search("aaab"));
    Regex::setLogSink(nullptr);
}

}  // namespace
}  // namespace scrivlet::text
