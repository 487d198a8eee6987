#include "platform/x11/SecretServiceStore.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/PlatformLog.h"
#include "platform/x11/DesktopSupport.h"

namespace scrivlet::x11 {

namespace {

const SecretSchema* tokenSchema() {
    // Matched by its attributes only, so an item written by another build of the program is found.
    static const SecretSchema schema = {
        "io.harborkit.scrivlet",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

constexpr const char* kService = "io.harborkit.scrivlet";
constexpr const char* kAccount = "install-token";

enum Operation { kRead, kSave, kRemove };

}  // namespace

struct SecretServiceStore::Outcome {
    enum class Kind { done, locked, noService, failed } kind = Kind::failed;
    std::string reason;      // noService, failed: why
    bool found = false;      // read: an item was there
    std::string token;       // read: its secret
    bool succeeded = false;  // save, remove
};

namespace {

using Outcome = SecretServiceStore::Outcome;

std::string takeMessage(GError* error) {
    std::string message = error && error->message ? error->message : "no answer";
    if (error) g_error_free(error);
    return message;
}

// One call to the service, on the calling thread (which the bound below runs off the caller's).
Outcome call(int operation, const std::string& token, GCancellable* cancellable) {
    Outcome out;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, &error);
    if (!service) {
        out.kind = Outcome::Kind::noService;
        out.reason = takeMessage(error);
        return out;
    }
    // A lookup in a locked collection answers "not found" without an error, so the lock state
    // is asked first.
    SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                   SECRET_COLLECTION_NONE, cancellable, &error);
    g_object_unref(service);
    if (!collection) {
        out.kind = Outcome::Kind::noService;
        out.reason = error ? takeMessage(error) : "the Secret Service has no default collection";
        return out;
    }
    bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    if (locked) {
        out.kind = Outcome::Kind::locked;
        return out;
    }
    switch (operation) {
        case kRead: {
            gchar* secret = secret_password_lookup_sync(tokenSchema(), cancellable, &error, "service", kService,
                                                        "account", kAccount, nullptr);
            if (error) {
                out.reason = takeMessage(error);
                return out;
            }
            if (secret) {
                out.found = true;
                out.token = secret;
                secret_password_free(secret);
            }
            break;
        }
        case kSave:
            // Replaces an item with the same attributes, in one call.
            out.succeeded = secret_password_store_sync(tokenSchema(), SECRET_COLLECTION_DEFAULT, "Lumeno install token",
                                                       token.c_str(), cancellable, &error, "service", kService,
                                                       "account", kAccount, nullptr);
            break;
        case kRemove:
            secret_password_clear_sync(tokenSchema(), cancellable, &error, "service", kService, "account", kAccount,
                                       nullptr);
            out.succeeded = !error;  // nothing to remove is success too
            break;
    }
    if (error) {
        out.reason = takeMessage(error);
        return out;
    }
    out.kind = Outcome::Kind::done;
    return out;
}

// Runs the call on a thread of its own and waits for it at most `seconds`. A call that runs out is
// cancelled and left to end by itself; its answer is dropped.
Outcome boundedCall(int operation, const std::string& token, double seconds) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Outcome> outcome;
        GCancellable* cancellable = g_cancellable_new();
        ~Shared() { g_object_unref(cancellable); }
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, operation, token] {
        Outcome out = call(operation, token, shared->cancellable);
        std::lock_guard lock(shared->mutex);
        shared->outcome = std::move(out);
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (shared->done.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return shared->outcome.has_value(); }))
        return *shared->outcome;
    g_cancellable_cancel(shared->cancellable);
    Outcome out;
    out.kind = Outcome::Kind::failed;
    out.reason = "the Secret Service did not answer in time";
    return out;
}

}  // namespace

SecretServiceStore::SecretServiceStore(double boundSeconds) : bound_(boundSeconds) {}

bool SecretServiceStore::useService(Outcome& outcome, int operation, const std::string& token) {
    if (inMemory_) return false;
    outcome = boundedCall(operation, token, bound_);
    if (outcome.kind != Outcome::Kind::noService) return true;
    inMemory_ = true;
    std::call_once(logged_, [&] {
        platform::logLine("secrets: no Secret Service to use (" + outcome.reason +
                          "); the install token is kept in memory for this run");
    });
    return false;
}

platform::SecretRead SecretServiceStore::readInstallToken() {
    Outcome out;
    if (!useService(out, kRead, {})) return memory_.readInstallToken();
    if (out.kind != Outcome::Kind::done) return {platform::SecretState::unavailable, {}};
    if (!out.found) return {platform::SecretState::none, {}};
    return {platform::SecretState::found, out.token};
}

bool SecretServiceStore::saveInstallToken(const std::string& token) {
    Outcome out;
    if (!useService(out, kSave, token)) return memory_.saveInstallToken(token);
    return out.kind == Outcome::Kind::done && out.succeeded;
}

bool SecretServiceStore::removeInstallToken() {
    Outcome out;
    if (!useService(out, kRemove, {})) return memory_.removeInstallToken();
    return out.kind == Outcome::Kind::done && out.succeeded;
}

std::shared_ptr<platform::SecretStore> makeSecretStore() {
    if (sessionBusAddress()) return std::make_shared<SecretServiceStore>();
    platform::logLine("secrets: no session bus; the install token is kept in memory for this run");
    return std::make_shared<platform::MemorySecretStore>();
}

}  // namespace scrivlet::x11
