#include "core/formats/WordEdits.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "LogCapture.h"
#include "core/text/Unicode.h"
#include "tools/cases/EditCases.h"
#include "tools/cases/LinkCases.h"

namespace scrivlet::TextWriter {
namespace {

using cases::untouched;

struct Pair {
    std::string draft, rewrite;
};

// Beyond the suite's pairs and protected needles: white space runs, emptied and padded texts,
// emoji and combining marks.
const Pair kMorePairs[] = {
    {"one  two\t\tthree\n\nfour", "one two three four five"},
    {"a b c", ""},
    {"x", "  leading and trailing  "},
    {"emoji \U0001F600 here", "emoji \U0001F601 here"},
    {"caf\u00E9 cr\u00E8me", "cafe\u0301 cr\u00E8me br\u00FBl\u00E9e"},
};

std::vector<Pair> allPairs() {
    std::vector<Pair> pairs;
    for (const auto& p : cases::kRebuildPairs) pairs.push_back({std::string(p.draft), std::string(p.rewrite)});
    for (const auto* rows : {&cases::kProtectedFirst, &cases::kProtectedAfter})
        for (const auto& r : *rows) pairs.push_back({std::string(r.draft), std::string(r.rewrite)});
    for (const auto& p : kMorePairs) pairs.push_back(p);
    return pairs;
}

TEST(EditsTest, EditsRebuildTheRewrite) {
    for (const auto& [draft, rewrite] : allPairs()) {
        const auto result = edits(draft, rewrite);
        EXPECT_EQ(cases::apply(result, draft), rewrite) << draft;
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_LE(result[i].start, result[i].end);
            if (i > 0) {
                EXPECT_LE(result[i - 1].end, result[i].start) << draft;
            }
            EXPECT_FALSE(result[i].start == result[i].end && result[i].replacement.empty());
        }
        if (draft == rewrite) {
            EXPECT_TRUE(result.empty());
        }
    }
}

TEST(EditsTest, ExactEdits) {
    EXPECT_EQ(edits("can you take a look at the pr", "Can you take a look at the PR?"),
              (std::vector<Edit>{{0, 1, "C"}, {27, 29, "PR?"}}));
    EXPECT_EQ(edits("standup\nauth is done", "Standup\nAuth is done"), (std::vector<Edit>{{0, 1, "S"}, {8, 9, "A"}}));
    EXPECT_TRUE(edits("", "anything").empty());
    EXPECT_TRUE(edits("hello", "hello").empty());
    // Offsets are UTF-16 units: the emoji before the change counts two.
    EXPECT_EQ(edits("\U0001F44B hi", "\U0001F44B ho"), (std::vector<Edit>{{4, 5, "o"}}));
    // One emoji for another changes the whole pair, never half of it.
    EXPECT_EQ(edits("a \U0001F600", "a \U0001F601"), (std::vector<Edit>{{2, 4, "\U0001F601"}}));
    // Bad bytes read as U+FFFD on both sides, so differently broken words are the same word.
    EXPECT_EQ(edits("ab\xFF cd", "ab\xC0 Cd"), (std::vector<Edit>{{4, 5, "C"}}));
    EXPECT_EQ(edits("x\xED\xA0\x80y z", "x\xED\xBF\xBFy Z"), (std::vector<Edit>{{6, 7, "Z"}}));
}

TEST(EditsTest, MentionsAndChannelsStayOutsideEveryEdit) {
    for (const auto* rows : {&cases::kProtectedFirst, &cases::kProtectedAfter}) {
        for (const auto& c : *rows) {
            const auto result = edits(c.draft, c.rewrite);
            EXPECT_FALSE(result.empty()) << c.name;
            EXPECT_EQ(untouched(c.needle, result, c.draft), c.untouched) << c.name;
            EXPECT_EQ(cases::apply(result, c.draft), c.rewrite) << c.name;
        }
    }
}

TEST(EditsTest, ALongQuotedThreadKeepsWordEdits) {
    // A reply above a long quoted thread: thousands of words on both sides, more than the whole
    // table of the two texts; the edits stay at word level, so what lies between them is kept.
    std::string thread;
    for (int i = 0; i < 2100; ++i) thread += "word" + std::to_string(i % 50) + " @ana ";
    const std::string draft = "hi team\nthe deploy is done\n" + thread;
    const std::string rewrite = "Hi team,\nThe deploy is done.\n" + thread;
    ASSERT_GT((tokens(draft).size() + 1) * (tokens(rewrite).size() + 1), kExactEditCells);
    const auto result = edits(draft, rewrite);
    EXPECT_EQ(result, (std::vector<Edit>{{0, 1, "H"}, {7, 7, ","}, {8, 9, "T"}, {26, 26, "."}}));
    EXPECT_EQ(cases::apply(result, draft), rewrite);
    EXPECT_TRUE(edits(draft, draft).empty());

    // Below the cap the word-level result is exact.
    std::string shorter;
    for (int i = 0; i < 600; ++i) shorter += "w" + std::to_string(i) + " ";
    ASSERT_LT((tokens(shorter).size() + 2) * (tokens(shorter).size() + 2), kExactEditCells);
    const auto small = edits("a " + shorter + "z", "A " + shorter + "Z");
    EXPECT_EQ(small.size(), 2u);
}

TEST(EditsTest, AboveTheCellCapOneNarrowedEditReplacesWhatDiffers) {
    // Two long texts that differ throughout: one edit over the part between their common opening
    // and ending, narrowed.
    std::string from = "same start ", to = "same start ";
    for (int i = 0; i < 33000; ++i) {
        from += "a" + std::to_string(i) + " ";
        to += "b" + std::to_string(i) + " ";
    }
    from += "same end";
    to += "same end";
    ASSERT_GT((tokens(from).size() + 1) * (tokens(to).size() + 1), kMaxEditCells);
    const auto result = edits(from, to);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].start, 11u);
    EXPECT_EQ(cases::apply(result, from), to);
}

