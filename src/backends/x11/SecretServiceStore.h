#pragma once
// The install token in the desktop's Secret Service (a keyring), through libsecret.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/SecretStore.h"

namespace scrivlet::x11 {

// A generic password item with the attributes service "io.harborkit.scrivlet" and account
// "install-token", its secret the token as UTF-8. Every call is bounded; one that runs out answers
// "unavailable", as does a default collection that is locked (a lookup there would answer "not
// found" and make the program register a second install). Where no Secret Service can be used
// (no provider on the bus, no default collection), the token is kept in memory for this run
// instead, and the log says so once.
class SecretServiceStore final : public platform::SecretStore {
public:
    explicit SecretServiceStore(double boundSeconds = 2.0);

    platform::SecretRead readInstallToken() override;
    bool saveInstallToken(const std::string& token) override;
    bool removeInstallToken() override;
    // Known once a call found no Secret Service to use.
    bool forgetsAtExit() const override { return inMemory_; }

    struct Outcome;
    struct Connection;

private:
    // Runs one operation against the service; answers false when the token lives in memory.
    bool useService(Outcome& outcome, int operation, const std::string& token);

    double bound_;
    // Shared with a call still running past its bound, which may outlive the store.
    std::shared_ptr<Connection> connection_;
    std::atomic<bool> inMemory_{false};
    std::once_flag logged_;
    platform::MemorySecretStore memory_;
};

// The store the program installs: the Secret Service where a session bus exists, otherwise the
// token in memory for this run (libsecret would wait on a bus that is not there).
std::shared_ptr<platform::SecretStore> makeSecretStore();

}  // namespace scrivlet::x11
