// The sign-in gate: the install era, the launch decision, the route after a sign-in, the
// remembered state and the welcome-back title.
#include <gtest/gtest.h>

#include <chrono>

#include "core/account/Account.h"
#include "core/account/AccountProfile.h"
#include "core/account/LoginGate.h"
#include "platform/Defaults.h"
#include "platform/SecretStore.h"

namespace scrivlet::LoginGate {
namespace {

using namespace std::chrono_literals;

// Every test starts with empty in-memory defaults, an empty secret store and no loaded profile, so
// an era, a remembered state or a token from one test cannot steer the next. TearDown also clears
// the suite override, which one test sets.
class LoginGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Defaults::installStore(std::make_shared<platform::MemoryDefaultsStore>());
        store = std::make_shared<platform::MemorySecretStore>();
        Account::installStore(store);
        Account::testing::resetProfile();
    }
    void TearDown() override {
        setDefaultsOverride(std::nullopt);
        Account::testing::resetProfile();
        Account::installStore(nullptr);
        platform::Defaults::installStore(nullptr);
    }
    // Always names the standard suite, not the gate's override. That is what lets the override
    // test see that nothing was written there.
    platform::Defaults defaults() const { return platform::Defaults::standard(); }

    std::shared_ptr<platform::MemorySecretStore> store;
};

TEST_F(LoginGateTest, DecidesTheEraOnceFromTheTokenAndOnboarding) {
    struct Case {
        std::string token;
        bool onboarded;
        Era era;
    };
    const Case cases[] = {
        {"", false, Era::newInstall},
        {"tok", false, Era::existing},
        {"", true, Era::existing},  // the keychain was reset, onboarding was not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token + (c.onboarded ? " onboarded" : ""));
        // A stored era is never decided again, so without this the second row would still read
        // newInstall from the first.
        defaults().remove(kEraKey);
        // For the first and third rows this saves an empty text, which has to count as no token:
        // the first row must still come out as newInstall.
        store->saveInstallToken(c.token);
        decide(c.onboarded);
        EXPECT_EQ(era(), c.era);
        EXPECT_EQ(defaults().stringValue(kFirstVersionKey), runningVersion());
    }
    // A recorded answer is never revisited, whatever a later launch finds.
    record(Era::newInstall);
    store->saveInstallToken("tok");
    decide(true);
    EXPECT_EQ(era(), Era::newInstall);
    // Any other stored text is no era and is decided again.
    defaults().setString(kEraKey, "old");
    EXPECT_EQ(era(), std::nullopt);
    EXPECT_EQ(ask(false), Ask::skip);
    // The token "tok" saved above is still in the store, so the answer is existing although
    // onboarding is passed as false.
    decide(false);
    EXPECT_EQ(era(), Era::existing);
}

TEST_F(LoginGateTest, AsksAtLaunchByTheFirstMatchingRow) {
    struct Case {
        const char* name;
        std::optional<Era> era;
        std::optional<bool> remembered;
        std::optional<bool> profileSignedIn;
        bool token;
        bool known;
        Ask answer;
    };
    // The rows pin the order of the checks. A missing era skips even when signed out is
    // remembered. A remembered state settles the answer without waiting for the service: the fifth
    // row shows at once although it has a token and known is false. A loaded profile in turn
    // outranks a remembered false.
    const Case cases[] = {
        {"no era gates nothing", std::nullopt, false, std::nullopt, false, true, Ask::skip},
        {"fresh install, before the answer", Era::newInstall, std::nullopt, std::nullopt, false, false, Ask::show},
        {"old install with a token waits", Era::existing, std::nullopt, std::nullopt, true, false, Ask::wait},
        {"and shows once the service answered", Era::existing, std::nullopt, std::nullopt, true, true, Ask::show},
        {"remembered signed out", Era::existing, false, std::nullopt, true, false, Ask::show},
        {"remembered signed in, offline", Era::newInstall, true, std::nullopt, false, false, Ask::skip},
        {"a loaded profile wins over the record", Era::newInstall, false, true, false, false, Ask::skip},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional in a row means that nothing is stored, so whatever the previous row
        // recorded has to go first.
        defaults().remove(kEraKey);
        defaults().remove(kSignedInKey);
        Account::testing::resetProfile();
        if (c.era) record(*c.era);
        if (c.remembered) remember(*c.remembered);
        if (c.profileSignedIn) Account::poseForReview("Noor Halden", "noor@example.org");
        store->saveInstallToken(c.token ? "tok" : "");
        EXPECT_EQ(ask(c.known), c.answer);
    }
}

// Takes one install through the conditions in turn: without an era rewrites pass, an era alone
// refuses them, and either the argument or a remembered sign-in lifts the refusal.
TEST_F(LoginGateTest, RefusesRewritesOnlyWithAnEraWhileSignedOutElsewhere) {
    EXPECT_FALSE(refusesRewrite(false));  // the command-line tools record no era
    record(Era::existing);
    EXPECT_TRUE(refusesRewrite(false));
    EXPECT_FALSE(refusesRewrite(true));  // the onboarding's practice field
    remember(true);
    EXPECT_TRUE(hasRecord());
    EXPECT_FALSE(refusesRewrite(false));
}

