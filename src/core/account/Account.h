#pragma once
// The service account of this install: the secret store that holds its install token, the
// conventions every call to the service follows, and registration of the install.
//
// Every call reads the token through `store()` at the moment of the call and keeps it nowhere
// else, so a token saved by a registration is used by the very next call.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/account/Http.h"
#include "core/account/ServiceOrigin.h"
#include "platform/SecretStore.h"

namespace scrivlet::Account {

// The install's secret store: none until the application installs one at launch; tests install
// in-memory stores. Thread-safe.
std::shared_ptr<platform::SecretStore> store();
void installStore(std::shared_ptr<platform::SecretStore> store);

// The usable install token right now: none when no store is installed, nothing (or an empty
// text) is stored, or the store is unavailable.
std::optional<std::string> installToken();

// The sign-in lasts only as long as this run: the store keeps the token in memory alone.
bool signInForgottenAtExit();

// --- Request conventions shared by every endpoint -------------------------------------------

// The request for an endpoint path ("v1/…") under the origin, with its method and idle
// time-out; none when the origin was refused (then nothing may be sent).
std::optional<Http::Request> endpointRequest(std::string_view path, std::string_view method, double timeout);
void addBearer(Http::Request& request, std::string_view token);  // "Authorization: Bearer …"
void addDevice(Http::Request& request);  // "X-Lumeno-Device" when this machine has a fingerprint
// What a call reports when the origin was refused and nothing was sent.
Http::TransportError refusedOriginError();

// --- Registration ---------------------------------------------------------------------------

inline constexpr std::string_view kOperatingSystem = "Linux";  // sent as "X-Scrivlet-OS"

class RegistrationError : public std::exception {
public:
    enum class Kind {
        refused,           // the service answered with another status than 200
        noResponse,        // the transfer ended without an HTTP answer
        malformed,         // 200 without a usable "token"
        couldNotStore,     // no store, or the store did not take the token
        storeUnavailable,  // the store is locked or does not answer: its token cannot be known
    };

    static RegistrationError refused(int status, std::string body);
    static RegistrationError of(Kind kind);

    Kind kind() const { return kind_; }
    int status() const { return status_; }
    const std::string& body() const { return body_; }  // for callers; never shown
    std::string errorDescription() const;
    const char* what() const noexcept override { return description_.c_str(); }

private:
    RegistrationError(Kind kind, int status, std::string body);
    Kind kind_;
    int status_ = 0;
    std::string body_;
    std::string description_;
};

// The usable install token, registering the install with the service first when none is stored.
// Throws RegistrationError, or Http::TransportError when the service could not be reached.
//
// Overlapping calls share one registration: a caller that comes while one is in flight waits for
// it and gets its outcome. A token that appears in the store while a registration is on its way
// wins over the new one and is never overwritten. A store that is unavailable is not an empty
// one: nothing is registered then (logged once), since the token it may hold would be replaced.
std::string ensureRegistered();

namespace testing {
// Called on the caller's thread when a call joins a registration already in flight.
void setRegistrationJoinHook(std::function<void()> hook);
}  // namespace testing

}  // namespace scrivlet::Account
