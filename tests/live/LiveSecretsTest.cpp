// The install token in the desktop's Secret Service, each suite inside a live desktop of its own
// kind: an unlocked keyring, a locked one, a keyring daemon without a keyring, a bus without a
// Secret Service, and no bus at all.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServiceFixture.h"
#include "core/account/Account.h"
#include "platform/PlatformLog.h"
#include "backends/x11/DesktopSupport.h"
#include "backends/x11/SecretServiceStore.h"

namespace scrivlet::live {
namespace {

using platform::SecretState;

class LiveSecrets : public scrivlet::testing::ServiceFixture {
protected:
    void SetUp() override {
        x11::guardSessionBus();
        ServiceFixture::SetUp();
        platform::setLogSink([this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        });
    }
    void TearDown() override {
        platform::setLogSink({});
        ServiceFixture::TearDown();
    }
    std::size_t linesContaining(std::string_view text) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }
    // Where no Secret Service can be used the token lives in memory for the run, with one line.
    void expectTokenKeptInMemory(platform::SecretStore& secrets) {
        EXPECT_EQ(secrets.readInstallToken().state, SecretState::none);
        EXPECT_TRUE(secrets.saveInstallToken("kept"));
        EXPECT_EQ(secrets.loadInstallToken(), "kept");
        auto shared = std::shared_ptr<platform::SecretStore>(&secrets, [](platform::SecretStore*) {});
        Account::installStore(shared);
        ASSERT_TRUE(secrets.removeInstallToken());
        const std::string token = Account::ensureRegistered();
        EXPECT_TRUE(standIn->knowsToken(token));
        EXPECT_EQ(secrets.loadInstallToken(), token);
        EXPECT_EQ(linesContaining("kept in memory for this run"), 1u);
        // The windows can tell the person their sign-in ends with this run.
        EXPECT_TRUE(secrets.forgetsAtExit());
        EXPECT_TRUE(Account::signInForgottenAtExit());
    }

    std::mutex mutex;
    std::vector<std::string> lines;
};

// Items with the token's attributes, whatever wrote them.
std::size_t tokenItems() {
    static const SecretSchema schema = {
        "io.harborkit.scrivlet",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    GError* error = nullptr;
    GList* items = secret_password_search_sync(&schema, SECRET_SEARCH_ALL, nullptr, &error, "service",
                                               "io.harborkit.scrivlet", "account", "install-token", nullptr);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return 0;
    }
    std::size_t count = g_list_length(items);
    g_list_free_full(items, g_object_unref);
    return count;
}

// live_desktop --keyring=unlocked
using LiveSecretsUnlocked = LiveSecrets;

TEST_F(LiveSecretsUnlocked, StoresLooksUpReplacesAndClears) {
    x11::SecretServiceStore secrets;
    EXPECT_EQ(secrets.readInstallToken().state, SecretState::none);
    EXPECT_TRUE(secrets.saveInstallToken("first-token"));
    EXPECT_EQ(secrets.loadInstallToken(), "first-token");
    EXPECT_TRUE(secrets.saveInstallToken("second-tökén"));
    auto read = secrets.readInstallToken();
    EXPECT_EQ(read.state, SecretState::found);
    EXPECT_EQ(read.token, "second-tökén");
    EXPECT_EQ(tokenItems(), 1u);
    EXPECT_TRUE(secrets.removeInstallToken());
    EXPECT_EQ(secrets.readInstallToken().state, SecretState::none);
    EXPECT_EQ(tokenItems(), 0u);
    EXPECT_TRUE(secrets.removeInstallToken());  // nothing left to remove is no failure
    EXPECT_EQ(linesContaining("kept in memory"), 0u);
}

TEST_F(LiveSecretsUnlocked, RegistrationPutsTheTokenInTheKeyring) {
    Account::installStore(x11::makeSecretStore());
    const std::string token = Account::ensureRegistered();
    EXPECT_TRUE(standIn->knowsToken(token));
    EXPECT_EQ(x11::SecretServiceStore().loadInstallToken(), token);  // a later run finds it
    EXPECT_EQ(Account::ensureRegistered(), token);
    EXPECT_EQ(standIn->countRequests("v1/install"), 1u);
    EXPECT_FALSE(Account::signInForgottenAtExit());
    EXPECT_TRUE(x11::SecretServiceStore().removeInstallToken());
}

// Reads from several threads at once share the kept item, while saves on one of them replace it:
// every read answers a token that was saved, none "unavailable" or nothing.
TEST_F(LiveSecretsUnlocked, ReadsFromManyThreadsAtOnceEachAnswerTheToken) {
    x11::SecretServiceStore secrets;
    ASSERT_TRUE(secrets.saveInstallToken("token-0"));
    std::mutex seenMutex;
    std::vector<std::string> seen;
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                const auto read = secrets.readInstallToken();
                std::lock_guard lock(seenMutex);
                seen.push_back(read.state == SecretState::found ? read.token : "(not found)");
            }
        });
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(secrets.saveInstallToken("token-" + std::to_string(i)));
    for (auto& r : readers) r.join();
    ASSERT_EQ(seen.size(), 100u);
    for (const auto& token : seen) EXPECT_TRUE(token.starts_with("token-")) << token;
    EXPECT_EQ(secrets.loadInstallToken(), "token-5");
    EXPECT_TRUE(secrets.removeInstallToken());
}

