/*
 * Checks two repairs that carry capitals from the writer's draft into a rewrite: one works on
 * sentence starts, the other on names inside sentences. The draft serves as evidence of habit and
 * the rewrite is the text that changes. The repairs add capitals and do not take away those the
 * rewrite already has. The shared cases are split between the two tests by `namesOnly`, so each
 * runs through exactly one repair.
 */
#include "core/guard/Capitals.h"

#include <gtest/gtest.h>

#include "tools/cases/ContextCases.h"
#include "tools/cases/RegisterCases.h"

namespace scrivlet::OutputGuard {
namespace {

struct Case {
    std::string name, draft, rewrite, expected;
};

TEST(Capitals, SentenceStartsFollowTheWritersHabit) {
    // In the first row only the draft's opening word has a capital, so only the rewrite's opening
    // word gains one and "ok" and "fine" stay lower. In the ellipsis row "then" stays lower, while
    // "ok" after a real full stop is raised.
    const std::vector<Case> rows{
        {"the first sentence when the draft's first was capitalised", "Sure. ok. fine", "yes sure. ok. fine",
         "Yes sure. ok. fine"},
        {"list items open sentences", "Two things:\n- Fix it\n1) Ship it", "two things:\n- fix it\n2) ship it\n• and test",
         "Two things:\n- Fix it\n2) Ship it\n• And test"},
        {"a.m. and p.m. are not sentence ends either", "Call me at 3 p.m. tomorrow. Thanks",
         "call me at 3 p.m. tomorrow. thanks", "Call me at 3 p.m. tomorrow. Thanks"},
        {"an ellipsis does not end a sentence", "Wait. Then go", "so wait... then go. ok", "So wait... then go. Ok"},
        {"nothing is ever lower-cased", "all lower here. fine", "ALL CAPS HERE. Fine", "ALL CAPS HERE. Fine"},
    };
    for (const Case& c : rows) EXPECT_EQ(keepingCapitals(c.draft, c.rewrite), c.expected) << c.name;
    for (const auto& c : cases::capitalCases())
        if (!c.namesOnly) { EXPECT_EQ(keepingCapitals(c.draft, c.rewrite), c.result) << c.name; }
    const auto& names = cases::kNamesMidSentence;
    EXPECT_EQ(keepingCapitals(names.draft, names.rewrite), names.result) << names.name;
}

TEST(Capitals, NamesAndShapedWords) {
    // A capital counts as a name only where nothing else explains it. "Marta" at the start of a
    // sentence proves nothing, and one lower-case "will" in the draft cancels the evidence of
    // "Will".
    const std::vector<Case> rows{
        {"all capitals in the rewrite stay", "the iOS build", "the IOS build", "the IOS build"},
        {"a name capitalised mid-sentence", "send it to Marta today", "send it to marta and marta", "send it to Marta and Marta"},
        {"a name only at a sentence start is no name", "Marta sent it", "ask marta", "ask marta"},
        {"a word also typed in lower case is not forced", "ask Will if he will come", "ask will", "ask will"},
        {"after a colon or a bullet is no name", "note: Ship it\n\u2022 Deploy", "ship and deploy", "ship and deploy"},
        {"a possessive belongs to its word", "ask Marta\u2019s team", "ask marta\u2019s team", "ask Marta\u2019s team"},
        {"nothing to restore", "all lower", "All Upper", "All Upper"},
    };
    for (const Case& c : rows) EXPECT_EQ(keepingNames(c.draft, c.rewrite), c.expected) << c.name;
    for (const auto& c : cases::capitalCases())
        if (c.namesOnly) { EXPECT_EQ(keepingNames(c.draft, c.rewrite), c.result) << c.name; }
}

}  // namespace
}  // namespace scrivlet::OutputGuard