TEST(TokensTest, AlternatesRunsWithUtf16Ranges) {
    EXPECT_TRUE(tokens("").empty());
    EXPECT_EQ(tokens("a \u00A0b\U0001F44Bc\n"),
              (std::vector<Token>{{"a", 0, 1}, {" \u00A0", 1, 3}, {"b\U0001F44Bc", 3, 7}, {"\n", 7, 8}}));
    EXPECT_EQ(tokens("  x"), (std::vector<Token>{{"  ", 0, 2}, {"x", 2, 3}}));
}

TEST(NarrowedTest, Table) {
    const std::string text = "can you take a look at the pr";
    EXPECT_EQ(narrowed({0, 3, "Can"}, text), (Edit{0, 1, "C"}));
    EXPECT_EQ(narrowed({4, 7, "you"}, text), (Edit{7, 7, ""}));
    EXPECT_EQ(narrowed({0, 3, "cannot"}, text), (Edit{3, 3, "not"}));
    EXPECT_EQ(narrowed({0, 2, "aa"}, "aaaa"), (Edit{2, 2, ""}));
    EXPECT_EQ(narrowed({0, 99, "x"}, text), (Edit{0, 99, "x"}));  // out of range: unchanged
    // A change inside a surrogate pair keeps the whole pair.
    EXPECT_EQ(narrowed({0, 2, "\U0001F601"}, "\U0001F600"), (Edit{0, 2, "\U0001F601"}));
    EXPECT_EQ(narrowed({0, 2, "\U0001F600"}, "\U0001F601"), (Edit{0, 2, "\U0001F600"}));
}

TEST(EditsAroundTest, WritesAroundAnchors) {
    const std::string field = "hey @ana see [chip] and @ana again";
    const std::string rewrite = "Hey @ana, see [chip] and @ana again!";
    // Unchanged text: no edits, whatever repeats.
    EXPECT_EQ(editsAround({"@ana", "@ana"}, field, field, {}), std::vector<Edit>{});

    const auto searched = editsAround({"@ana", "[chip]"}, field, rewrite, {});
    ASSERT_TRUE(searched.has_value());
    EXPECT_EQ(*searched, (std::vector<Edit>{{0, 4, "Hey "}, {8, 13, ", see "}, {19, 34, " and @ana again!"}}));

    // No anchors: at most one edit, the whole text.
    EXPECT_EQ(editsAround({}, "a", "b", {}), (std::vector<Edit>{{0, 1, "b"}}));
    EXPECT_EQ(editsAround({}, "a", "a", {}), std::vector<Edit>{});
}

TEST(EditsAroundTest, KnownRangesPlaceTheAnchorByItsSurroundings) {
    // The chip text occurs twice in the field; the second is the chip. The rewrite keeps both
    // texts, and the one whose surroundings agree with the chip's is the chip.
    const std::string field = "file.pdf is attached: file.pdf thanks";
    const std::string rewrite = "The file.pdf is attached: file.pdf Thanks!";
    const std::vector<Range16> chip = {{22, 8}};
    const auto result = editsAround({"file.pdf"}, field, rewrite, chip);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (std::vector<Edit>{{0, 22, "The file.pdf is attached: "}, {30, 37, " Thanks!"}}));
    for (const auto& e : *result) EXPECT_TRUE(e.end <= 22 || e.start >= 30);

    // Ranges that no longer hold their texts fall back to searching the field.
    const auto stale = editsAround({"file.pdf"}, field, rewrite, {{3, 8}});
    ASSERT_TRUE(stale.has_value());
    EXPECT_EQ(stale->front(), (Edit{0, 0, "The "}));
    // So do ranges out of order, which would otherwise give gaps that end before they start.
    const auto swapped = editsAround({"x", "x"}, "x y x", "x, y x", {{4, 1}, {0, 1}});
    ASSERT_TRUE(swapped.has_value());
    EXPECT_EQ(*swapped, (std::vector<Edit>{{1, 4, ", y "}}));
}

