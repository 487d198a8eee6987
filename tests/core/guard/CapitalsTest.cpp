#include "core/guard/Capitals.h"

#include <gtest/gtest.h>

namespace scrivlet::OutputGuard {
namespace {

struct Case {
    std::string name, draft, rewrite, expected;
};

TEST(Capitals, SentenceStartsFollowTheWritersHabit) {
    const std::vector<Case> cases{
        {"a typed capital comes back", "Hey team. Can someone look?", "hey team, can someone look at the build?",
         "Hey team, can someone look at the build?"},
        {"a lower-case draft is left lower case", "hey team can someone look", "hey team, can someone look?",
         "hey team, can someone look?"},
        {"a capitalised word starting a later sentence keeps it", "ok. Thanks for this", "ok. thanks for this. see you",
         "ok. Thanks for this. see you"},
        {"the first sentence when the draft's first was capitalised", "Sure. ok. fine", "yes sure. ok. fine",
         "Yes sure. ok. fine"},
        {"a sentence-case writer gets every sentence capitalised",
         "I deployed two new clients for Android and iOS. We need to smoke test it. I also added the icon",
         "Deployed two new clients for Android and ios. if we can't connect, there's a spinner.\nneed to smoke test "
         "it.\nalso added the icon",
         "Deployed two new clients for Android and iOS. If we can't connect, there's a spinner.\nNeed to smoke test "
         "it.\nAlso added the icon"},
        {"addresses, versions and e.g. are not sentence ends", "Shipped it. See the notes.",
         "shipped 0.1.151 to example.dev. see e.g. the notes.\nhttps://example.dev/work",
         "Shipped 0.1.151 to example.dev. See e.g. the notes.\nhttps://example.dev/work"},
        {"a lower-case draft keeps its iOS", "need to test ios. no wait, iOS and the API", "need to test ios and the api",
         "need to test ios and the API"},
        {"names capitalised mid-sentence stay capitalised",
         "You mention publisher is $1000. Does it go from Studio to Publisher? Zuvediri has a nice Journey View",
         "you mention publisher is $1000. does it go from studio to publisher? zuvediri has a nice journey view",
         "You mention publisher is $1000. Does it go from Studio to publisher? Zuvediri has a nice Journey View"},
        {"list items open sentences", "Two things:\n- Fix it\n1) Ship it", "two things:\n- fix it\n2) ship it\n• and test",
         "Two things:\n- Fix it\n2) Ship it\n• And test"},
        {"a.m. and p.m. are not sentence ends either", "Call me at 3 p.m. tomorrow. Thanks",
         "call me at 3 p.m. tomorrow. thanks", "Call me at 3 p.m. tomorrow. Thanks"},
        {"an ellipsis does not end a sentence", "Wait. Then go", "so wait... then go. ok", "So wait... then go. Ok"},
        {"nothing is ever lower-cased", "all lower here. fine", "ALL CAPS HERE. Fine", "ALL CAPS HERE. Fine"},
    };
    for (const Case& c : cases) EXPECT_EQ(keepingCapitals(c.draft, c.rewrite), c.expected) << c.name;
}

TEST(Capitals, NamesAndShapedWords) {
    const std::vector<Case> cases{
        {"a shaped name at a sentence start keeps its shape", "works on iOS now", "Ios works now", "iOS works now"},
        {"all capitals in the rewrite stay", "the iOS build", "the IOS build", "the IOS build"},
        {"a name capitalised mid-sentence", "send it to Marta today", "send it to marta and marta", "send it to Marta and Marta"},
        {"a name only at a sentence start is no name", "Marta sent it", "ask marta", "ask marta"},
        {"a word also typed in lower case is not forced", "ask Will if he will come", "ask will", "ask will"},
        {"after a colon or a bullet is no name", "note: Ship it\n\u2022 Deploy", "ship and deploy", "ship and deploy"},
        {"a possessive belongs to its word", "ask Marta\u2019s team", "ask marta\u2019s team", "ask Marta\u2019s team"},
        {"nothing to restore", "all lower", "All Upper", "All Upper"},
    };
    for (const Case& c : cases) EXPECT_EQ(keepingNames(c.draft, c.rewrite), c.expected) << c.name;
}

}  // namespace
}  // namespace scrivlet::OutputGuard
