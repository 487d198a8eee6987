/*
 * Pins repairingDetails(), which compares a rewrite with its draft and mends small losses such as
 * spelling, greetings, capitals, flags and figures. The builders at the top make a set of options,
 * which decides what may run: mode, formality, surface, the person's rules, the team's rules and
 * an instruction from the user. The tables then give whole texts in and out, one of them for the
 * order in which repairs run. Smaller tests cover the helpers that read rule lines and apply what
 * they say, and the last one runs the suite rows.
 */
#include "core/guard/RepairPipeline.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"
#include "tools/cases/FidelityOptions.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/Regex.h"

namespace scrivlet {
namespace {

using OptS = std::optional<std::string>;
using Strings = std::vector<std::string>;
using OutputGuard::RepairOptions;

// A personal-rules block as the prompt carries it: a preamble (which speaks of additions and
// sign-offs, and must never switch a repair off) and one "- " line per rule.
std::string personalBlock(const std::string& rule) {
    // The blank line and "- " put the rule on a line of its own, which is what ruleLines() needs
    // to find it; the block ends without a line break, so a caller that appends more lines
    // supplies one first.
    return "The person has standing rules. Follow them, also rules that ask for an addition or a sign-off.\n\n- " + rule;
}

// A plain English, conversational starting point. Signer, rules, team rules, surface and
// instruction keep the defaults of RepairOptions, so each test shows just the settings it depends
// on.
RepairOptions options(RewriteMode mode, Formality formality) {
    RepairOptions o;
    o.mode = mode;
    o.formality = formality;
    o.target = PromptTarget::conversational;
    o.language = "English";
    return o;
}

RepairOptions withRule(RewriteMode mode, const std::string& rule) {
    RepairOptions o = options(mode, Formality::neutral);
    o.signer = "Bryn";
    o.rules = personalBlock(rule);
    return o;
}

RepairOptions imagePrompt() {
    RepairOptions o = options(RewriteMode::aiPrompt, Formality::neutral);
    o.surface = SurfaceKind::imageGen;
    o.target = PromptTarget::flagParameterised;
    return o;
}

struct Case {
    std::string name, draft, output;
    RepairOptions options;
    std::string expected;
};

TEST(RepairingDetails, Table) {
    const RepairOptions chat = options(RewriteMode::chat, Formality::neutral);
    const RepairOptions formalEmail = options(RewriteMode::email, Formality::formal);
    RepairOptions teamChat = withRule(RewriteMode::chat, "Use exclamation marks");
    teamChat.teamRules = "- No exclamation marks";
    RepairOptions teamEmail = withRule(RewriteMode::email, "Open with Hi");
    teamEmail.teamRules = "- Open emails with 'Dear'";
    RepairOptions ownExclamation = teamChat;
    // The copy differs from teamChat in nothing but the missing team rules, so the two exclamation
    // rows show that it is the team's rule that removes the mark.
    ownExclamation.teamRules.reset();

    // Several rows come in pairs: one with a rule that touches the repair, one with a rule that
    // does not. Rule words are matched as letters within the line, so "design" contains "sign" and
    // holds back the sign-off repair just as a real sign-off rule does; "Best," then stays
    // although the draft said "Thanks,".
    const Case cases[] = {
        {"a one-word reply stays as typed at Casual", "ok", "OK.", options(RewriteMode::chat, Formality::casual), "ok"},
        {"Dear recipient comes off in chat", "send me the logs", "Dear recipient,\n\nPlease send me the logs.", chat,
         "Please send me the logs."},
        {"a British-spelling rule keeps finalise", "we need to finalize the color palette",
         "We need to finalise the colour palette.", withRule(RewriteMode::chat, "Use British spelling"),
         "We need to finalise the colour palette."},
        {"without it the draft's spelling comes back", "we need to finalize the color palette",
         "We need to finalise the colour palette.", withRule(RewriteMode::chat, "Never use emoji"),
         "We need to finalize the color palette."},
        {"a lowercase rule is not re-capitalised", "hey are you around later", "hey are you around later?",
         withRule(RewriteMode::chat, "Lowercase is fine"), "hey are you around later?"},
        {"an unrelated rule still lets Neutral capitalise", "hey are you around later", "hey are you around later?",
         withRule(RewriteMode::chat, "Never use emoji"), "Hey are you around later?"},
        {"a sign-off rule's Best stays", "Hi Kasia,\n\nTwo questions.\n\nThanks,\nBryn",
         "Hi Kasia,\n\nTwo questions.\n\nBest,\nBryn", withRule(RewriteMode::email, "Sign off with \u201cBest,\u201d and my first name"),
         "Hi Kasia,\n\nTwo questions.\n\nBest,\nBryn"},
        {"a rule about design holds sign too", "Hi Kasia,\n\nTwo questions.\n\nThanks,\nBryn",
         "Hi Kasia,\n\nTwo questions.\n\nBest,\nBryn", withRule(RewriteMode::email, "Mention our design system"),
         "Hi Kasia,\n\nTwo questions.\n\nBest,\nBryn"},
        {"the team's no exclamation beats the person's", "great news the client signed, drinks on me friday",
         "Great news, the client signed. Drinks on me Friday!", teamChat,
         "Great news, the client signed. Drinks on me Friday."},
        {"the person's rule alone keeps the mark", "great news the client signed, drinks on me friday",
         "Great news, the client signed. Drinks on me Friday!", ownExclamation,
         "Great news, the client signed. Drinks on me Friday!"},
        {"the team's Dear replaces the person's Hi", "noemi, the samples shipped today",
         "Hi Noemi,\n\nThe samples shipped today.", teamEmail, "Dear Noemi,\n\nThe samples shipped today."},
        {"a draft in a script without case is not capitalised", "\u3053\u3093\u306b\u3061\u306f",
         "ok, \u3053\u3093\u306b\u3061\u306f u", formalEmail, "ok, \u3053\u3093\u306b\u3061\u306f u"},
        {"a selection is not capitalised", "ok then", "ok then",
         [] {
             RepairOptions o = options(RewriteMode::chat, Formality::neutral);
             o.isSelection = true;
             return o;
         }(),
         "ok then"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::repairingDetails(c.draft, c.output, c.options), c.expected) << c.name;
}

TEST(RepairingDetails, TheUsersInstructionSwitchesRepairsOff) {
    RepairOptions o = options(RewriteMode::chat, Formality::neutral);
    // Three repairs meet here: "Could you" goes back to "Can we", "It is" to "It's", and the lost
    // "again" returns at the end. All three are gone once an instruction is set, as the second
    // check shows by expecting the output unchanged.
    const std::string draft = "can we push the review? its not ready, again";
    const std::string output = "Could you push the review? It is not ready.";
    EXPECT_EQ(OutputGuard::repairingDetails(draft, output, o), "Can we push the review? It's not ready again.");
    o.asked = "Make it more formal";  // "formal" reaches the rule text; we-ask and again never run with an instruction
    EXPECT_EQ(OutputGuard::repairingDetails(draft, output, o), output);
}

TEST(RepairingDetails, FlagStyleComesFromTheTargetOrAKnownGeneratorFlag) {
    RepairOptions coding = options(RewriteMode::aiPrompt, Formality::neutral);
    coding.surface = SurfaceKind::codingAgent;
    // A command line in a prompt to a coding tool is prose: its "--force" is not moved to the end.
    const std::string draft = "run git push --force on the branch and then tidy up";
    const std::string output = "Run git push --force on the feature branch, then tidy up.";
    EXPECT_EQ(OutputGuard::repairingDetails(draft, output, coding), output);

    RepairOptions search = options(RewriteMode::aiPrompt, Formality::neutral);
    // Neither this surface nor the conversational target calls for flags, so the draft has to:
    // "--ar" is a known generator flag and goes back at the end, while "--no-verify" is not one
    // and the sentence is left alone.
    search.surface = SurfaceKind::search;
    EXPECT_EQ(OutputGuard::repairingDetails("a lighthouse --ar 3:2", "a lighthouse at dusk", search),
              "a lighthouse at dusk --ar 3:2");
    EXPECT_EQ(OutputGuard::repairingDetails("commit --no-verify please", "Commit it with --no-verify.", search),
              "Commit it with --no-verify.");
    // A flag-parameterised target decides on its own.
    RepairOptions target = options(RewriteMode::aiPrompt, Formality::neutral);
    target.target = PromptTarget::flagParameterised;
    EXPECT_EQ(OutputGuard::repairingDetails("a cat --zoom 2", "--zoom 2 a cat", target), "a cat --zoom 2");
}

// Each row runs two repairs that touch the same words; the pipeline's order gives the first
// result, and the other order would give the second.
TEST(RepairingDetails, TheOrderOfTheRepairsMatters) {
    RepairOptions email = options(RewriteMode::email, Formality::neutral);
    email.teamRules = "- Open emails with 'Dear'";
    const struct {
        std::string draft, output;
        RepairOptions options;
        // The swapped text is not computed: it records what the other order would give. Comparing
        // it with inOrder guards the row itself, since a row whose two results were equal would
        // say nothing about order.
        std::string inOrder, swapped;
    } cases[] = {
        // "u" is written out before sentences are capitalised; the other way round leaves "U".
        {"u there? i need the deck", "u there? i need the deck", options(RewriteMode::chat, Formality::neutral),
         "You there? I need the deck", "U there? I need the deck"},
        // Merged questions are split before capitals; the other way round the draft's "i" comes back in.
        {"what time and should i bring anything", "what time should i bring?",
         options(RewriteMode::chat, Formality::neutral), "What time? Should I bring anything?",
         "What time? Should i bring anything?"},
        // The writer's greeting comes back, then a team rule's greeting word replaces it.
        {"hi maria, the samples shipped", "Hello Maria,\n\nThe samples shipped.", email,
         "Dear Maria,\n\nThe samples shipped.", "Hi Maria,\n\nThe samples shipped."},
        // Lost flags are put back before every flag goes last; the prose ratio goes with the first.
        {"a cat --ar 3:2 --v 6", "a cat in a 3:2 format --v 6", imagePrompt(), "a cat --ar 3:2 --v 6",
         "a cat --v 6 --ar 3:2"},
    };
    // In the last row the lost "--ar 3:2" is put back and the prose "in a 3:2 format" removed
    // before the flags are moved, giving "--ar 3:2 --v 6"; with the steps exchanged, "--ar 3:2"
    // would land after "--v 6".
    for (const auto& c : cases) {
        EXPECT_EQ(OutputGuard::repairingDetails(c.draft, c.output, c.options), c.inOrder) << c.draft;
        EXPECT_NE(c.inOrder, c.swapped);
    }
}

TEST(RuleLines, OnlyDashLinesLowerCased) {
    // "-not a rule" lacks the space after the dash and is passed over, as is the preamble. The
    // trailing space of the last rule survives, so line ends are not trimmed.
    EXPECT_EQ(OutputGuard::ruleLines(personalBlock("Use British Spelling") + "\n-not a rule\n\n- Keep it SHORT "),
              (Strings{"use british spelling", "keep it short "}));
    EXPECT_TRUE(OutputGuard::ruleLines(std::nullopt).empty());
}

// The team's lines are the first argument, the person's the second. A team line that speaks of
// exclamation marks settles the question either way; when none does, as with "keep it short", the
// person's lines decide. With neither forbidding them the answer is false.
TEST(RulesForbidExclamation, TheTeamDecidesFirst) {
    EXPECT_TRUE(OutputGuard::rulesForbidExclamation({"no exclamation marks"}, {"use exclamation marks"}));
    EXPECT_FALSE(OutputGuard::rulesForbidExclamation({"exclamation marks are fine"}, {"never use exclamation marks"}));
    EXPECT_TRUE(OutputGuard::rulesForbidExclamation({"keep it short"}, {"avoid exclamation marks"}));
    EXPECT_FALSE(OutputGuard::rulesForbidExclamation({}, {"use exclamation marks"}));
}

// A run of marks becomes one full stop, so "Great!!" gives "Great.", and after a question mark the
// "!" simply goes. Code between backticks and links are copied untouched, as a "!" there is part
// of the code or address; spacing and line breaks also stay.
TEST(StrippingExclamation, Table) {
    const struct {
        std::string input, expected;
    } cases[] = {
        {"Great!! See you Friday!", "Great. See you Friday."},
        {"Really?! Done.", "Really? Done."},
        {"Run `make!` then `x !y` and see https://x.io/#!/a!", "Run `make!` then `x !y` and see https://x.io/#!/a!"},
        {"Use `a?.b` here!", "Use `a?.b` here."},  // "?." typed in code stays
        {"Wait!\nOk!", "Wait.\nOk."},
        {"a  b!", "a  b."},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::strippingExclamation(c.input), c.expected) << c.input;
}

// Lines are given in lower case, as ruleLines() returns them, and the word comes back capitalised
// for use in a greeting. Quotes may be straight, curly, unclosed or absent. A line without a known
// greeting is passed over, so "open with greetings" leaves the choice to the next line, and "yo"
// gives nothing.
TEST(RuleGreetingWord, Table) {
    EXPECT_EQ(OutputGuard::ruleGreetingWord({"open emails with 'dear'"}), OptS("Dear"));
    EXPECT_EQ(OutputGuard::ruleGreetingWord({"start every message with \u201chello"}), OptS("Hello"));
    EXPECT_EQ(OutputGuard::ruleGreetingWord({"open with greetings", "begins all emails with hi"}), OptS("Hi"));
    EXPECT_EQ(OutputGuard::ruleGreetingWord({"open emails with 'yo'"}), std::nullopt);
    EXPECT_EQ(OutputGuard::ruleGreetingWord({}), std::nullopt);
}

// The word is swapped when a greeting opens the text and a name follows. "Hi," has no name,
// "there" is not taken for one, and "Thanks" is not a greeting, so those texts stay.
TEST(ApplyingGreetingWord, OnlyBeforeAName) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"Hi Maria,\n\nThanks.", "Dear Maria,\n\nThanks."},
        {"Hi,\n\nThanks.", "Hi,\n\nThanks."},
        {"Hi there,\n\nThanks.", "Hi there,\n\nThanks."},
        {"Dear Maria,", "Dear Maria,"},
        {"Thanks Maria.", "Thanks Maria."},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputGuard::applyingGreetingWord("Dear", c.text), c.expected) << c.text;
}

