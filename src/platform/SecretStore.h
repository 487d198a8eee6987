#pragma once
// Where the install's bearer token lives. A store answers one of three states: the token, none
// stored, or unavailable (the store exists but is locked or does not answer). A locked keyring
// is not an empty one: callers that would register a new install on "none" must not do so on
// "unavailable".
#include <mutex>
#include <optional>
#include <string>

namespace scrivlet::platform {

enum class SecretState { found, none, unavailable };

struct SecretRead {
    SecretState state = SecretState::none;
    std::string token;  // set when found
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual SecretRead readInstallToken() = 0;
    virtual bool saveInstallToken(const std::string& token) = 0;  // true when stored
    virtual bool removeInstallToken() = 0;                        // true when gone afterwards
    // Whether the token lives only in this process's memory, as the desktop has no keyring to
    // keep it in safely: the next start finds none and the user signs in again.
    virtual bool forgetsAtExit() const { return false; }

    // The token, or none when nothing is stored or the store is unavailable.
    std::optional<std::string> loadInstallToken() {
        auto r = readInstallToken();
        if (r.state == SecretState::found) return r.token;
        return std::nullopt;
    }
};

// Keeps the token in memory for the life of the object (tests, and the desktop when no secret
// service runs: then `forgetsAtExit` says so).
class MemorySecretStore final : public SecretStore {
public:
    explicit MemorySecretStore(bool forgetsAtExit = false) : forgetsAtExit_(forgetsAtExit) {}
    SecretRead readInstallToken() override;
    bool saveInstallToken(const std::string& token) override;
    bool removeInstallToken() override;
    void setUnavailable(bool unavailable);  // tests: act as a locked store
    bool forgetsAtExit() const override { return forgetsAtExit_; }

private:
    const bool forgetsAtExit_;
    std::mutex mutex_;
    std::optional<std::string> token_;
    bool unavailable_ = false;
};

}  // namespace scrivlet::platform
