#pragma once
// A test fixture that runs the service stand-in on a loopback port and points the program at it:
// SCRIVLET_PROXY_ORIGIN names the stand-in and SCRIVLET_PROXY_SECRET holds its secret, the account has an in-memory secret store, and the
// machine id comes from a file of the test's own. Used by the tests of the account and of the
// service client.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "StandIn.h"
#include "core/account/Account.h"
#include "core/account/DeviceID.h"
#include "core/account/ServiceOrigin.h"
#include "platform/SecretStore.h"
#include "support/TempDir.h"

namespace scrivlet::testing {

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        standIn = std::make_unique<proxy::StandIn>(standInOptions());
        standIn->start();
        pointAt(standIn->origin());
        store = std::make_shared<platform::MemorySecretStore>();
        Account::installStore(store);
        setMachineId("3f1c0e0d2b9a4f5e8d7c6b5a49382716");
    }

    void TearDown() override {
        Account::installStore(nullptr);
        standIn->stop();
        env.reset();
        secretEnv.reset();
        Account::resetOriginForTesting();
        DeviceID::resetForTesting(DeviceID::kMachineIdPath);
    }

    virtual proxy::Options standInOptions() { return {}; }
    // A stand-in that expands the checkout's own prompt blocks, so every mode's placeholders
    // expand, as a test of the whole road needs.
    static proxy::Options withCheckoutBlocks() {
        proxy::Options o;
        o.blocks = proxy::PromptBlocks::load(proxy::defaultPromptsFolder());
        return o;
    }

    // SCRIVLET_PROXY_ORIGIN for the rest of the test (nullptr unsets it), and the stand-in's
    // secret, as the program is started beside it.
    void pointAt(const std::optional<std::string>& origin) {
        env.reset();
        env.emplace("SCRIVLET_PROXY_ORIGIN", origin ? origin->c_str() : nullptr);
        useSecret(standIn ? std::optional<std::string>(standIn->secret()) : std::nullopt);
    }
    // SCRIVLET_PROXY_SECRET for the rest of the test (none unsets it).
    void useSecret(const std::optional<std::string>& secret) {
        secretEnv.reset();
        secretEnv.emplace(Account::kSecretVariable, secret ? secret->c_str() : nullptr);
        Account::resetOriginForTesting();
    }

    // The machine id the fingerprint is made from; none: this machine has no id.
    void setMachineId(const std::optional<std::string>& id) {
        const auto path = (dir / "machine-id").string();
        std::remove(path.c_str());
        if (id) std::ofstream(path) << *id << "\n";
        DeviceID::resetForTesting(path);
    }

    // Registers an install at the stand-in and stores its token, as a registered install has it.
    std::string registered() {
        const std::string token = standIn->registerInstall();
        store->saveInstallToken(token);
        return token;
    }

    // An origin on 127.0.0.1 where nothing listens.
    static std::string deadOrigin();

    TempDir dir;
    std::unique_ptr<proxy::StandIn> standIn;
    std::shared_ptr<platform::MemorySecretStore> store;
    std::optional<ScopedEnv> env;
    std::optional<ScopedEnv> secretEnv;
};

inline std::string ServiceFixture::deadOrigin() {
    // A port nothing listens on, refused at once: not one a stand-in gave back, which another test
    // running beside this one may be given next.
    return "http://127.0.0.1:1";
}

}  // namespace scrivlet::testing
