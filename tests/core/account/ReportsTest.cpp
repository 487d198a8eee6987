// The service reports: onboarding ready, contributions and their deletion, and feedback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AccountTestFixture.h"
#include "core/account/Reports.h"
#include "core/account/Signals.h"

namespace scrivlet::Account {
namespace {

using proxy::Reply;

class ReportsTest : public scrivlet::testing::AccountFixture {
protected:
    platform::Defaults defaults() const { return platform::Defaults::standard(); }
    static Contribution sample() { return {"hi there", "Hi there.", "Chat", std::nullopt, "model-1", std::nullopt}; }
};

TEST_F(ReportsTest, TheReadyReportGoesOnceAndOnlyWhenAllowed) {
    defaults().setBool(Signals::kExcludedKey, true);
    reportReady();
    EXPECT_TRUE(standIn->requests().empty());  // not even a registration
    defaults().remove(Signals::kExcludedKey);

    standIn->respond("POST", "v1/onboarding", Reply::plain(503, "{}"));
    reportReady();  // registers first
    EXPECT_FALSE(defaults().boolValue(kReadyReportedKey));
    EXPECT_EQ(standIn->countRequests("v1/install"), 1u);
    EXPECT_EQ(standIn->countRequests("v1/onboarding"), 1u);
    standIn->respond("POST", "v1/onboarding", Reply::plain(200, "{}"));
    reportReady();
    EXPECT_TRUE(defaults().boolValue(kReadyReportedKey));
    EXPECT_EQ(nlohmann::json::parse(standIn->requests().back().body), nlohmann::json({{"step", "ready"}}));
    reportReady();
    EXPECT_EQ(standIn->countRequests("v1/onboarding"), 2u);
}

TEST_F(ReportsTest, ContributesOnlyWhenOptedInWithSomethingToSend) {
    const std::string token = registered();
    contribute(sample());  // not opted in
    defaults().setBool(kContributeKey, true);
    auto noDraft = sample();
    noDraft.draft.clear();
    contribute(noDraft);
    auto noRewrite = sample();
    noRewrite.rewrite.clear();
    contribute(noRewrite);
    EXPECT_TRUE(standIn->accounts().contributions(token).empty());

    contribute(sample());
    auto full = sample();
    full.surface = "textChat";
    full.registerLabel = "Casual";
    contribute(full);
    const auto held = standIn->accounts().contributions(token);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0], nlohmann::json({{"draft", "hi there"}, {"rewrite", "Hi there."}, {"mode", "Chat"}, {"model", "model-1"}}));
    EXPECT_EQ(held[1]["register"], "Casual");
    EXPECT_EQ(held[1]["surface"], "textChat");
}

TEST_F(ReportsTest, ASwitchedOffDeletionIsRetriedBeforeAnyNewContribution) {
    const std::string token = registered();
    defaults().setBool(kContributeKey, true);
    contribute(sample());

    const std::string live = standIn->origin();
    pointAt(deadOrigin());
    setContributing(false);
    EXPECT_TRUE(defaults().boolValue(kDeletionPendingKey));

    // Switched on again while the service still holds the old ones: while the deletion cannot be
    // completed nothing new goes up; once it can, it goes first.
    setContributing(true);
    contribute(sample());
    pointAt(live);
    ASSERT_EQ(standIn->accounts().contributions(token).size(), 1u);
    standIn->respond("DELETE", "v1/contribute", Reply::plain(500, "{}"));
    contribute(sample());
    EXPECT_EQ(standIn->accounts().contributions(token).size(), 1u);
    EXPECT_TRUE(defaults().boolValue(kDeletionPendingKey));
}

TEST_F(ReportsTest, ThePendingDeletionCompletesWhenTheServiceConfirms) {
    const std::string token = registered();
    defaults().setBool(kContributeKey, true);
    contribute(sample());
    contribute(sample());
    setContributing(true);
    setContributing(false);
    EXPECT_FALSE(defaults().boolValue(kDeletionPendingKey));
    EXPECT_TRUE(standIn->accounts().contributions(token).empty());
    setContributing(true);
    contribute(sample());
    EXPECT_EQ(standIn->accounts().contributions(token).size(), 1u);
}

TEST_F(ReportsTest, ForgettingAnswersWhatWasRemoved) {
    registered();
    struct Case {
        int status;
        std::string body;
        std::optional<long long> removed;
    };
    const Case cases[] = {
        {200, R"({"removed":0})", 0}, {200, R"({"removed":3})", 3}, {200, R"({"removed":"3"})", std::nullopt},
        {200, "{}", std::nullopt},    {500, R"({"removed":3})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        standIn->respond("DELETE", "v1/contribute", Reply::plain(c.status, c.body));
        EXPECT_EQ(forgetContributions(), c.removed);
    }
}

TEST_F(ReportsTest, FeedbackAnswersTheMessageToShow) {
    const std::string token = registered();
    EXPECT_EQ(sendFeedback("Lovely.", "0.1.0"), std::nullopt);
    EXPECT_EQ(standIn->accounts().feedback().back(), nlohmann::json({{"message", "Lovely."}, {"version", "0.1.0"}}));
    EXPECT_EQ(sendFeedback("", "0.1.0"), "Write something first.");
    standIn->respond("POST", "v1/feedback", Reply::plain(500, "{}"));
    EXPECT_EQ(sendFeedback("x", "0.1.0"), "That did not send. Check your connection and try again.");
    pointAt(deadOrigin());
    EXPECT_EQ(sendFeedback("x", "0.1.0"), "Could not reach Lumeno. Check your connection.");

    EXPECT_EQ(feedbackLine(), "It goes straight to the people who make Lumeno. Log in and we can write back.");
    poseForReview("Noor", "noor@example.org");
    EXPECT_EQ(feedbackLine(),
              "It goes straight to the people who make Lumeno, and we can write back to noor@example.org.");
    poseForReview("Noor", "");
    EXPECT_EQ(feedbackLine(), "It goes straight to the people who make Lumeno. Log in and we can write back.");
}

}  // namespace
}  // namespace scrivlet::Account
