// The account profile, its publication and signing out, against the service stand-in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AccountTestFixture.h"
#include "core/account/LoginGate.h"
#include "core/text/Dates.h"

namespace scrivlet::Account {
namespace {

using proxy::Reply;
using namespace std::chrono_literals;

class AccountProfileTest : public scrivlet::testing::AccountFixture {};

TEST_F(AccountProfileTest, ReadsTheAccountAnswer) {
    struct Case {
        const char* body;
        bool signedIn;
        std::optional<std::string> email;
        std::optional<std::string> name;
        std::optional<std::string> created;  // as RFC 3339 in UTC
    };
    const Case cases[] = {
        {R"({"signedIn":false})", false, std::nullopt, std::nullopt, std::nullopt},
        {R"({"email":"a@example.org"})", true, "a@example.org", std::nullopt, std::nullopt},
        {R"({"email":null})", true, std::nullopt, std::nullopt, std::nullopt},
        {R"({"signedIn":"true","name":"A"})", false, std::nullopt, "A", std::nullopt},
        {R"({"signedIn":true,"accountCreated":"2026-12-01T10:00:00.250Z"})", true, std::nullopt, std::nullopt,
         "2026-12-01T10:00:00.250Z"},
        {R"({"signedIn":true,"accountCreated":"2026-12-01T12:00:00+02:00"})", true, std::nullopt, std::nullopt,
         "2026-12-01T10:00:00.000Z"},
        {R"({"signedIn":true,"accountCreated":"2026-12-01"})", true, std::nullopt, std::nullopt, std::nullopt},
        {R"({"signedIn":true,"accountCreated":"2026-12-01T10:00:00"})", true, std::nullopt, std::nullopt, std::nullopt},
        {R"({"signedIn":true,"accountCreated":1765000000})", true, std::nullopt, std::nullopt, std::nullopt},
    };
    registered();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        standIn->respond("GET", "v1/account", Reply::plain(200, c.body));
        const auto read = refreshAccount();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->signedIn, c.signedIn);
        EXPECT_EQ(read->email, c.email);
        EXPECT_EQ(read->name, c.name);
        EXPECT_EQ(read->accountCreated ? std::optional(text::formatRfc3339(*read->accountCreated)) : std::nullopt,
                  c.created);
        EXPECT_EQ(profile(), read);
        EXPECT_EQ(LoginGate::isSignedIn(), c.signedIn);
    }
}

TEST_F(AccountProfileTest, AFailedRefreshChangesNothing) {
    signedIn("noor@example.org");
    ASSERT_TRUE(refreshAccount());
    const auto before = profile();
    const int changesBefore = changeCount();
    const Reply failures[] = {Reply::plain(401, R"({"signedIn":false})"), Reply::plain(200, "[1,2]"),
                              Reply::plain(200, "not json"), Reply::plain(201, R"({"signedIn":false})")};
    for (const auto& failure : failures) {
        standIn->respond("GET", "v1/account", failure);
        EXPECT_FALSE(refreshAccount());
        EXPECT_EQ(profile(), before);
        EXPECT_TRUE(LoginGate::isSignedIn());
    }
    EXPECT_EQ(changeCount(), changesBefore);
}

TEST_F(AccountProfileTest, NoTokenNoRequest) {
    EXPECT_FALSE(refreshAccount());
    EXPECT_FALSE(profile());
    EXPECT_TRUE(standIn->requests().empty());
}

TEST_F(AccountProfileTest, AConfirmedSignOutPublishesTheServicesAnswerOnce) {
    const std::string token = signedIn("noor@example.org");
    ASSERT_TRUE(refreshAccount()->signedIn);
    const int changesBefore = changeCount();
    signOut();
    EXPECT_EQ(changeCount(), changesBefore + 1);
    EXPECT_EQ(profile(), Profile{});
    EXPECT_FALSE(signOutPending());
    EXPECT_FALSE(standIn->accounts().signedInEmail(token));
    EXPECT_FALSE(LoginGate::isSignedIn());
}

TEST_F(AccountProfileTest, AnOfflineSignOutStaysPendingUntilTheServiceHearsIt) {
    const std::string token = signedIn("noor@example.org");
    ASSERT_TRUE(refreshAccount()->signedIn);
    const std::string live = standIn->origin();

    pointAt(deadOrigin());
    signOut();
    EXPECT_EQ(profile(), Profile{});
    EXPECT_FALSE(LoginGate::isSignedIn());
    EXPECT_TRUE(signOutPending());
    // Still offline: the refresh cannot confirm the sign-out and must not read the account.
    EXPECT_FALSE(refreshAccount());
    EXPECT_TRUE(signOutPending());

    // Back online the service still holds the sign-in; the refresh tells it first.
    pointAt(live);
    ASSERT_TRUE(standIn->accounts().signedInEmail(token));
    const auto fresh = refreshAccount();
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->signedIn);
    EXPECT_FALSE(signOutPending());
    EXPECT_FALSE(standIn->accounts().signedInEmail(token));

    // A refused sign-out (the service answers, but not 200) is not a confirmed one either.
    standIn->accounts().signIn(token, "noor@example.org");
    standIn->respond("POST", "v1/auth/signout", Reply::plain(500, "{}"));
    signOut();
    EXPECT_TRUE(signOutPending());
    EXPECT_FALSE(refreshAccount());
    EXPECT_FALSE(LoginGate::isSignedIn());
    // A new sign-in drops the pending sign-out, so the person is not signed out behind their back.
    dropPendingSignOut();
    EXPECT_TRUE(refreshAccount()->signedIn);
}

