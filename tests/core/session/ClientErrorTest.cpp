#include "core/session/ClientError.h"

#include "core/account/Account.h"
#include "core/account/ServiceOrigin.h"
#include "core/session/Rewriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace scrivlet {
namespace {

TEST(ClientError, ShowsItsMessages) {
    const std::string body300 = std::string(150, 'x') + std::string(150, 'y');
    // 250 "é" characters of two bytes each: the cut counts characters, not bytes.
    std::string accented;
    for (int i = 0; i < 250; ++i) accented += "\u00E9";
    struct Case {
        ClientError error;
        std::string message;
    };
    const Case cases[] = {
        {ClientError::refused("violence", "It asks for a threat."), "It asks for a threat."},
        {ClientError::refused("violence", std::nullopt), "The model declined to rewrite this text."},
        {ClientError::rateLimited(std::nullopt), "Rate limited."},
        {ClientError::rateLimited(2.7), "Rate limited. Try again in 2s."},
        {ClientError::rateLimited(0.4), "Rate limited. Try again in 0s."},
        {ClientError::rateLimited(std::numeric_limits<double>::infinity()), "Rate limited."},
        {ClientError::rateLimited(std::nan("")), "Rate limited."},
        {ClientError::rateLimited(1e300), "Rate limited."},
        {ClientError::httpError(500, body300), "API error 500: " + body300.substr(0, 200)},
        {ClientError::httpError(502, accented), "API error 502: " + accented.substr(0, 400)},
        {ClientError::httpError(200, "stream error"), "The model stopped: stream error"},
        {ClientError::transport(Http::TransportError(7, "refused")),
         "Connection problem: couldn\u2019t reach Lumeno. Your text is unchanged."},
        {ClientError::notRegistered(), "Not set up yet. Check your connection and try again."},
        {ClientError::serviceCapped(), "Lumeno is over its monthly budget. Try again next month."},
        {ClientError::emptyResponse(), "The model returned nothing."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.message);
        EXPECT_EQ(std::string(c.error.what()), c.message);
    }
}

TEST(ClientError, OnceTheServiceStoppedForGoodSaysWhatStartsItAgain) {
    Account::companionStopped("it stopped twice while Lumeno ran");
    const ClientError error = ClientError::transport(Account::refusedOriginError());
    EXPECT_EQ(std::string(error.what()),
              "The rewrite service stopped. Quit Lumeno and start it again to restart it. Your text is unchanged.");
    EXPECT_FALSE(Rewriter::isRetryable(error));
    Account::resetOriginForTesting();
}

}  // namespace
}  // namespace scrivlet
