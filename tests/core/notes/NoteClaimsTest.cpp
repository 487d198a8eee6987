/*
 * Tests whether a note's claim about an edit is borne out by the two texts. Rows of note, draft
 * and rewrite go through holds(), grouped into claims settled by characters or counts and claims
 * settled by comparing words. Sign-offs get a test of their own, because signOffChange() both
 * detects the change and supplies the wording that holds() must then accept. The same detector is
 * finally run over the shared suite's rows.
 */
#include "core/notes/NoteClaims.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

namespace scrivlet::RewriteTrailer {
namespace {

// One claim to judge. Each kind of claim needs rows on both sides where it can fail: a check that
// accepted everything would pass the true rows alone.
struct ClaimCase {
    std::string note;
    std::string draft;
    std::string rewrite;
    // True when the draft and rewrite support the note, not when the edit is a good one.
    bool holds;
};

// Runs the rows in a plain loop instead of a parameterised suite, so rows need no names. EXPECT_EQ
// lets the loop go on after a failure, and the streamed note and texts are what tells one failing
// row from another.
void expectClaims(const std::vector<ClaimCase>& cases) {
    for (const ClaimCase& c : cases)
        EXPECT_EQ(holds(c.note, c.draft, c.rewrite), c.holds)
            << "\"" << c.note << "\" for \"" << c.draft << "\" -> \"" << c.rewrite << "\"";
}

// Shared by the two softening rows, so that only the rewrite differs between them. One rewrite
// replaces the demand with a polite request and the claim holds; the other changes just capitals
// and punctuation, which leaves the tone as it was.
const std::string chargeback =
    "please stop threatening a chargeback, if you file one we will close the account";

// A claim of something added or removed is judged against both texts: an emoji the draft already
// had was not added, and one it never had cannot be removed. A number in the note must match as
// well: "a, b and c" laid out on three lines bears out "split into three" but not "split into
// four". Shortening needs fewer words, so going from two words to three refutes it.
TEST(NoteClaims, CharacterAndCountFamilies) {
    expectClaims({
        // Dashes: only a dash the draft had can have been taken out.
        {"chose: em dash", "ok sure", "Ok, sure.", false},
        {"removed the em dashes", "a \u2014 b", "A, b.", true},
        {"replaced the en dash", "3\u20135 days", "3-5 days", true},
        {"added an em dash", "a \u2014 b", "A \u2014 b.", false},
        // Emoji.
        {"added an emoji", "ok thanks", "Ok, thanks.", false},
        {"added an emoji", "ok thanks", "Ok, thanks \U0001F642", true},
        {"added an emoji", "ok \U0001F642", "Ok \U0001F642", false},
        {"removed the emoji", "ok \U0001F642", "Ok.", true},
        {"removed the emoji", "ok", "Ok.", false},
        {"kept your emoji", "ok \U0001F642", "Ok \U0001F642", true},
        // Apologies: a kept apology must still be there.
        {"kept the apology in the opener", "hey sorry to bother, a and b and c", "hey, a few things:\n1. a\n2. b\n3. c",
         false},
        {"kept the apology", "sorry, running late", "Sorry, I'm running late.", true},
        {"dropped the sorry", "sorry, running late", "Running late.", true},
        // Softening needs the firmness detector to find something.
        {"softened the tone", chargeback, "We'd appreciate it if you could refrain from threatening a chargeback.",
         true},
        {"softened the tone", chargeback,
         "Please stop threatening a chargeback. If you file one, we will close the account.", false},
        // Splits, merges, shortening and lists count sentences, lines and words.
        {"split into two sentences", "write me a linkedin post about our new scheduling thing",
         "Write me a LinkedIn post about our new scheduling feature.", false},
        {"split into three", "a, b and c", "a\nb\nc", true},
        {"split into four", "a, b and c", "a\nb\nc", false},
        {"split it up", "a, b and c", "A. B and c.", true},
        {"merged the sentences", "a. b.", "A and b.", true},
        {"joined the lines", "a and b.", "A.\nB.", false},
        {"shortened it", "a b", "a b c", false},
        {"tightened it", "a b c", "a b", true},
        {"listed the steps", "a, b, c", "- a\n- b\n- c", true},
        {"made it a list", "a, b, c", "- a\n- b\n- c", true},
        {"bulleted it", "- a\n- b", "- a\n- b", false},
        // Spelling claims need the letters to change; a British or American one needs a variant.
        {"fixed the typos", "teh cat", "the cat", true},
        {"fixed the typos", "the cat", "The cat.", false},
        {"used British spelling", "the color is nice", "The colour is nice.", true},
        {"used UK spelling", "the colour is nice", "The colour is great.", false},
    });
}

// A position claim needs real movement: the question in "can you look" must come before the
// statement in the rewrite, and giving it its own sentence at the end is not enough. Changes of
// case alone do not satisfy a claim of added content, as the "friday" to "Friday" row shows.
// Unknown wording is let through, so a new kind of note is accepted until a check for it exists.
TEST(NoteClaims, WordDiffFamilies) {
    expectClaims({
        {"fixed the capitals", "ok thanks", "Ok, thanks.", true},
        {"fixed the capitals", "Ok thanks", "Ok thanks.", false},
        {"lower-cased the shouting", "STOP IT", "stop it", true},
        {"added a comma", "ok thanks", "ok, thanks", true},
        {"fixed the apostrophe", "its done, thanks", "It's done. Thanks.", true},
        {"fixed the punctuation", "ok thanks", "Ok thanks", false},
        {"wrote out the contractions", "think we should ship it", "I think we should ship it.", false},
        {"wrote out the contractions", "don't go", "do not go", true},
        {"used contractions", "do not go", "don't go", true},
        {"fixed the contractions", "dont go", "don't go", true},
        {"spelled out the shorthand", "thx for that", "Thanks for that.", true},
        {"spelled out the shorthand", "thx u rock", "Thanks, you rock.", false},  // two words are no shorthand entry
        {"wrote out mon", "by mon", "By Monday.", true},
        {"moved the ask up front", "the build is red, can you look", "The build is red. Can you look?", false},
        {"moved the ask up front", "the build is red, can you look", "Can you look? The build is red.", true},
        {"put the ask first", "the build is red, can you look", "The build is red. Can you look?", false},
        {"flagged the urgency", "fix it asap", "Please fix it.", false},
        {"made the urgency clear", "fix it", "Fix it urgently.", true},
        {"added a greeting", "can you send it", "Hi, can you send it?", true},
        {"capitalised the greeting", "hi sam", "Hi sam", true},
        {"added a greeting", "can you send it", "Can you send it?", false},
        {"cut the filler", "well i think so", "I think so.", true},
        {"cut the filler", "a b", "a b c", false},
        {"added a deadline", "send it", "Send it by Friday.", true},
        {"added a deadline", "send it by friday", "Send it by Friday", false},
        {"added a deadline", "send it by friday", "Send it by Friday.", true},  // an added full stop is an addition
        {"fixed small things in the wording", "the deploy failed again, its the cache",
         "The deploy failed again. It's the cache problem.", true},
        {"tightened the wording", "a b", "a b", false},
        // A claim no family recognises holds; flagged lines and keep verbs pass the diff families.
        {"tidied", "a", "a", true},
        {"assumed: four weeks", "a plan", "A four-week plan.", true},
        {"kept your wording", "a b", "x y", true},
    });
}

// Follows one draft through the detector and the claims that depend on it. The draft's closing and
// name share a line while the rewrites put them on separate lines, so layout by itself must not
// count as a change.
TEST(NoteClaims, SignOff) {
    const std::string draft = "see you then.\nthanks, Bryn";
    const std::string rewrite = "See you then.\n\nBest regards,\nBryn";
    // The returned text is itself used as a note, so the next check passes the same words to
    // holds(). If the two drifted apart, the program's own line could be judged untrue.
    EXPECT_EQ(signOffChange(draft, rewrite), "changed the sign-off");
    EXPECT_TRUE(holds("changed the sign-off", draft, rewrite));
    // With "Thanks" kept, the claim of a change fails, and the opposite claim below holds for the
    // same rewrite.
    EXPECT_FALSE(holds("changed the sign-off", draft, "See you then.\n\nThanks,\nBryn"));
    EXPECT_TRUE(holds("kept your closing", draft, "See you then.\n\nThanks,\nBryn"));
    // Dropping the closing altogether is not keeping it. A keep claim therefore needs a closing in
    // the rewrite, not merely the lack of a different one.
    EXPECT_FALSE(holds("kept your closing", draft, "See you then."));

    struct Case {
        std::string draft;
        std::string rewrite;
        bool changed;
    };
    // A change needs a closing on both sides, so a sign-off that appears only in the rewrite is
    // not reported. Closings are compared by their first letters: "Thanks" and "Thank you" both
    // begin with "thank" and count as the same, while "cheers" and "Kind regards" differ.
    const std::vector<Case> cases{
        {"see you then.\nthanks, Bryn", "See you then.\n\nThanks,\nBryn", false},
        {"see you then.\nthanks, Bryn", "See you then.\n\nThank you,\nBryn", false},  // same first five letters
        {"see you then", "See you then.", false},                                       // no closing anywhere
        {"see you then", "See you then.\n\nBest,\nBryn", false},                        // the draft had no sign-off
        {"see you then.\ncheers, Bryn", "See you then.\n\nKind regards,\nBryn", true},
    };
    // Checks only whether a note is made; its wording is already fixed by the test's first
    // expectation.
    for (const Case& c : cases)
        EXPECT_EQ(signOffChange(c.draft, c.rewrite).has_value(), c.changed) << c.draft << " -> " << c.rewrite;
}

}  // namespace
}  // namespace scrivlet::RewriteTrailer

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(NoteClaims, TheSuiteRows) {
    // The detector's optional result goes to textOutcome() unopened, so a row can also expect that
    // no note is made.
    suite::expectSuiteRows(cases::FidelityOp::signOffChange, [](const cases::FidelityRow& r) { return cases::textOutcome(RewriteTrailer::signOffChange(r.draft, r.output)); });
}

}  // namespace
}  // namespace scrivlet
