/*
 * Checks how "@" and "#" references are read from a draft, how a rewrite is searched for them, and
 * how lost or respelled ones are mended. The tables fix results for single inputs, while a
 * randomised test compares the real functions with a slow search written here. references() yields
 * the keys that droppedReferences() reports and whose draft spelling restoringReferences() puts
 * back. restoringDroppedMentions() deals with names that survived without their "@", and
 * mentionNote() words what it did; the last test runs the shared suite rows over these two.
 */
#include "core/guard/References.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/language/GuardText.h"
#include "core/text/Regex.h"

#include "support/SuiteRows.h"
#include "tools/cases/LinkCases.h"
#include "tools/cases/ReferenceCases.h"

namespace scrivlet::OutputGuard {
namespace {

using List = std::vector<std::string>;

// Results are lower-cased, listed once and given in the order they appear: "@Ana and @ana and
// @ANA" gives just "@ana". Closing punctuation, brackets, quotes and backticks are not part of a
// reference, and an "@" or "#" with nothing usable after it is none.
TEST(References, WhatCountsAsAReference) {
    struct Case {
        std::string text;
        List refs;
    };
    const std::vector<Case> rows{
        {"cc @ana: please", {"@ana"}},
        {"(@ana) and \"@bo\" and `@cy`", {"@ana", "@bo", "@cy"}},
        {"@Ana and @ana and @ANA", {"@ana"}},
        {"issue #42, not ##x", {"#42"}},
        {"@joa\u0303o uploaded it", {"@joa\u0303o"}},  // the accent is part of its letter
        {"@a", {"@a"}},
        {"at @. or @, nothing", {}},
        {"ping @bruno", {"@bruno"}},
        {"posted in #launch", {"#launch"}},
        {"# Standup\nauth is done", {}},
        {"here is the link man", {}},
    };
    for (const Case& c : rows) EXPECT_EQ(references(c.text), c.refs) << c.text;
    for (const auto& row : cases::kReferenceCases) EXPECT_EQ(references(row.text), row.references) << row.name;
    for (const auto& row : cases::handleCases()) EXPECT_EQ(references(row.text), row.references) << row.name;
}

// A dot is judged by what follows it: in "Ask @ana." it ends the sentence and "@ana" is kept, but
// in "Ask @ana.b please" it joins a longer handle, so "@ana" counts as dropped. Letter case makes
// no difference.
TEST(References, DroppedReferences) {
    struct Case {
        std::string draft, rewrite;
        List dropped;
    };
    const std::vector<Case> rows{
        {"@bruno can you post this in #launch", "@henrique, could you post this?", {"@bruno", "#launch"}},
        // A handle is present only where it stands whole: "@al" inside "@alex" does not count.
        {"@al and @alex, check", "@alex, check", {"@al"}},
        {"ask @ana", "Ask @ana.", {}},
        {"ask @ana", "Ask @ANA!", {}},
        {"ask @ana", "Ask @ana_b.", {"@ana"}},
        {"ask @ana", "Ask @ana.b please", {"@ana"}},
        {"ask @ana", "Ask @ana:", {}},
        {"no handles here", "None here.", {}},
    };
    for (const Case& c : rows) EXPECT_EQ(droppedReferences(c.draft, c.rewrite), c.dropped) << c.rewrite;
    for (const auto& c : cases::droppedCases()) EXPECT_EQ(droppedReferences(c.draft, c.rewrite), c.dropped) << c.name;
}

TEST(References, TheDraftsSpellingGoesBack) {
    const std::string draft(cases::kHandleDraft);
    struct Case {
        std::string rewrite, expected;
    };
    const std::vector<Case> rows{
        {std::string(cases::kHandleCapitalised), std::string(cases::kHandleUntouched)},
        {std::string(cases::kHandleChanged), std::string(cases::kHandleChanged)},
        {std::string(cases::kHandleUntouched), std::string(cases::kHandleUntouched)},
        {"@BRUNO and @Bruno, #Launch", "@bruno and @Bruno, #launch"},  // the first occurrence only
    };
    for (const Case& c : rows) EXPECT_EQ(restoringReferences(draft, c.rewrite), c.expected) << c.rewrite;
    // A longer handle that starts with the same letters is not taken for the draft's.
    EXPECT_EQ(restoringReferences("@Al and @alex", "@alex and @al"), "@alex and @Al");
}

// The plain way: each reference searched for in turn, case-insensitively, until an occurrence
// has nothing a handle would keep after it.
std::optional<text::Span> firstWholeBySearch(std::string_view text, const std::string& reference) {
    constexpr std::string_view trailing = ".,;:!?)]}>\"'`";
    const text::Regex re(text::Regex::escape(reference), text::Regex::caseInsensitive);
    for (std::size_t from = 0; from <= text.size();) {
        const auto m = re.find(text, from);
        if (!m) return std::nullopt;
        std::string_view rest = text.substr(m->whole.end);
        // The rest is cut at the next white space; with none, find_first_of gives npos and
        // std::min falls back to the whole remainder.
        rest = rest.substr(0, std::min(rest.size(), rest.find_first_of(" \t\n\r")));
        const auto chars = guardtext::characters(rest);
        // j counts the characters that would carry the handle on, less closing punctuation at the
        // end. For "@al" in "@alex" it stops at 2, for "e" and "x", so the match is part of a
        // longer handle; for "@ana." it ends at 0 and the match stands whole.
        std::size_t j = 0;
        while (j < chars.size() && isReferenceBody(chars[j].in(rest))) ++j;
        while (j > 0 && chars[j - 1].in(rest).size() == 1 && trailing.find(chars[j - 1].in(rest)) != std::string_view::npos) --j;
        if (j == 0) return m->whole;
        // Searching resumes just after the match's first byte, then skips UTF-8 continuation bytes
        // (10xxxxxx), so that the next search does not start inside a character.
        from = m->whole.begin + 1;
        while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    }
    return std::nullopt;
}

TEST(References, OnePassFindsWhatSearchingEachFinds) {
    const std::vector<std::string> pieces = {"@", "#", "a", "A", "b", "B", ".", "_", " ", ", ", "x", "\n", "\u00E9",
                                             "\u00C9", "(", "-", "1", "\u00DF", "S"};
    // The seed is fixed and the standard defines mt19937's sequence, so each run tests the same
    // texts and a failure can be repeated.
    std::mt19937 rng(42);
    const auto text = [&] {
        std::string t;
        for (std::size_t k = rng() % 40; k > 0; --k) t += pieces[rng() % pieces.size()];
        return t;
    };
    const auto check = [](const std::string& draft, const std::string& rewrite) {
        List dropped;
        std::string restored = rewrite;
        std::vector<std::pair<text::Span, std::string>> changes;
        for (const std::string& r : references(draft)) {
            const auto inRewrite = firstWholeBySearch(rewrite, r);
            if (!inRewrite) dropped.push_back(r);
            const auto inDraft = firstWholeBySearch(draft, r);
            // The spelling is cut from the draft itself, since r has already been lower-cased by
            // references().
            if (inDraft && inRewrite) changes.emplace_back(*inRewrite, draft.substr(inDraft->begin, inDraft->size()));
        }
        // Replacing from the back keeps the earlier spans valid when a spelling differs in length.
        std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first.begin > b.first.begin; });
        for (const auto& [at, spelling] : changes) restored.replace(at.begin, at.size(), spelling);
        // ASSERT_EQ leaves the lambda, not the test, so later rounds still run after a mismatch.
        ASSERT_EQ(droppedReferences(draft, rewrite), dropped) << draft << " | " << rewrite;
        ASSERT_EQ(restoringReferences(draft, rewrite), restored) << draft << " | " << rewrite;
    };
    // Two references that fold to one key ("ß" folds to "ss") are both found where either is.
    check("@ß @SS", "@SS");
    check("@SS @ß", "x @ss and @ß");
    for (int round = 0; round < 2000; ++round) {
        const std::string draft = text();
        // About half the rewrites repeat the draft in full, which makes surviving references
        // common; the space keeps a handle at the draft's end from running into the new text.
        check(draft, rng() % 2 ? text() : draft + " " + text());
    }
}

