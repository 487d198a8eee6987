#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/account/Account.h"
#include "proxy/ServiceFixture.h"

namespace scrivlet::Account {
namespace {

using Kind = RegistrationError::Kind;
using proxy::InstallReply;

class Registration : public scrivlet::testing::ServiceFixture {
protected:
    // The error a registration raises (fails the test when it raises none).
    RegistrationError failure() {
        // Only RegistrationError is caught, so a transport error passes through and fails the test
        // by itself. The noResponse returned at the end matches none of the kinds expected below,
        // so those checks fail too.
        try {
            ensureRegistered();
        } catch (const RegistrationError& e) {
            return e;
        }
        ADD_FAILURE() << "registration did not fail";
        return RegistrationError::of(Kind::noResponse);
    }
};

TEST_F(Registration, RegistersOnceAndKeepsTheToken) {
    const std::string token = ensureRegistered();
    EXPECT_TRUE(standIn->knowsToken(token));
    EXPECT_EQ(store->loadInstallToken(), token);
    EXPECT_EQ(ensureRegistered(), token);
    EXPECT_EQ(standIn->countRequests("v1/install"), 1u);

    const auto sent = standIn->requests().front();
    EXPECT_EQ(sent.header("x-scrivlet-os"), "Linux");
    // 64 characters is the length of a SHA-256 digest in hex, the form a device fingerprint has.
    EXPECT_EQ(sent.header("x-lumeno-device").size(), 64u);
    EXPECT_FALSE(sent.has("authorization"));
    EXPECT_FALSE(sent.has("content-type"));
    EXPECT_TRUE(sent.body.empty());
}

TEST_F(Registration, AnEmptyStoredTokenIsNoToken) {
    store->saveInstallToken("");
    EXPECT_FALSE(ensureRegistered().empty());
    EXPECT_EQ(standIn->countRequests("v1/install"), 1u);
}

TEST_F(Registration, RefusalsCarryTheStatus) {
    standIn->scriptInstall({429, R"({"error":"slow down"})", nullptr});
    auto e = failure();
    EXPECT_EQ(e.kind(), Kind::refused);
    EXPECT_EQ(e.body(), R"({"error":"slow down"})");
    EXPECT_STREQ(e.what(), "Too many new installs from this network today. Try again tomorrow.");

    // 429 has a sentence of its own, while this status falls to the general one that names the
    // number.
    standIn->scriptInstall({503, "", nullptr});
    EXPECT_STREQ(failure().what(), "The rewrite service refused to register this computer (503).");
    EXPECT_FALSE(store->loadInstallToken());
}

TEST_F(Registration, AnswersWithoutAUsableTokenAreMalformed) {
    // The bodies fail for different reasons: an empty token, one that is no string, an array
    // instead of an object, text that is not JSON, no token at all, and tokens with a line break
    // or a space.
    for (std::string body : {R"({"token":""})", R"({"token":42})", R"(["token"])", "token", R"({})",
                             // A token has to fit in a header line as it is.
                             "{\"token\":\"abc\\r\\nX-Evil: 1\"}", R"({"token":"two words"})"}) {
        SCOPED_TRACE(body);
        standIn->scriptInstall({200, body, nullptr});
        const auto e = failure();
        EXPECT_EQ(e.kind(), Kind::malformed);
        EXPECT_STREQ(e.what(), "The rewrite service returned something unexpected.");
    }
    EXPECT_FALSE(store->loadInstallToken());
}

TEST_F(Registration, ATokenThatCannotBeStoredIsNotReturned) {
    installStore(nullptr);
    EXPECT_EQ(failure().kind(), Kind::couldNotStore);

    struct RefusingStore final : platform::SecretStore {
        // An empty read without an error means that no token is stored, so the registration goes
        // ahead and fails only at the save.
        platform::SecretRead readInstallToken() override { return {}; }
        bool saveInstallToken(const std::string&) override { return false; }
        bool removeInstallToken() override { return true; }
    };
    installStore(std::make_shared<RefusingStore>());
    const auto e = failure();
    EXPECT_EQ(e.kind(), Kind::couldNotStore);
    EXPECT_STREQ(e.what(), "Could not save to the keychain.");
}

TEST_F(Registration, AnUnreachableServiceRaisesTheTransportError) {
    pointAt(deadOrigin());
    EXPECT_THROW(ensureRegistered(), Http::TransportError);
}

TEST_F(Registration, ALockedStoreRegistersNothing) {
    // A locked store is not an empty one. It may hold a token, so no request may go out for
    // another.
    store->setUnavailable(true);
    EXPECT_EQ(failure().kind(), Kind::storeUnavailable);
    EXPECT_TRUE(standIn->requests().empty());
}

TEST_F(Registration, OverlappingCallsShareOneRegistration) {
    auto hold = std::make_shared<proxy::Gate>();
    standIn->scriptInstall({200, std::nullopt, hold});
    auto first = std::async(std::launch::async, [] { return ensureRegistered(); });
    ASSERT_TRUE(hold->waitArrived(std::chrono::seconds(10)));

    std::promise<void> joined;
    // The hook tells that the second call has joined the first. Opening the gate earlier could let
    // the second call simply find the stored token, and the test would pass without any overlap.
    testing::setRegistrationJoinHook([&] { joined.set_value(); });
    auto second = std::async(std::launch::async, [] { return ensureRegistered(); });
    ASSERT_EQ(joined.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Removed before the gate opens, since the hook refers to the local promise, which can be set
    // only once.
    testing::setRegistrationJoinHook(nullptr);
    hold->open();

    const std::string token = first.get();
    EXPECT_EQ(second.get(), token);
    EXPECT_EQ(store->loadInstallToken(), token);
    EXPECT_EQ(standIn->countRequests("v1/install"), 1u);
}

TEST_F(Registration, ATokenSavedMeanwhileIsNeverOverwritten) {
    auto hold = std::make_shared<proxy::Gate>();
    standIn->scriptInstall({200, std::nullopt, hold});
    auto call = std::async(std::launch::async, [] { return ensureRegistered(); });
    ASSERT_TRUE(hold->waitArrived(std::chrono::seconds(10)));
    // The save comes while the request is still out, after the store was found empty. The stored
    // token must win and the service's new one be dropped, so that both processes use the same
    // token.
    store->saveInstallToken("saved-by-another-process");
    hold->open();

    EXPECT_EQ(call.get(), "saved-by-another-process");
    EXPECT_EQ(store->loadInstallToken(), "saved-by-another-process");
}

}  // namespace
}  // namespace scrivlet::Account
