#include "platform/SecretStore.h"

namespace scrivlet::platform {

SecretRead MemorySecretStore::readInstallToken() {
    std::lock_guard lock(mutex_);
    if (unavailable_) return {SecretState::unavailable, {}};
    if (!token_) return {SecretState::none, {}};
    return {SecretState::found, *token_};
}

bool MemorySecretStore::saveInstallToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    if (unavailable_) return false;
    token_ = token;
    return true;
}

bool MemorySecretStore::removeInstallToken() {
    std::lock_guard lock(mutex_);
    if (unavailable_) return false;
    token_.reset();
    return true;
}

void MemorySecretStore::setUnavailable(bool unavailable) {
    std::lock_guard lock(mutex_);
    unavailable_ = unavailable;
}

}  // namespace scrivlet::platform