TEST(EditsAroundTest, AMissingAnchorGivesNoneAndALogLine) {
    testing::LogCapture log;
    EXPECT_FALSE(editsAround({"@ana"}, "hi @ana", "Hi \"Ana\"\tthere", {}).has_value());
    EXPECT_FALSE(editsAround({"@bo"}, "hi @ana", "hi @bo", {}).has_value());
    EXPECT_FALSE(editsAround({"@ana"}, "hi @ana", "hi there", {{3, 4}}).has_value());
    EXPECT_FALSE(editsAround({""}, "hi", "hi", {}).has_value());
    const std::vector<std::string> expected = {
        "  attachments not found in the rewrite: \"Hi \\\"Ana\\\"\\tthere\"",
        "  attachments not found in the field's text (7 chars): \"@bo\"",
        "  attachments not found in the rewrite: \"hi there\"",
        "  attachments not found in the field's text (2 chars): \"\"",
    };
    EXPECT_EQ(log.messages(), expected);
}

TEST(ComparisonFormsTest, Normalised) {
    const std::pair<const char*, const char*> cases[] = {
        {"**Bold** ## Heading # x - item \u2022 dot", "bold heading x item dot"},
        {"1. one\n2) two\n3.5 hours", "one two 3.5 hours"},
        {"\u2018single\u2019 \u201Cdouble\u201D", "'single' \"double\""},
        {"  Line\nbreaks\tand   SPACES\u00A0here  ", "line breaks and spaces here"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalised(in), out) << in;
}

TEST(ComparisonFormsTest, ALinkNodeBoundaryDefeatsOnlyTheStrictForm) {
    const std::string rewrite(cases::kVerifiedRewrite);
    const std::string field(cases::kLinkNodeValue);
    EXPECT_EQ(normalised(field).find(normalised(rewrite)), std::string::npos);
    EXPECT_NE(squeezed(field).find(squeezed(rewrite)), std::string::npos);
    EXPECT_EQ(squeezed(cases::kNotTakenValue).find(squeezed(rewrite)), std::string::npos);
}

TEST(ComparisonFormsTest, VerificationNeedle) {
    EXPECT_EQ(verificationNeedle("Standup\nAuth is done"), "Standup\nAuth is done");
    const std::string fifty(50, 'x');
    EXPECT_EQ(verificationNeedle("\n\n  " + fifty + "  \nmore"), std::string(40, 'x'));
    EXPECT_EQ(verificationNeedle(""), "");
    EXPECT_EQ(verificationNeedle("  short\n" + std::string(30, 'y')), "short\n" + std::string(18, 'y'));
}

TEST(ComparisonFormsTest, Appended) {
    const std::string draft = "meeting notes: went well, lets do 70/30 rev split on our game";
    const std::string rewrite = "## Meeting notes\n\n- Went well.\n- **70/30** revenue split agreed.";
    EXPECT_TRUE(appended(draft, rewrite, draft + "\n" + rewrite));
    EXPECT_TRUE(appended(draft, "\u201CMeeting\u201D notes went well and the 70/30 split is agreed", draft + " " + "\"Meeting\" notes went well and the 70/30 split is agreed"));
    EXPECT_FALSE(appended(draft, rewrite, rewrite));
    EXPECT_FALSE(appended(draft, rewrite, draft));
    EXPECT_FALSE(appended(draft, rewrite, ""));
    EXPECT_FALSE(appended("short draft here", "Short draft here.", "short draft here Short draft here."));
}

TEST(SpliceTest, Table) {
    const std::string full = "draft above; quoted: draft";
    EXPECT_EQ(splice("NEW", "draft", full, Range16{21, 5}), "draft above; quoted: NEW");
    EXPECT_EQ(splice("NEW", "draft", full, Range16{0, 3}), "NEW above; quoted: draft");
    EXPECT_EQ(splice("NEW", "draft", full, Range16{25, 5}), "NEW above; quoted: draft");
    EXPECT_EQ(splice("NEW", "draft", full, Range16{static_cast<std::size_t>(-1), 2}), "NEW above; quoted: draft");
    EXPECT_EQ(splice("NEW", "draft", full, std::nullopt), "NEW above; quoted: draft");
    EXPECT_EQ(splice("NEW", "", full, std::nullopt), std::nullopt);
    EXPECT_EQ(splice("NEW", "absent", full, std::nullopt), std::nullopt);
    EXPECT_EQ(splice("x", "b", "\U0001F44Bab", Range16{3, 1}), "\U0001F44Bax");
}

}  // namespace
}  // namespace scrivlet::TextWriter