// The service answers that it kept nothing of the sign-out (its state disk full): it still holds
// the sign-in, so this computer stays signed in, says so, and a later Log out the service takes
// signs out and ends the note.
TEST_F(AccountProfileTest, ASignOutTheServiceKeptNothingOfLeavesThePersonSignedInAndSaysSo) {
    const std::string token = signedIn("noor@example.org");
    ASSERT_TRUE(refreshAccount()->signedIn);
    const auto before = profile();
    int notes = 0;
    auto watch = platform::NotificationCenter::standard().observe(
        kSignOutPendingChanged, platform::Delivery::postingThread, [&](const auto&) { ++notes; });
    standIn->respond("POST", "v1/auth/signout",
                     Reply::plain(507, R"({"type":"error","error":{"type":"storage_error",
                         "message":"the change could not be saved, so nothing of it was kept: no space left"}})"));
    signOut();
    EXPECT_TRUE(LoginGate::isSignedIn());
    EXPECT_EQ(profile(), before);
    EXPECT_FALSE(signOutPending());
    EXPECT_GE(notes, 1);
    EXPECT_EQ(pendingSignOutNote(),
              "You are still signed in: Lumeno\u2019s service could not record the sign-out, it answered "
              "\u201Cthe change could not be saved, so nothing of it was kept: no space left\u201D. "
              "Try Log out again later.");
    // Nothing is pending, so nothing is sent behind the person's back.
    const auto told = standIn->requests("v1/auth/signout").size();
    EXPECT_TRUE(retryPendingSignOut());
    EXPECT_EQ(standIn->requests("v1/auth/signout").size(), told);
    EXPECT_TRUE(standIn->accounts().signedInEmail(token));

    standIn->respond("POST", "v1/auth/signout", Reply::plain(200, "{}"));
    signOut();
    EXPECT_FALSE(LoginGate::isSignedIn());
    EXPECT_EQ(pendingSignOutNote(), std::nullopt);
}

// A sign-out the service could not keep (its disk full) or could not hear: this computer is signed
// out at once, the note says so with the service's reason, and a later retry that the service
// takes ends the note.
TEST_F(AccountProfileTest, ASignOutTheServiceDidNotTakeIsSaidAndToldAgain) {
    struct Case {
        const char* name;
        std::optional<Reply> refusal;  // none: the service cannot be reached
        const char* said;
    };
    const std::vector<Case> cases{
        {"a full disk", Reply::plain(507, R"({"error":{"message":"the state file cannot be written (No space left on device)\u001b[2J"}})"),
         "it answered \u201Cthe state file cannot be written (No space left on device) [2J\u201D"},
        {"unreachable", std::nullopt, "it could not be reached"},
        {"a refusal without words", Reply::plain(500, "oops"), "it did not confirm it"},
    };
    const std::string token = signedIn("noor@example.org");
    const std::string live = standIn->origin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn->accounts().signIn(token, "noor@example.org");
        pointAt(live);
        ASSERT_TRUE(refreshAccount()->signedIn);
        int notes = 0;
        auto watch = platform::NotificationCenter::standard().observe(
            kSignOutPendingChanged, platform::Delivery::postingThread, [&](const auto&) { ++notes; });
        if (c.refusal) standIn->respond("POST", "v1/auth/signout", *c.refusal);
        else pointAt(deadOrigin());
        signOut();
        EXPECT_FALSE(LoginGate::isSignedIn());
        EXPECT_EQ(profile(), Profile{});
        EXPECT_TRUE(signOutPending());
        EXPECT_GE(notes, 1);
        EXPECT_EQ(pendingSignOutNote(),
                  "This computer is signed out, but Lumeno\u2019s service has not recorded the sign-out: " +
                      std::string(c.said) + ". Lumeno keeps telling it until it does.");
        // Still refused: still pending, still said.
        EXPECT_FALSE(retryPendingSignOut());
        EXPECT_TRUE(pendingSignOutNote());

        pointAt(live);
        standIn->respond("POST", "v1/auth/signout", Reply::plain(200, "{}"));
        const auto told = standIn->requests("v1/auth/signout").size();
        notes = 0;
        EXPECT_TRUE(retryPendingSignOut());
        EXPECT_EQ(standIn->requests("v1/auth/signout").size(), told + 1);
        EXPECT_FALSE(signOutPending());
        EXPECT_EQ(pendingSignOutNote(), std::nullopt);
        EXPECT_GE(notes, 1);
        EXPECT_FALSE(LoginGate::isSignedIn());
        // Nothing pending: nothing is sent.
        EXPECT_TRUE(retryPendingSignOut());
        EXPECT_EQ(standIn->requests("v1/auth/signout").size(), told + 1);
    }
}

TEST_F(AccountProfileTest, ANewAccountGoesThroughOnboardingOnce) {
    struct Case {
        std::chrono::seconds age;
        bool isNew;
    };
    const Case cases[] = {{600s, true}, {86400s, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age.count());
        const std::string email = "n" + std::to_string(c.age.count()) + "@example.org";
        const auto created = text::formatIso8601(std::chrono::system_clock::now() - c.age);
        standIn->accounts().createAccount(email, "", created);
        signedIn(email);
        ASSERT_TRUE(refreshAccount());
        const auto first = LoginGate::nextForSignedIn(true, true);
        EXPECT_EQ(first, c.isNew ? LoginGate::AfterSignIn::onboarding : LoginGate::AfterSignIn::welcomeBack);
        EXPECT_EQ(LoginGate::nextForSignedIn(true, true), LoginGate::AfterSignIn::welcomeBack);
    }
}

}  // namespace
}  // namespace scrivlet::Account