// A store keeps the item it found and asks it alone for its secret: each read still answers what
// another writer did meanwhile (replaced the secret, removed the item, made a new one), and a
// collection locked since answers "unavailable". It locks the keyring for good, so it comes last
// in its suite.
TEST_F(LiveSecretsUnlocked, AKeptItemStillAnswersWhatOthersChanged) {
    x11::SecretServiceStore secrets, other;
    EXPECT_TRUE(other.saveInstallToken("first"));
    EXPECT_EQ(secrets.loadInstallToken(), "first");
    EXPECT_TRUE(other.saveInstallToken("second"));
    EXPECT_EQ(secrets.loadInstallToken(), "second");
    EXPECT_TRUE(other.removeInstallToken());
    EXPECT_EQ(secrets.readInstallToken().state, SecretState::none);
    EXPECT_TRUE(other.saveInstallToken("third"));
    EXPECT_EQ(secrets.loadInstallToken(), "third");
    EXPECT_EQ(secrets.loadInstallToken(), "third");

    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_TRUE(service) << (error ? error->message : "");
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_TRUE(collection) << (error ? error->message : "");
    GList* objects = g_list_append(nullptr, collection);
    EXPECT_EQ(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1) << (error ? error->message : "");
    g_list_free(objects);
    g_object_unref(collection);
    g_object_unref(service);
    EXPECT_EQ(secrets.readInstallToken().state, SecretState::unavailable);
    EXPECT_EQ(linesContaining("kept in memory"), 0u);
}

// live_desktop --keyring=locked
using LiveSecretsLocked = LiveSecrets;

TEST_F(LiveSecretsLocked, ALockedKeyringIsUnavailableAndNothingRegisters) {
    auto secrets = std::make_shared<x11::SecretServiceStore>();
    EXPECT_EQ(secrets->readInstallToken().state, SecretState::unavailable);
    EXPECT_FALSE(secrets->saveInstallToken("token"));
    Account::installStore(secrets);
    EXPECT_THROW(Account::ensureRegistered(), Account::RegistrationError);
    EXPECT_EQ(standIn->countRequests("v1/install"), 0u);
    EXPECT_EQ(linesContaining("kept in memory"), 0u);
    EXPECT_FALSE(secrets->forgetsAtExit());  // locked is not missing: the next start may find it
}

// live_desktop --keyring=empty
using LiveSecretsNoCollection = LiveSecrets;

TEST_F(LiveSecretsNoCollection, TheTokenIsKeptInMemory) {
    x11::SecretServiceStore secrets;
    expectTokenKeptInMemory(secrets);
}

// live_desktop --bare-bus
using LiveSecretsNoService = LiveSecrets;

TEST_F(LiveSecretsNoService, TheTokenIsKeptInMemory) {
    x11::SecretServiceStore secrets;
    expectTokenKeptInMemory(secrets);
}

// live_desktop --no-bus: libsecret is never asked (it would wait on a bus that is not there).
using LiveSecretsNoBus = LiveSecrets;

TEST_F(LiveSecretsNoBus, TheTokenIsKeptInMemory) {
    ASSERT_FALSE(x11::sessionBusAddress());
    auto secrets = x11::makeSecretStore();
    EXPECT_EQ(linesContaining("no session bus"), 1u);
    lines.clear();
    EXPECT_EQ(secrets->readInstallToken().state, SecretState::none);
    Account::installStore(secrets);
    const std::string token = Account::ensureRegistered();
    EXPECT_TRUE(standIn->knowsToken(token));
    EXPECT_EQ(secrets->loadInstallToken(), token);
    EXPECT_TRUE(Account::signInForgottenAtExit());
}

}  // namespace
}  // namespace scrivlet::live
