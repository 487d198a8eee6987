// The sign-in checks of the guard suite: every check passes on this build, in its fixed order,
// and the run leaves the user's settings, its own suite and the gate's override as it found them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/account/AccountProfile.h"
#include "core/account/LoginGate.h"
#include "core/account/ServiceOrigin.h"
#include "platform/Defaults.h"
#include "tools/LoginGateChecks.h"

namespace scrivlet {
namespace {

// Reported both or not at all: they are expected only while no account profile is loaded.
const char* const kRemembered[] = {
    "signed in is remembered for before the service answers, and offline",
    "and so is logging out",
};

// Builds the full list in the order the checks report it, since the test compares order as well as
// content. That is 26 names, the two remembered ones if no profile is loaded, then 14 more: 42
// without a profile and 40 with one.
std::vector<std::string> expectedNames(bool profileLoaded) {
    std::vector<std::string> names = {
        "nothing from an earlier build: a new install",
        "a token from an earlier launch: existing",
        "onboarding finished before: existing, even with the keychain reset",
        "no record yet: undecided, which gates nothing",
        "a new install is recorded as new, with the version that decided",
        "a recorded answer is not revisited by a later launch",
        "a new install, signed out: refused",
        "an existing install, never signed in: refused too (no more era exemption)",
        "signed in: rewrites, new or existing",
        "the onboarding's practice field is still never gated",
        "undecided (the command-line tools): never refused",
        "a fresh install, signed out: the sign-in window at once, before the service answers",
        "offline on a fresh install: still the sign-in window",
        "an install from before the memory, with a token: waits for the service",
        "and once the service has said signed out: the sign-in window",
        "remembered as signed out: the sign-in window at once",
        "remembered as signed in (offline too): no window",
        "the command-line tools: never a window",
        "never onboarded: onboarding, from the step after Sign in",
        "onboarded, but the permission is gone: the permission page",
        "onboarded with everything: welcome back",
        "a new account goes through onboarding whatever the install has seen",
        "an account made 10 minutes ago is new",
        "an account made yesterday is not",
        "a new account already sent through onboarding here is not sent again",
        "no creation date: not new",
    };
    // Has to be added at this point, between the account checks and the steps, or the order would
    // differ from the run's.
    if (!profileLoaded) names.insert(names.end(), std::begin(kRemembered), std::end(kRemembered));
    // The last name contains the sign-in's host, so it is put together at run time and follows
    // whatever host is configured.
    const std::vector<std::string> rest = {
        "the steps start with Sign in",
        "the Mac's steps include the permission it asks for",
        "the one button signs in with the browser",
        "the offline line says what to check",
        "welcome back uses the first name",
        "no name: the address's first part, when it is a name",
        "the headline says what to do",
        "the panel's headline is the card's",
        "the detail names only what an account keeps",
        "no tap: the code is read from the browser's request",
        "no tap: any other path is refused",
        "no tap: a POST, a short code or odd characters are refused",
        "no tap: it listens on a port of its own",
        "no tap: it sends the browser back to " + Account::webHost() + " either way",
    };
    names.insert(names.end(), rest.begin(), rest.end());
    return names;
}

struct Line {
    std::string name;
    bool passed;
    std::string detail;
};

// Gives each test a settings store in memory and no loaded profile, and undoes both afterwards,
// because the store, the profile and the gate's override are reached through static calls and
// would otherwise carry over to the next test.
class LoginGateChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Defaults::installStore(store);
        Account::testing::resetProfile();
    }
    void TearDown() override {
        // Cleared here as well, so a run that stopped half-way cannot leave the gate reading
        // another suite's settings in later tests.
        LoginGate::setDefaultsOverride(std::nullopt);
        Account::testing::resetProfile();
        platform::Defaults::installStore(nullptr);
    }

    std::vector<Line> run() {
        std::vector<Line> lines;
        LoginGateChecks::run([&](std::string_view name, bool passed, std::string_view detail) {
            // The name and detail arrive as views that need not outlive the call, so they are
            // copied into strings.
            lines.push_back({std::string(name), passed, std::string(detail)});
        });
        return lines;
    }