TEST_F(LoginGateTest, RoutesAfterSignIn) {
    struct Case {
        bool onboarded;
        bool permitted;
        AfterSignIn route;
    };
    // The step still open decides the route: not onboarded leads to onboarding, missing
    // permissions lead to permissions, and only with both done does the welcome follow.
    const Case normal[] = {
        {false, true, AfterSignIn::onboarding},
        {true, false, AfterSignIn::permissions},
        {true, true, AfterSignIn::welcomeBack},
    };
    for (const auto& c : normal) EXPECT_EQ(nextForSignedIn(c.onboarded, c.permitted), c.route);
    // A profile without a creation date is not a new account.
    Account::poseForReview("Noor Halden", "noor@example.org");
    EXPECT_EQ(nextForSignedIn(true, true), AfterSignIn::welcomeBack);
    // Nothing may be recorded here either, since this account was not sent to onboarding as a new
    // one.
    EXPECT_FALSE(defaults().has(kNewAccountOnboardedKey));
}

TEST(LoginGateRules, ANewAccountIsOnboardedOncePerAddress) {
    // A fixed instant keeps the age limits exact, and 1000 hours after the epoch leaves room to
    // subtract the largest age, 24 hours.
    const auto now = std::chrono::system_clock::time_point() + 1000h;
    struct Age {
        std::optional<std::chrono::seconds> age;  // none: no creation date
        bool isNew;
    };
    // An account is new for less than one hour: 3599 seconds still counts, 3600 no longer does.
    const Age ages[] = {
        {std::nullopt, false}, {0s, true}, {3599s, true}, {3600s, false}, {86400s, false},
    };
    for (const auto& a : ages) {
        SCOPED_TRACE(a.age ? std::to_string(a.age->count()) : "no date");
        const auto created = a.age ? std::optional(now - *a.age) : std::nullopt;
        EXPECT_EQ(isNewAccount(created, now), a.isNew);
    }

    struct Route {
        bool isNew;
        std::optional<std::string> email;
        std::optional<std::string> alreadySent;
        bool sent;
    };
    // A new account is held back only when its address equals the one already sent. In the fourth
    // row a missing address must not be taken as equal to the empty stored text, or that account
    // would miss its onboarding.
    const Route routes[] = {
        {true, "noor@example.org", std::nullopt, true},
        {true, "noor@example.org", "bryn@example.org", true},  // another account on this install
        {true, "noor@example.org", "noor@example.org", false},
        {true, std::nullopt, "", true},  // no address to recognise it by
        {false, "noor@example.org", std::nullopt, false},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.email.value_or("-") + " after " + r.alreadySent.value_or("-"));
        const bool sent = sendsNewAccountToOnboarding(r.isNew, r.email, r.alreadySent);
        EXPECT_EQ(sent, r.sent);
        // On an install onboarded with everything, only a new account still to be sent is onboarded.
        EXPECT_EQ(afterSignIn(true, true, sent) == AfterSignIn::onboarding, r.sent);
    }
}

TEST_F(LoginGateTest, TheOverrideKeepsTheStandardSuiteUntouched) {
    auto suite = platform::Defaults::suite("io.harborkit.scrivlet.logingate-check");
    ASSERT_TRUE(suite);
    setDefaultsOverride(*suite);
    record(Era::newInstall);
    remember(true);
    EXPECT_EQ(era(), Era::newInstall);
    EXPECT_TRUE(defaults().keys().empty());
    // The era is stored as text, "new" for newInstall. Changing that text would make installs that
    // already recorded it count as undecided, because unknown text is no era.
    EXPECT_EQ(suite->stringValue(kEraKey), "new");
}

TEST_F(LoginGateTest, WelcomeBackTitles) {
    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> email;
        std::string title;
    };
    // A name with more than blanks wins, and its first word is used. Otherwise the part of the
    // address before the @ serves, but only when it consists of letters: noor.h, noor-h and noor2
    // give the plain title. A letter outside ASCII, as in zoë, still counts. The case is evened
    // out too, so NOOR becomes Noor.
    const Case cases[] = {
        {"Noor Halden", "x.y@example.org", "Welcome back, Noor"},
        {"  Noor  ", std::nullopt, "Welcome back, Noor"},
        {"   ", "noor@example.org", "Welcome back, Noor"},
        {std::nullopt, "NOOR@example.org", "Welcome back, Noor"},
        {std::nullopt, "zoë@example.org", "Welcome back, Zoë"},
        {std::nullopt, "noor.h@example.org", "Welcome back"},
        {std::nullopt, "noor-h@example.org", "Welcome back"},
        {std::nullopt, "noor2@example.org", "Welcome back"},
        {std::nullopt, "@@", "Welcome back"},
        {std::nullopt, std::nullopt, "Welcome back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("-") + " " + c.email.value_or("-"));
        EXPECT_EQ(welcomeBackTitle(c.name, c.email), c.title);
    }
}

}  // namespace
}  // namespace scrivlet::LoginGate
