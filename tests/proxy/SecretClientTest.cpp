// The program's own clients and the stand-in's secret: every call to the stand-in carries it, no
// call to anywhere else does, and a stand-in that refuses the secret leaves the program's install
// token where it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <future>

#include "OneRewrite.h"
#include "ServiceFixture.h"
#include "core/account/AccountCalls.h"
#include "core/account/Http.h"
#include "core/account/SignIn.h"
#include "core/session/ClaudeClient.h"
#include "core/session/Rewriter.h"

namespace scrivlet {
namespace {

using namespace std::chrono_literals;
using testing::rewriteOnce;

class StandInSecret : public testing::ServiceFixture {};

TEST_F(StandInSecret, TheProgramsCallsCarryItAndAreServed) {
    EXPECT_FALSE(Account::ensureRegistered().empty());
    const auto answer = rewriteOnce();
    ASSERT_TRUE(std::holds_alternative<std::string>(answer)) << std::get<ClientError>(answer).errorDescription();
    EXPECT_EQ(std::get<std::string>(answer), "see you");
    const auto started = Account::startBrowserSignIn();
    ASSERT_TRUE(std::holds_alternative<Account::BrowserStarted>(started));
    Account::stopBrowserSignIn();
    const auto requests = standIn->requests();
    ASSERT_GE(requests.size(), 3u);
    for (const auto& r : requests) EXPECT_EQ(r.header("x-scrivlet-proxy-secret"), standIn->secret()) << r.path;
}

TEST_F(StandInSecret, AWrongSecretIsTheStandInsRefusalAndTheTokenStays) {
    const std::string token = registered();
    for (const std::optional<std::string>& secret : {std::optional<std::string>("not-the-secret"), std::optional<std::string>()}) {
        useSecret(secret);
        const auto answer = rewriteOnce();
        ASSERT_TRUE(std::holds_alternative<ClientError>(answer));
        const ClientError& error = std::get<ClientError>(answer);
        EXPECT_EQ(error.status(), 401);
        // The stand-in's words, not the JSON they came in.
        EXPECT_EQ(error.errorDescription(), "API error 401: the request did not carry this stand-in's secret");
        EXPECT_FALSE(Rewriter::isRetryable(error));
        EXPECT_FALSE(Account::post("v1/feedback", {{"text", "hi"}}).ok);
        EXPECT_TRUE(std::holds_alternative<Account::BrowserFailed>(Account::startBrowserSignIn()));
        EXPECT_EQ(Account::ensureRegistered(), token);
        EXPECT_EQ(store->loadInstallToken(), token);
    }
    EXPECT_TRUE(standIn->requests().empty());  // nothing reached a handler
    EXPECT_TRUE(standIn->knowsToken(token));
    EXPECT_EQ(standIn->installs().size(), 1u);
}

TEST_F(StandInSecret, GoesOnlyToTheOriginTheEnvironmentNamed) {
    const std::string origin = standIn->origin();
    const std::string port = std::to_string(standIn->port());
    struct Case {
        std::string url;
        bool carries;
    };
    const Case cases[] = {
        {origin + "/v1/rewrite", true},
        {"HTTP://127.0.0.1:" + port + "/x", true},
        {"http://127.0.0.1:" + std::to_string(standIn->port() == 1 ? 2 : 1) + "/v1/rewrite", false},
        {"http://localhost:" + port + "/v1/rewrite", false},  // another origin, though the same server
        {"https://127.0.0.1:" + port + "/v1/rewrite", false},
        {"https://example.org/v1/rewrite", false},
        {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Account::secretFor(c.url).has_value(), c.carries) << c.url;

    // Another server on this machine: the program's client sends it no secret.
    proxy::StandIn other;
    other.start();
    Http::Request request;
    request.url = other.origin() + "/v1/announcement";
    Http::send(request);
    ASSERT_EQ(other.requests().size(), 0u);  // refused, for want of its own secret
    std::string seen;
    httplib::Server spy;
    spy.Get("/", [&](const httplib::Request& req, httplib::Response&) {
        seen = req.get_header_value(proxy::kSecretHeader) + "|" + std::to_string(req.headers.size());
    });
    const int spyPort = spy.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { spy.listen_after_bind(); });
    while (!spy.is_running()) std::this_thread::sleep_for(1ms);
    request.url = "http://127.0.0.1:" + std::to_string(spyPort) + "/";
    Http::send(request);
    spy.stop();
    serving.join();
    EXPECT_TRUE(seen.starts_with("|")) << seen;

    // The built-in origin never gets it.
    pointAt(std::nullopt);
    EXPECT_FALSE(Account::secretFor(std::string(Account::builtInOrigin()) + "/v1/rewrite"));
}

TEST_F(StandInSecret, IsTakenOutOfTheEnvironmentBeforeAnythingIsStarted) {
    registered();
    Account::takeSecretFromEnvironment();
    EXPECT_EQ(std::getenv(Account::kSecretVariable), nullptr);
    EXPECT_EQ(Account::secretFor(standIn->origin() + "/v1/rewrite"), standIn->secret());
    EXPECT_EQ(rewriteOnce().index(), 0u);
}

}  // namespace
}  // namespace scrivlet
