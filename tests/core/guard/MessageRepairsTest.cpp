/*
 * Feeds pairs of draft and rewrite to repairs of ordinary messages. Some put back what the writer
 * stressed or asked, such as capitals, a cc, "we" or "again"; others undo what the rewrite added
 * or merged, such as a stock salutation, two questions run into one or a numbered list. Each
 * repair works from the draft as evidence and leaves the rewrite alone when that evidence is
 * missing or ambiguous. The rows have no name, so a failure prints the rewrite instead.
 */
#include "core/guard/MessageRepairs.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

#include <optional>
#include <string>

namespace scrivlet {
namespace {

// A row whose expected text equals its output says that the repair must not act.
struct Case {
    std::string draft, output, expected;
};

// A word in capitals in the draft is looked up in the rewrite without regard to case and raised
// again. Three letters are enough, as RED and NOT show, while two are not. Capitals already in the
// rewrite use up the draft's count: one DONE is asked for and one is there, so the later "done"
// stays small.
TEST(KeepingEmphasis, Table) {
    const Case cases[] = {
        {"this broke AGAIN, can someone look before the demo", "This broke again. Can someone look before the demo?",
         "This broke AGAIN. Can someone look before the demo?"},
          // a draft in capitals
        {"the IT team said it works", "The it team said it works.", "The it team said it works."},  // two letters
        {"a RED car --ar 3:2", "A red car on a wet street --ar 3:2", "A RED car on a wet street --ar 3:2"},
        // Only as many as the draft had, in text order; a word inside another word is not touched.
        {"NOT now, the one i said NOT to ship", "Not now. Do not ship, not ever, knot.",
         "NOT now. Do NOT ship, not ever, knot."},
        {"it is DONE", "It is DONE and done.", "It is DONE and done."},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::keepingEmphasis(c.draft, c.output), c.expected) << c.output;
}

// A copying phrase turns into cc only when the name after the draft's cc follows it as a whole
// word, which is why "paralegal" does not match "legal". The draft's spelling is used, so CC stays
// CC, but a sentence start takes a capital: "Looping in @ana" becomes "Cc @ana".
TEST(RestoringCc, Table) {
    const Case cases[] = {
        {"lets meet at 3pm tomorrow, cc legal on the invite",
         "Let us meet at 3 p.m. tomorrow. Please copy legal on the invite.",
         "Let us meet at 3 p.m. tomorrow. Please cc legal on the invite."},
        {"cc legal pls", "Include the legal team.", "Cc the legal team."},  // "the" before the name is allowed
        {"cc legal pls", "Include paralegal staff.", "Include paralegal staff."},  // not the name
        {"cc legal pls", "Including legal, please.", "Cc legal, please."},
        {"CC legal", "Please cc legal.", "Please CC legal."},
        {"cc legal, thanks", "Cc legal, thanks.", "Cc legal, thanks."},  // only the sentence capital
        {"cc'd @ana on it", "Looping in @ana now.", "Cc @ana now."},
        {"copy legal", "Please copy legal.", "Please copy legal."},  // the draft asked no cc
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::restoringCc(c.draft, c.output), c.expected) << c.output;
}

// A salutation counts as the writer's own when its word occurs anywhere in the draft, even inside
// another word: "desire" contains "sir", so "Dear Sir" stays. It also stays when the draft greets
// or when no message follows it.
TEST(StrippingImpersonalSalutation, Table) {
    const std::optional<std::string> hello = "Hello,";
    struct SalutationCase {
        std::string draft, output;
        // With a value, this text takes the place of the salutation. With nullopt the salutation
        // is simply removed and the next word gets the capital, so "Dear Team: the plan is set."
        // becomes "The plan is set."
        std::optional<std::string> replacement;
        std::string expected;
    } cases[] = {
        {"i am writing about the refund for order 4471", "Dear Sir or Madam,\n\nI am writing about the refund for order 4471.",
         hello, "Hello,\n\nI am writing about the refund for order 4471."},
        {"we make a desktop app", "Dear [Recipient],\n\nWe make a desktop app.", hello, "Hello,\n\nWe make a desktop app."},
        {"send me the logs", "Dear recipient,\n\nPlease send me the logs.", hello, "Hello,\n\nPlease send me the logs."},
        {"i desire a refund", "Dear Sir,\n\nI desire a refund.", hello, "Dear Sir,\n\nI desire a refund."},  // "sir"
        {"hi, the refund", "Dear Sir,\n\nThe refund.", hello, "Dear Sir,\n\nThe refund."},  // the draft greets
        {"x", "Dear Hiring Manager,\n", hello, "Dear Hiring Manager,\n"},  // nothing would be left
        {"x", "Dear Team: the plan is set.", std::nullopt, "The plan is set."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputGuard::strippingImpersonalSalutation(c.draft, c.output, c.replacement), c.expected) << c.output;
}

// The verb ties the two texts together: "should we merge" and "can we tag" decide that "Would you
// merge" becomes "Should we merge" and "could you tag" becomes "can we tag". The opening verb
// comes from the draft and its capital from the rewrite.
TEST(KeepingWeAsk, Table) {
    const Case cases[] = {
        {"can we push the review to thursday? the deck isnt ready",
         "Could you push the review to Thursday? The deck isn't ready.",
         "Can we push the review to Thursday? The deck isn't ready."},
        {"can we push it", "Could you push my branch?", "Could you push my branch?"},  // for the writer
        {"ok so should we merge it and can we tag it",
         "Okay. Would you merge it, and could you tag it?", "Okay. Should we merge it, and can we tag it?"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::keepingWeAsk(c.draft, c.output), c.expected) << c.output;
}

// The word before "again" in the draft is the anchor, and it must occur equally often in both
// texts. In "it failed, then it failed again" the second "failed" carries it, so the second one in
// the rewrite gets it back. With "broke" once in the draft and twice in the rewrite there is no
// telling which is meant, and nothing is added.
TEST(RestoringAgain, Table) {
    const Case cases[] = {
        {"the build is broken again, can you look", "The build is broken. Can you look?",
         "The build is broken again. Can you look?"},
        {"broken. again i ask", "Broken. I ask.", "Broken. I ask."},  // no word before it in its sentence
        {"the test failed again and again", "The test failed.", "The test failed."},  // two agains
        {"it failed, then it failed again", "It failed, then it failed.", "It failed, then it failed again."},
        {"sam's build broke again", "Sam\u2019s build broke.", "Sam\u2019s build broke again."},
        {"it broke again", "It broke, it broke.", "It broke, it broke."},  // the word's count changed
        {"ping sam AGAIN", "Ping Sam today.", "Ping Sam AGAIN today."},  // the draft's own spelling
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::restoringAgain(c.draft, c.output), c.expected) << c.output;
}

// The cut falls where the draft's second question begins, at "should", and the "and" of the draft
// becomes the end of the first question. A rewrite without that second question is left alone.
TEST(SplittingMergedQuestions, Table) {
    const Case cases[] = {
        {"what time and should i bring anything", "What time should I bring anything?",
         "What time? Should i bring anything?"},
        {"what time and should i bring anything", "What time is it?", "What time is it?"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::splittingMergedQuestions(c.draft, c.output), c.expected) << c.output;
}

// Items lose their markers and are joined by spaces, and an item without an end mark gets a full
// stop: "- a" and "- b!" become "a. b!". This needs two or more items in a row, and a line above
// them must end in a colon. A draft that was a list itself keeps its list.
TEST(InliningShortList, Table) {
    const Case cases[] = {
        {"update: deploy went out at 2, the cache bug is fixed, marketing has the new copy, and qa signs off tomorrow",
         "Update:\n1. Deploy went out at 2.\n2. The cache bug is fixed.\n3. Marketing has the new copy.\n4. QA signs off "
         "tomorrow.",
         "Update: Deploy went out at 2. The cache bug is fixed. Marketing has the new copy. QA signs off tomorrow."},
        {"todo:\n- deploy\n- tell qa", "To do:\n- Deploy\n- Tell QA", "To do:\n- Deploy\n- Tell QA"},
        {"a and b", "- a\n- b!", "a. b!"},
        {"a and b", "- a", "- a"},                          // one item is no list
        {"a and b", "- a\nthen\n- b", "- a\nthen\n- b"},    // a line in between
        {"a and b", "Intro\n- a\n- b", "Intro\n- a\n- b"},  // an opening line without a colon
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::inliningShortList(c.draft, c.output), c.expected) << c.output;
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(MessageRepairs, TheSuiteRows) {
    // Each row is judged through the function its enum value names, so the two must be changed
    // together.
    suite::expectSuiteRows(cases::FidelityOp::keepingWeAsk, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::keepingWeAsk(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::restoringAgain, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::restoringAgain(r.draft, r.output)); });
    // The replacement comes from the row, so the suite can hold cases with and without one.
    suite::expectSuiteRows(cases::FidelityOp::strippingImpersonalSalutation, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::strippingImpersonalSalutation(r.draft, r.output, r.replacement)); });
    suite::expectSuiteRows(cases::FidelityOp::splittingMergedQuestions, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::splittingMergedQuestions(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::restoringCc, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::restoringCc(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::keepingEmphasis, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::keepingEmphasis(r.draft, r.output)); });
}

}  // namespace
}  // namespace scrivlet