// A name is put back where it stands as a whole word: "Jo_b", "x.jo" and "/jo" are all refused for
// "@jo". The restored list holds the draft's own spelling, "@Ana.B", unlike the lower-cased keys
// of references().
TEST(References, DroppedAtSignsArePutBack) {
    struct Case {
        std::string draft, rewrite, text;
        List restored;
    };
    const std::vector<Case> cases{
        {"@jo can you check", "Jo_b and x.jo and /jo, can you check?", "Jo_b and x.jo and /jo, can you check?", {}},
        {"@J ok", "J ok", "J ok", {}},  // one letter after the @ is never put back
        {"post in #launch", "Post in launch.", "Post in launch.", {}},  // channels are not put back here
        {"@Ana.B said so", "Ana.B said so", "@Ana.B said so", {"@Ana.B"}},
    };
    for (const Case& c : cases) {
        const RestoredMentions r = restoringDroppedMentions(c.draft, c.rewrite);
        EXPECT_EQ(r.text, c.text) << c.draft;
        EXPECT_EQ(r.restored, c.restored) << c.draft;
    }
}

TEST(References, TheMentionNote) {
    EXPECT_FALSE(mentionNote({}).has_value());
    EXPECT_EQ(mentionNote({"@tamsin"}), "put back \"@tamsin\" as you typed it: the rewrite had dropped the @");
    EXPECT_EQ(mentionNote({"@tamsin", "@lorcan"}),
              "put back \"@tamsin\" and \"@lorcan\" as you typed them: the rewrite had dropped the @");
}

}  // namespace
}  // namespace scrivlet::OutputGuard

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(References, TheSuiteRows) {
    // The list and the text are separate members, so each can be moved out in turn; the outcome
    // carries both for the row to judge.
    suite::expectSuiteRows(cases::FidelityOp::restoringDroppedMentions, [](const cases::FidelityRow& r) { auto m = OutputGuard::restoringDroppedMentions(r.draft, r.output); auto out = cases::listOutcome(std::move(m.restored)); out.text = std::move(m.text); return out; });
    suite::expectSuiteRows(cases::FidelityOp::mentionNote, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::mentionNote(r.notes)); });

    // What the rows leave open: every handle put back is listed, and a rewrite with nothing to put
    // back is left as it came.
    const auto op = cases::FidelityOp::restoringDroppedMentions;
    // Rows are looked up by their name, so renaming one in the suite's table means changing it
    // here too.
    const auto& both = suite::suiteRow(op, "every handle goes back, wherever the rewrite moved it");
    EXPECT_EQ(OutputGuard::restoringDroppedMentions(both.draft, both.output).restored,
              (std::vector<std::string>{"@tamsin", "@lorcan"}));
    for (const auto* name : {"a handle kept is left alone, with no note", "a name inside another word is not a handle's"}) {
        const auto& row = suite::suiteRow(op, name);
        EXPECT_EQ(OutputGuard::restoringDroppedMentions(row.draft, row.output).text, row.output) << name;
    }
}

}  // namespace
}  // namespace scrivlet
