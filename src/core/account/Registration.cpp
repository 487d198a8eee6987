// Registration of the install with the service, and its typed error.
#include <atomic>
#include <future>
#include <mutex>

#include "core/account/Account.h"
#include "core/account/AccountCalls.h"
#include "core/account/LoginGate.h"
#include "core/account/ServiceAnswers.h"
#include "core/foundation/Log.h"
#include "core/text/Unicode.h"

namespace scrivlet::Account {
namespace {

// A bearer token travels in a header: it must be visible ASCII and of a sane length, or it could
// not be sent back (or could smuggle headers of its own).
constexpr std::size_t kMaxTokenLength = 4096;

bool usableToken(const std::string& token) {
    if (token.empty() || token.size() > kMaxTokenLength) return false;
    for (char c : token) {
        if (c < 0x21 || c > 0x7E) return false;
    }
    return true;
}

struct Flight {
    std::mutex mutex;
    std::shared_future<std::string> inFlight;
    std::function<void()> joinHook;
};

Flight& flight() {
    static Flight f;
    return f;
}

std::atomic<bool> gLockedLogged{false};

// Reads the store: the usable token, none, or (throwing) an unavailable store.
std::optional<std::string> storedToken(platform::SecretStore& s) {
    const auto read = s.readInstallToken();
    if (read.state == platform::SecretState::unavailable) {
        if (!gLockedLogged.exchange(true)) {
            Log::line("✗ the secret store is locked or not answering: not registering this install again");
        }
        throw RegistrationError::of(RegistrationError::Kind::storeUnavailable);
    }
    if (read.state == platform::SecretState::found && !read.token.empty()) return read.token;
    return std::nullopt;
}

std::string registerInstall() {
    const auto s = store();
    if (s) {
        // Another caller may have finished a registration since this one looked.
        if (auto token = storedToken(*s)) return *token;
    }
    auto request = endpointRequest("v1/install", "POST", 15);
    if (!request) throw refusedOriginError();
    request->headers.push_back({"X-Scrivlet-OS", std::string(kOperatingSystem)});
    addDevice(*request);

    auto answer = Http::send(*request);
    if (auto* failure = std::get_if<Http::TransportError>(&answer)) throw *failure;
    const auto& response = std::get<Http::Response>(answer);
    if (response.status == 0) throw RegistrationError::of(RegistrationError::Kind::noResponse);
    if (response.status != 200) {
        throw RegistrationError::refused(response.status,
                                         text::isValidUtf8(response.body) ? response.body : std::string());
    }
    const auto top = topObject(response.body);
    const auto it = top.find("token");
    if (it == top.end() || !it->is_string() || !usableToken(it->get<std::string>())) {
        throw RegistrationError::of(RegistrationError::Kind::malformed);
    }
    const std::string token = it->get<std::string>();

    if (!s) throw RegistrationError::of(RegistrationError::Kind::couldNotStore);
    // A token saved meanwhile (by another process, say) is the one the service knows this
    // install by from now on; the new one is dropped rather than written over it.
    try {
        if (auto saved = storedToken(*s)) return *saved;
    } catch (const RegistrationError&) {
        throw RegistrationError::of(RegistrationError::Kind::couldNotStore);
    }
    if (!s->saveInstallToken(token)) throw RegistrationError::of(RegistrationError::Kind::couldNotStore);
    Log::line("✓ registered with the rewrite service");
    return token;
}

}  // namespace

RegistrationError::RegistrationError(Kind kind, int status, std::string body)
    : kind_(kind), status_(status), body_(std::move(body)) {
    description_ = errorDescription();
}

RegistrationError RegistrationError::refused(int status, std::string body) {
    return RegistrationError(Kind::refused, status, std::move(body));
}

RegistrationError RegistrationError::of(Kind kind) { return RegistrationError(kind, 0, {}); }

std::string RegistrationError::errorDescription() const {
    switch (kind_) {
        case Kind::refused:
            if (status_ == 429) return "Too many new installs from this network today. Try again tomorrow.";
            return "The rewrite service refused to register this computer (" + std::to_string(status_) + ").";
        case Kind::noResponse: return "Could not reach the rewrite service.";
        case Kind::malformed: return "The rewrite service returned something unexpected.";
        case Kind::couldNotStore: return "Could not save to the keychain.";
        case Kind::storeUnavailable: return "Could not read the keychain.";
    }
    return {};
}

std::string ensureRegistered() {
    if (const auto s = store()) {
        if (auto token = storedToken(*s)) return *token;
        // No token where this computer was signed in: the keyring lost it, and the new install
        // registered below is signed in nowhere.
        if (LoginGate::isSignedIn()) noteTokenMissing();
    }
    auto& f = flight();
    std::promise<std::string> promise;
    std::shared_future<std::string> result;
    std::function<void()> joinHook;
    bool leader = false;
    {
        std::lock_guard lock(f.mutex);
        if (f.inFlight.valid()) {
            result = f.inFlight;
            joinHook = f.joinHook;
        } else {
            result = promise.get_future().share();
            f.inFlight = result;
            leader = true;
        }
    }
    if (!leader) {
        if (joinHook) joinHook();
        return result.get();
    }
    try {
        promise.set_value(registerInstall());
    } catch (...) {
        promise.set_exception(std::current_exception());
    }
    {
        std::lock_guard lock(f.mutex);
        f.inFlight = {};
    }
    return result.get();
}

namespace testing {
void setRegistrationJoinHook(std::function<void()> hook) {
    auto& f = flight();
    std::lock_guard lock(f.mutex);
    f.joinHook = std::move(hook);
}
}  // namespace testing

}  // namespace scrivlet::Account