    // The fixture keeps its own pointer to the store, which lets a test write to the checks' suite
    // and list its keys directly.
    std::shared_ptr<platform::MemoryDefaultsStore> store = std::make_shared<platform::MemoryDefaultsStore>();
};

TEST_F(LoginGateChecksTest, EveryCheckPassesInOrderAndTheUsersStateIsLeftAlone) {
    // Both passes share one store, so the starting state is written again at the top of each.
    for (const bool profileLoaded : {false, true}) {
        SCOPED_TRACE(profileLoaded ? "profile loaded" : "no profile");
        // The user's own gate state says the opposite of what the checks expect of a fresh store,
        // and a leftover in the checks' suite would spoil the "no record yet" check.
        const auto standard = platform::Defaults::standard();
        standard.setString(LoginGate::kEraKey, "existing");
        standard.setBool(LoginGate::kSignedInKey, true);
        store->write(LoginGateChecks::kSuite, LoginGate::kEraKey, "existing");
        if (profileLoaded) Account::poseForReview("Noor Halden", "noor@example.org");
        else Account::testing::resetProfile();
        // Taken after the two keys are set, so a key the checks add to the user's settings, or
        // remove from them, shows up as a difference.
        const auto before = standard.keys();

        const auto lines = run();

        std::vector<std::string> names;
        for (const auto& line : lines) {
            names.push_back(line.name);
            EXPECT_TRUE(line.passed) << line.name << "  — " << line.detail;
        }
        // Comparing the whole list catches a check that is missing, added, repeated or moved,
        // which the pass marks alone would not show.
        EXPECT_EQ(names, expectedNames(profileLoaded));
        EXPECT_EQ(standard.keys(), before);
        // Equal keys say nothing about their values, so the two gate settings are read back too.
        EXPECT_EQ(standard.stringValue(LoginGate::kEraKey), "existing");
        EXPECT_TRUE(standard.boolValue(LoginGate::kSignedInKey));
        // The planted leftover must be gone as well: the checks' suite is emptied, not put back as
        // it was.
        EXPECT_TRUE(store->keys(LoginGateChecks::kSuite).empty());
        EXPECT_FALSE(LoginGate::defaultsOverride());
    }
}

TEST_F(LoginGateChecksTest, TheDetailsReportWhatWasSeen) {
    std::map<std::string, std::string> details;
    // Looking up a name that was not reported gives an empty string, so a renamed check fails
    // wherever a non-empty detail is expected below.
    for (const auto& line : run()) details[line.name] = line.detail;
    EXPECT_EQ(details["a new install is recorded as new, with the version that decided"], "new");
    // Still "new" after the later launch: the first answer recorded is the one that stays.
    EXPECT_EQ(details["a recorded answer is not revisited by a later launch"], "new");
    EXPECT_EQ(details["the steps start with Sign in"], "Sign in > The basics > Permission > Try it");
    EXPECT_EQ(details["the offline line says what to check"], "Can\u2019t reach Lumeno. Check your connection.");
    // SetUp loaded no profile, so the name greeted here comes from the checks' own data.
    EXPECT_EQ(details["welcome back uses the first name"], "Welcome back, Noor");
    EXPECT_EQ(details["the panel's headline is the card's"], "Log in to start using Lumeno");
    // Capitals, the underscore and the hyphen all come through unchanged from the browser's
    // request.
    EXPECT_EQ(details["no tap: the code is read from the browser's request"], "QrS_tUv-5274930681wkj");
    // The detail must be a number, since std::stoi throws otherwise and the test fails. Ports up
    // to 1023 are the system range, so a port of its own lies above it.
    const int port = std::stoi(details["no tap: it listens on a port of its own"]);
    EXPECT_GT(port, 1023);
    // Undecided is reported as an empty detail; that this check really ran is shown by the name
    // list in the test above.
    EXPECT_EQ(details["no record yet: undecided, which gates nothing"], "");
}

}  // namespace
}  // namespace scrivlet