TEST(DetectorAndRepairPatterns, EveryOneCompiles) {
    // EXPECT_NO_THROW reports a bad pattern by name and goes on to the next, so one run shows
    // every broken one.
    for (const auto& p : OutputGuard::detectorAndRepairPatterns())
        EXPECT_NO_THROW(text::Regex(p.pattern, p.flags)) << p.name;
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// The guard suite's pipeline cases (and the flags of prose prompts), judged as the suite judges
// them, and the whole text of those that ask for a part of it.
TEST(RepairingDetails, TheSuiteRows) {
    const auto repaired = [](const cases::FidelityRow& r) {
        return OutputGuard::repairingDetails(r.draft, r.output, cases::repairOptionsOf(r));
    };
    suite::expectSuiteRows(cases::FidelityOp::repairingDetails,
                           [&](const cases::FidelityRow& r) { return cases::textOutcome(repaired(r)); });

    // Each pair is a suite row's name, not a draft, and the full text expected for it. The views
    // point at string literals, which live as long as the program.
    const std::pair<std::string_view, std::string_view> whole[] = {
        {"\"can we\" asked as \"could you\" goes back to \"can we\"",
         "Can we push the review to Thursday? The deck isn't ready."},
        {"\"Dear recipient,\" becomes \"Hello,\"", "Hello,\n\nPlease send me the logs."},
        {"\"50\" written \"fifty\" goes back to digits", "I am enquiring about licence terms for over 50 seats."},
        {"\"499\" does not become \"$499\" because the draft said USD elsewhere",
         "Hello,\n\nCould we waive the 499 setup fee? The plan itself, at 98 USD per month, is fine."},
        {"a code added to a bare figure comes off, and a symbol doubled onto a code",
         "Could we waive the 499 setup fee? The plan at 98 USD per month is fine."},
        {"\"3pm\" stays \"3pm\"", "Let us meet at 3pm tomorrow. Please cc legal on the invite."},
        {"\"AGAIN\" stays in capitals", "This broke AGAIN. Can someone look before the demo?"},
        {"a draft that was a list stays one", "To do:\n- Deploy\n- Tell QA"},
    };
    for (const auto& [name, expected] : whole)
        EXPECT_EQ(repaired(suite::suiteRow(cases::FidelityOp::repairingDetails, name)), expected) << name;
}

}  // namespace
}  // namespace scrivlet
