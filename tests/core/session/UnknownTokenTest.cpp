// A service that no longer knows this computer's install token (a stand-in started on a new state
// file): whichever call meets its 401 drops that token, registers anew and tells the windows,
// and the person reads a sentence, never the service's JSON. The service's word on its model is
// read from the same answers.
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "core/account/AccountProfile.h"
#include "core/account/ServiceAnswers.h"
#include "core/account/SignIn.h"
#include "core/session/Rewriter.h"
#include "core/account/LoginGate.h"
#include "core/session/ClaudeClient.h"
#include "core/session/ClientError.h"
#include "platform/Defaults.h"
#include "platform/Notifications.h"
#include "proxy/OneRewrite.h"
#include "proxy/ServiceFixture.h"

namespace scrivlet {
namespace {

using namespace std::chrono_literals;

std::string errorBody(const std::string& type, const std::string& message) {
    return nlohmann::json{{"type", "error"}, {"error", {{"type", type}, {"message", message}}}}.dump();
}

std::optional<ClientError> rewriteFails() {
    auto result = testing::rewriteOnce();
    if (auto* error = std::get_if<ClientError>(&result)) return *error;
    return std::nullopt;
}

TEST(UnknownToken, OnlyTheServicesWordOnTheTokenIsRead) {
    struct Case {
        int status;
        std::string body;
        bool unknown;
    };
    const Case cases[] = {
        {401, errorBody("authentication_error", "unknown or missing install token"), true},
        // The stand-in's refusal of a call without its secret is not the token's.
        {401, errorBody("proxy_secret_error", "the request did not carry this stand-in's secret"), false},
        {403, errorBody("authentication_error", "unknown or missing install token"), false},
        {401, "unknown or missing install token", false},
        {401, "{\"error\":\"unknown or missing install token\"}", false},
        {401, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Account::isUnknownTokenAnswer(c.status, c.body), c.unknown) << c.status << " " << c.body;
        const auto shown = ClientError::httpError(c.status, c.body).errorDescription();
        EXPECT_EQ(shown == Account::kServiceForgotInstall, c.unknown) << shown;
    }
}

class ForgottenInstall : public testing::ServiceFixture {
protected:
    void SetUp() override {
        platform::Defaults::installStore(std::make_shared<platform::MemoryDefaultsStore>());
        ServiceFixture::SetUp();
        Account::testing::resetProfile();
        Account::testing::resetServiceAnswers(true);
        observer = platform::NotificationCenter::standard().observe(
            Account::kInstallForgotten, platform::Delivery::postingThread,
            [this](const platform::Notification&) { ++forgotten; });
    }
    void TearDown() override {
        observer.reset();
        Account::testing::resetServiceAnswers();
        Account::testing::resetProfile();
        ServiceFixture::TearDown();
        platform::Defaults::installStore(nullptr);
    }
    std::atomic<int> forgotten{0};
    platform::Observer observer;
};

TEST_F(ForgottenInstall, AnyCallThatMeetsItReplacesTheTokenOnce) {
    struct Case {
        const char* call;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"the rewrite",
         [] {
             const auto error = rewriteFails();
             ASSERT_TRUE(error);
             EXPECT_EQ(error->errorDescription(), Account::kServiceForgotInstall);
         }},
        {"the account refresh",
         [] {
             const auto profile = Account::refreshAccount();
             EXPECT_FALSE(profile && profile->signedIn);
         }},
        {"the sign-in start",
         [] {
             // It asks again with the new token, and the browser's page opens.
             const auto started = Account::startBrowserSignIn();
             EXPECT_TRUE(std::holds_alternative<Account::BrowserStarted>(started));
             Account::stopBrowserSignIn();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        forgotten = 0;
        const std::string stale = "token-from-a-service-that-forgot-" + std::string(c.call).substr(4, 4);
        store->saveInstallToken(stale);
        c.run();
        const auto now = store->loadInstallToken();
        ASSERT_TRUE(now);
        EXPECT_NE(*now, stale);
        EXPECT_TRUE(standIn->knowsToken(*now));
        EXPECT_EQ(forgotten.load(), 1);
        // The next call goes through with the new token; nothing is dropped again.
        EXPECT_TRUE(Account::refreshAccount());
        EXPECT_EQ(store->loadInstallToken(), now);
        EXPECT_EQ(forgotten.load(), 1);
        store->removeInstallToken();
    }
}

// A keyring that holds no install token while this computer was signed in lost the token itself:
// the service still knows the install and forgot nothing. The person is told so, and signs in again;
// an install that was never signed in is only not set up yet.
TEST_F(ForgottenInstall, AKeyringWithoutTheTokenIsToldAsTheKeyrings) {
    std::atomic<int> missing{0};
    const auto missingObserver = platform::NotificationCenter::standard().observe(
        Account::kTokenMissing, platform::Delivery::postingThread, [&](const platform::Notification&) { ++missing; });
    for (const bool signedInBefore : {true, false}) {
        SCOPED_TRACE(signedInBefore ? "signed in here" : "never signed in");
        Account::testing::resetServiceAnswers(true);
        Account::testing::resetProfile();
        LoginGate::remember(false);
        missing = 0;
        forgotten = 0;
        const std::string first = registered();
        if (signedInBefore) {
            ASSERT_TRUE(standIn->accounts().signIn(first, "ana@example.org"));
            const auto in = Account::refreshAccount();
            ASSERT_TRUE(in && in->signedIn);
        }
        store->removeInstallToken();
        ASSERT_TRUE(standIn->knowsToken(first));

        const auto error = rewriteFails();
        ASSERT_TRUE(error);
        EXPECT_NE(error->errorDescription(), Account::kServiceForgotInstall);
        EXPECT_EQ(error->errorDescription() == Account::kTokenMissingHere, signedInBefore) << error->errorDescription();
        EXPECT_EQ(Rewriter::isRetryable(*error), !signedInBefore) << "a rewrite without the sign-in's token is not tried again";

        // The launch registers a new install, signed in nowhere, and the sign-in window says why.
        const std::string second = Account::ensureRegistered();
        EXPECT_NE(second, first);
        EXPECT_EQ(missing.load(), signedInBefore ? 1 : 0);
        const auto now = Account::refreshAccount();
        ASSERT_TRUE(now);
        EXPECT_FALSE(now->signedIn);
        EXPECT_EQ(Account::tokenMissingNote(),
                  signedInBefore ? std::optional<std::string>(Account::kTokenMissingHere) : std::nullopt);
        EXPECT_EQ(forgotten.load(), 0) << "the service forgot nothing";
        EXPECT_EQ(store->loadInstallToken(), second);

        // Signed in again, nothing is said any more.
        ASSERT_TRUE(standIn->accounts().signIn(second, "ana@example.org"));
        const auto again = Account::refreshAccount();
        ASSERT_TRUE(again && again->signedIn);
        EXPECT_FALSE(Account::tokenMissingNote());
        store->removeInstallToken();
    }
}

TEST_F(ForgottenInstall, ATokenThatReplacedTheRefusedOneStays) {
    store->saveInstallToken("the-newer-token");
    Http::Request request;
    request.url = standIn->origin() + "/v1/account";
    request.headers.push_back({"Authorization", "Bearer the-older-token"});
    Account::noteServiceRefusal(request, 401, errorBody("authentication_error", "unknown or missing install token"));
    EXPECT_EQ(store->loadInstallToken(), "the-newer-token");
    EXPECT_EQ(forgotten.load(), 0);
}

TEST_F(ForgottenInstall, TheModelHeaderSaysWhetherDraftsAreEchoed) {
    using Account::ModelState;
    const auto head = [](std::optional<std::string> value) {
        Http::Head h;
        h.status = 200;
        if (value) h.headers.push_back({"x-scrivlet-model", *value});
        return h;
    };
    EXPECT_EQ(Account::modelState(), ModelState::unknown);
    EXPECT_FALSE(Account::takeEchoNote());
    Account::noteServiceHead(head(std::nullopt));  // an operator's service says nothing
    EXPECT_EQ(Account::modelState(), ModelState::unknown);
    Account::noteServiceHead(head("model"));
    EXPECT_FALSE(Account::takeEchoNote());
    Account::noteServiceHead(head("echo"));
    EXPECT_EQ(Account::modelState(), ModelState::echo);
    EXPECT_TRUE(Account::takeEchoNote());
    EXPECT_FALSE(Account::takeEchoNote()) << "once a run";
    Account::noteServiceHead(head(std::nullopt));
    EXPECT_EQ(Account::modelState(), ModelState::echo);

    // Without a model set up, the panel points to the README this copy has; a model the config
    // file set up and the stand-in refused is named with the stand-in's reason, on both lines.
    EXPECT_EQ(Account::echoMenuLine(), Account::kEchoMenuLine);
    const auto readme = Account::readmePath();
    ASSERT_TRUE(readme) << "a build's checkout has its README";
    EXPECT_EQ(Account::echoPanelLine(), std::string(Account::kEchoPanelLine) + " " + *readme + " says how to add one.");
    const std::string why = "/home/ana/.config/Lumeno/service.conf line 2: the key file /home/ana/m.key is open to "
                            "group or others (mode 0644): chmod 600 it";
    int changes = 0;
    const auto observer = platform::NotificationCenter::standard().observe(
        Account::kModelStateChanged, platform::Delivery::postingThread, [&](const platform::Notification&) { ++changes; });
    Http::Head refused = head("echo");
    refused.headers.push_back({"x-scrivlet-echo-reason", why + "\x1b[2J"});
    Account::noteServiceHead(refused);
    EXPECT_EQ(changes, 1) << "the tray follows a new reason";
    EXPECT_EQ(Account::echoMenuLine(), std::string(Account::kRefusedMenuLine) + why + " [2J");
    EXPECT_EQ(Account::echoPanelLine(), std::string(Account::kRefusedPanelLine) + why + " [2J");
    Account::noteServiceHead(head("model"));
    EXPECT_EQ(Account::echoMenuLine(), Account::kEchoMenuLine) << "a model that runs leaves no reason behind";
}

}  // namespace
}  // namespace scrivlet
