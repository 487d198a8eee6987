/*
 * Runs draft and rewrite pairs through the functions that look after the greeting and the closing
 * of a message. The repairs return the corrected text, while rulesAskForSignOff, droppedSignOff
 * and droppedGreeting answer yes or no. Many rows expect the rewrite back unchanged, and these
 * mark where a repair has to hold still. The last test sends the shared suite rows through some of
 * the same functions, so a change in behaviour can show up in both places.
 */
#include "core/guard/Greetings.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"
#include "tools/cases/ClosingCases.h"
#include "tools/cases/ReplyCases.h"

namespace scrivlet::OutputGuard {
namespace {

// The rows fill these fields by position, and all four are strings, so a swapped draft and output
// would still compile.
struct Case {
    std::string name, draft, output, expected;
};

// The greeting word is the draft's, and a capital on either side is enough to keep one: "hey"
// against "Hi" gives "Hey", and "Hey" against "hi" gives "Hey" too.
TEST(Greetings, TheWritersGreetingWordGoesBack) {
    const std::vector<Case> cases{
        {"hey for hi, capitalised like the rewrite's", "hey ana, can you send it", "Hi Ana, can you send it?",
         "Hey Ana, can you send it?"},
        {"as the draft writes it when the rewrite's is lower case", "Hey ana", "hi ana", "Hey ana"},
        {"the same word in another case is left", "hi ana", "Hi Ana,", "Hi Ana,"},
        {"no greeting in the draft", "can you send it", "Hi, can you send it?", "Hi, can you send it?"},
    };
    for (const Case& c : cases) EXPECT_EQ(restoringGreeting(c.draft, c.output), c.expected) << c.name;
}

// Just the closing word is exchanged; the comma, the name and the line breaks stay the rewrite's.
// In the last row "Best, Bo" becomes "Thanks, Bo", with the draft's "thanks" capitalised as "Best"
// was.
TEST(Greetings, TheWritersClosingWordGoesBack) {
    const std::vector<Case> cases{
        {"cheers for best regards", "hi ana, the deck\n\ncheers\nbruno", "Hi Ana,\n\nThe deck.\n\nBest regards,\nBruno",
         "Hi Ana,\n\nThe deck.\n\nCheers,\nBruno"},
        {"the same closing in another case", "thanks,\nbruno", "Thanks,\nBruno", "Thanks,\nBruno"},
        {"a closing on the name line", "see you\nthanks, bo", "See you.\nBest, Bo", "See you.\nThanks, Bo"},
    };
    for (const Case& c : cases) EXPECT_EQ(restoringClosingWord(c.draft, c.output), c.expected) << c.name;
}

// Letter case does not matter, as SIGNATURE shows, and having no rules at all counts as not
// asking.
TEST(Greetings, RulesThatAskForASignOff) {
    EXPECT_TRUE(rulesAskForSignOff(std::string("- Always sign off with Best, Bruno")));
    EXPECT_TRUE(rulesAskForSignOff(std::string("Rules:\n- End with my SIGNATURE")));
    EXPECT_FALSE(rulesAskForSignOff(std::string("- Keep it short\n- Never use emoji")));
    EXPECT_FALSE(rulesAskForSignOff(std::nullopt));
}

// Each expectation here is that the text stays as it is. In the second row the draft's lower-case
// "bruno" makes the name the writer's own, and "Best," stays with it.
TEST(Greetings, AnInventedSignOffComesOff) {
    const std::optional<std::string> bruno = "Bruno";
    const std::vector<Case> cases{
        {"a closing without a comma and without a name stays", "the report is attached",
         "The report is attached.\nThanks", "The report is attached.\nThanks"},
        {"a name the draft has is kept, and the closing above it", "bruno here, the report is attached",
         "Bruno here. The report is attached.\n\nBest,\nBruno", "Bruno here. The report is attached.\n\nBest,\nBruno"},
    };
    for (const Case& c : cases) EXPECT_EQ(strippingInventedSignOff(c.draft, c.output, bruno), c.expected) << c.name;
    EXPECT_EQ(strippingInventedSignOff("the report", "The report.\n\nBest,\nBruno", std::nullopt),
              "The report.\n\nBest,\nBruno");  // without a signer the name line is not known
}

TEST(Greetings, AGreetingToTheSignerComesOff) {
    // The arguments run rewrite, signer, draft, while the repairs above take the draft first.
    for (const auto& row : cases::kSelfGreetingRows)
        EXPECT_EQ(strippingSelfGreeting(row.rewrite, row.signer, row.draft), row.expected) << row.name;
    // An empty signer matches no greeting either.
    EXPECT_EQ(strippingSelfGreeting("hi bruno,\n\nok.", std::string(), "ok"), "hi bruno,\n\nok.");
}

TEST(Greetings, ALostSignOff) {
    // The braced list compiles only while both tables have the same type.
    for (const auto& shared : {cases::kSignOffCases, cases::kLaterSignOffCases})
        for (const auto& c : shared) EXPECT_EQ(droppedSignOff(c.draft, c.output), c.dropped) << c.name;
    EXPECT_FALSE(droppedSignOff("can you send it", "Can you send it?")) << "no sign-off in the draft";
}

TEST(Greetings, ALostGreeting) {
    for (const auto& c : cases::kGreetingCases) EXPECT_EQ(droppedGreeting(c.draft, c.output), c.dropped) << c.name;
    const std::string draft(cases::kUpdateDraft);
    EXPECT_FALSE(droppedGreeting("hey", "Hello.")) << "a draft that is only a greeting";
    EXPECT_TRUE(droppedGreeting(draft, ""));
    // The rewrite opens with a Polish greeting, which counts as a greeting kept.
    EXPECT_FALSE(droppedGreeting(draft, "Cze\u015B\u0107 wszystkim"));
}

}  // namespace
}  // namespace scrivlet::OutputGuard

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(Greetings, TheSuiteRows) {
    // The enum value picks the rows and the lambda picks the function, so both must name the same
    // operation.
    suite::expectSuiteRows(cases::FidelityOp::restoringGreeting, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::restoringGreeting(r.draft, r.output)); });
    suite::expectSuiteRows(cases::FidelityOp::strippingInventedSignOff, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::strippingInventedSignOff(r.draft, r.output, r.signer)); });
    suite::expectSuiteRows(cases::FidelityOp::restoringClosingWord, [](const cases::FidelityRow& r) { return cases::textOutcome(OutputGuard::restoringClosingWord(r.draft, r.output)); });
    // The rules text travels in the row's draft field here, and the bool goes through truthOutcome
    // instead of textOutcome.
    suite::expectSuiteRows(cases::FidelityOp::rulesAskForSignOff, [](const cases::FidelityRow& r) { return cases::truthOutcome(OutputGuard::rulesAskForSignOff(r.draft)); });
}

}  // namespace
}  // namespace scrivlet
