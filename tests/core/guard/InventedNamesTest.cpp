/*
 * Checks the search for names in a rewrite that neither the draft nor the known text accounts for.
 * Beside it stand knownText, which gathers what the app, the people, the conversation and the
 * rules already mention, and expandedAbbreviations, which spells out short forms found in a draft.
 * All results are compared exactly, so the order of names, lines and words is part of what is
 * pinned.
 */
#include "core/guard/InventedNames.h"

#include <gtest/gtest.h>

#include "support/SuiteRows.h"

namespace scrivlet::OutputGuard {
namespace {

using List = std::vector<std::string>;

TEST(InventedNames, NamesTheWriterNeverTyped) {
    struct Case {
        std::string name, draft, output, known;
        // When true, a lone word such as "Design" is not reported; the two rows with that rewrite
        // differ in this flag alone.
        bool multiWordOnly;
        // With "luxembourgish" the capitalised "Bericht" and "Freides" are not reported as names.
        std::optional<std::string> language;
        List names;
    };
    // Knowledge is generous: "Tom" passes because "tomorrow" contains it, and "jose" covers "José"
    // just as "zoë" covers "Zoe". Within a run the known words drop out one by one, so a draft
    // with "lopez" leaves "Anna" of "Anna Lopez". A possessive ending is cut before the run is
    // joined, which gives "Sarah Bakery".
    const std::vector<Case> cases{
        {"Luxembourgish too", "x", "Ech schécken de Bericht Freides.", "", false, "luxembourgish", {}},
        {"wed, mon, tues and sept",
         "they want it by mon, or tues, wed, and the invoice is from sept",
         "They want it by Monday, or Tuesday, Wednesday, and the invoice is from September.", "", false, std::nullopt, {}},
        {"a name from the thread", "thursday works", "Hi Lena, Thursday works.", "On 18 Sep, Lena wrote:", false,
         std::nullopt, {}},
        {"sentence starts, I'm and acronyms", "quick q can u check the pr before standup im out",
         "Quick question: could you check the PR before standup? I'm out. NASA, ASAP, FYI.", "", false, std::nullopt, {}},
        {"a single word opening a sentence", "can you send it", "Friday works for me.", "", false, std::nullopt, {}},
        {"a single term in a prompt", "summarise this for the team", "Summarise this for the Design team.", "", true,
         std::nullopt, {}},
        {"the same, one word counting", "summarise this for the team", "Summarise this for the Design team.", "",
         false, std::nullopt, {"Design"}},
        {"possessives join a run", "x", "ask Sarah's Bakery", "", false, std::nullopt, {"Sarah Bakery"}},
        {"a known word inside a run is left out", "lopez", "Thanks, Anna Lopez", "", false, std::nullopt, {"Anna"}},
        {"substring knowledge", "see you tomorrow", "See you, Tom.", "", false, std::nullopt, {}},
        {"folding", "ask jose and zoë", "Ask Jos\u00E9 and Zoe.", "", false, std::nullopt, {}},
        {"after an emoji a sentence opens", "x", "\U0001F600 Friday works", "", false, std::nullopt, {}},
        {"two spaces part a run", "x", "ask Anna  Lopez", "", false, std::nullopt, {"Anna", "Lopez"}},
        {"a name only once", "x", "ask Anna, then Anna", "", false, std::nullopt, {"Anna"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inventedNames(c.draft, c.output, c.known, c.multiWordOnly, c.language), c.names) << c.name;
}

// The text is joined line by line: app name, a line that is empty here, signer, correspondent,
// conversation, then the rule lines that bear on sign-offs or additions. "- Keep it short" is
// therefore missing from the result.
TEST(InventedNames, KnownText) {
    const AppProfile mail("com.example.mail", "Mail", RewriteMode::email, PromptTarget::unknown, std::nullopt, false,
                          false, {}, {}, false, false);
    Composer composer(nullptr, "AXTextArea", std::nullopt);
    composer.correspondent = "Ravi";
    RewriteContext context{.profile = mail, .composer = composer, .conversation = {"Hi Nora", "See you"}};
    context.signerFirstName = "Nora";
    EXPECT_EQ(knownText(context, std::string("- Sign off with Cheers\n\n- Keep it short")),
              "Mail\n\nNora\nRavi\nHi Nora\nSee you\n- Sign off with Cheers");
    // The opening paragraph of a rules block speaks of additions and sign-offs, so it is known text too.
    EXPECT_EQ(knownText(context, std::string("Rules that ask for an addition or a sign-off apply.\n\n- Be brief")),
              "Mail\n\nNora\nRavi\nHi Nora\nSee you\nRules that ask for an addition or a sign-off apply.");
    RewriteContext bare{.profile = mail, .composer = Composer(nullptr, "AXTextArea", std::nullopt)};
    // Signer and correspondent keep their lines even when unset, which leaves three line breaks
    // after the app name; an empty conversation and absent rules add nothing.
    EXPECT_EQ(knownText(bare, std::nullopt), "Mail\n\n\n");
}

TEST(InventedNames, ExpandedAbbreviations) {
    EXPECT_EQ(expandedAbbreviations("can we move it to wed or thurs"), "wednesday thursday");
    // The words do not follow the draft's order: "eod" is typed first and comes out last. It also
    // stays "eod", without being spelled out.
    EXPECT_EQ(expandedAbbreviations("by eod tmrw, sat maybe"), "saturday tomorrow eod");
    EXPECT_EQ(expandedAbbreviations("nothing here"), "");
}

}  // namespace
}  // namespace scrivlet::OutputGuard

namespace scrivlet {
namespace {

// The guard suite's cases of these operations, judged as the suite judges them.
TEST(InventedNames, TheSuiteRows) {
    // The row's general flag field is passed as multiWordOnly, and the names are compared as a
    // list.
    suite::expectSuiteRows(cases::FidelityOp::inventedNames, [](const cases::FidelityRow& r) { return cases::listOutcome(OutputGuard::inventedNames(r.draft, r.output, r.known, r.flag, r.language)); });
}

}  // namespace
}  // namespace scrivlet
