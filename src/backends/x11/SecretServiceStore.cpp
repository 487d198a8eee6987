#include "backends/x11/SecretServiceStore.h"

// For the decoding of a secret read straight over the service's connection.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <shared_mutex>
#include <thread>

#include "platform/PlatformLog.h"
#include "backends/x11/DesktopSupport.h"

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

// What one lookup leaves for the next: the service with its session open, the default collection
// and the token's item. A read then asks the item for its secret alone, one round trip, and goes
// the whole way (lock state, search) only when that fails: the item was removed or replaced, the
// collection locked, or the service restarted. Reads of the known item share the connection, so
// two threads reading at once each make their round trip side by side; a lookup, a save or a
// removal has it alone, and one left running past its bound holds it until it ends.
struct SecretServiceStore::Connection {
    std::shared_timed_mutex mutex;
    SecretService* service = nullptr;
    SecretCollection* collection = nullptr;
    SecretItem* item = nullptr;

    ~Connection() { forget(); }
    void forget() {
        g_clear_object(&item);
        g_clear_object(&collection);
        g_clear_object(&service);
    }
};

namespace {

using Outcome = SecretServiceStore::Outcome;
using Connection = SecretServiceStore::Connection;

std::string takeMessage(GError* error) {
    std::string message = error && error->message ? error->message : "no answer";
    if (error) g_error_free(error);
    return message;
}

Outcome failed(std::string reason) {
    Outcome out;
    out.reason = std::move(reason);
    return out;
}

GHashTable* tokenAttributes() {
    return secret_attributes_build(tokenSchema(), "service", kService, "account", kAccount, nullptr);
}

// The secret of the item found last time, asked of that item alone; none when it cannot be had
// that way (the item is forgotten then).
std::optional<std::string> knownItemSecret(Connection& c, GCancellable* cancellable) {
    if (!c.item) return std::nullopt;
    GError* error = nullptr;
    std::optional<std::string> token;
    if (secret_item_load_secret_sync(c.item, cancellable, &error)) {
        if (SecretValue* value = secret_item_get_secret(c.item)) {
            if (const gchar* text = secret_value_get_text(value)) token = text;
            secret_value_unref(value);
        }
    }
    if (error) g_error_free(error);
    if (!token) g_clear_object(&c.item);
    return token;
}

// The secret of the item found before, asked of it straight over the service's connection on the
// calling thread, bounded by the call's own time-out: one round trip, no thread to start and no
// loop to run. None when nothing was found before, when a lookup, save or removal holds the
// connection past a quarter of the bound (one left running past its bound), or when the item does
// not answer as it did (removed, locked, the service gone); the bounded lookup follows then and
// forgets or finds the item again. Another read running meanwhile is no reason to take that long
// way: the two share the connection.
std::optional<std::string> quickSecret(Connection& c, double seconds) {
    std::shared_lock lock(c.mutex, std::chrono::duration<double>(seconds / 4));
    if (!lock || !c.service || !c.item) return std::nullopt;
    const gchar* session = secret_service_get_session_dbus_path(c.service);
    if (!session) return std::nullopt;
    GDBusProxy* service = G_DBUS_PROXY(c.service);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        g_dbus_proxy_get_connection(service), g_dbus_proxy_get_name(service),
        g_dbus_proxy_get_object_path(G_DBUS_PROXY(c.item)), "org.freedesktop.Secret.Item", "GetSecret",
        g_variant_new("(o)", session), G_VARIANT_TYPE("((oayays))"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        std::max(1, int(seconds * 1000)), nullptr, &error);
    if (!reply) {
        if (error) g_error_free(error);
        return std::nullopt;
    }
    GVariant* encoded = g_variant_get_child_value(reply, 0);
    SecretValue* value = secret_service_decode_dbus_secret(c.service, encoded);
    g_variant_unref(encoded);
    g_variant_unref(reply);
    std::optional<std::string> token;
    if (value) {
        if (const gchar* text = secret_value_get_text(value)) token = text;
        secret_value_unref(value);
    }
    return token;
}

// The service and its default collection, opened once and kept, with the collection's lock state
// asked afresh. A lookup in a locked collection answers "not found" without an error, so the lock
// state comes first.
Outcome openUnlocked(Connection& c, GCancellable* cancellable) {
    Outcome out;
    GError* error = nullptr;
    if (!c.service) {
        c.service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable,
                                             &error);
        if (!c.service) {
            out.kind = Outcome::Kind::noService;
            out.reason = takeMessage(error);
            return out;
        }
    }
    if (!c.collection) {
        c.collection = secret_collection_for_alias_sync(c.service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                        cancellable, &error);
        if (!c.collection) {
            out.kind = Outcome::Kind::noService;
            out.reason = error ? takeMessage(error) : "the Secret Service has no default collection";
            return out;
        }
    }
    // The proxy's own copy of the property follows the service only while a main loop runs
    // where it was made; this thread runs none, so the state is read from the service.
    GVariant* reply = g_dbus_proxy_call_sync(G_DBUS_PROXY(c.collection), "org.freedesktop.DBus.Properties.Get",
                                             g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                                             G_DBUS_CALL_FLAGS_NONE, -1, cancellable, &error);
    if (!reply) return failed(takeMessage(error));
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    const bool locked = boxed && g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(boxed);
    if (boxed) g_variant_unref(boxed);
    g_variant_unref(reply);
    out.kind = locked ? Outcome::Kind::locked : Outcome::Kind::done;
    return out;
}

// The whole lookup: lock state, then a search that loads the secret; the item is kept.
Outcome search(Connection& c, GCancellable* cancellable) {
    Outcome out = openUnlocked(c, cancellable);
    if (out.kind != Outcome::Kind::done) return out;
    GError* error = nullptr;
    GHashTable* attributes = tokenAttributes();
    GList* items = secret_service_search_sync(c.service, tokenSchema(), attributes, SECRET_SEARCH_LOAD_SECRETS,
                                              cancellable, &error);
    g_hash_table_unref(attributes);
    if (error) return failed(takeMessage(error));
    for (GList* at = items; at && !out.found; at = at->next) {
        auto* item = static_cast<SecretItem*>(at->data);
        if (secret_item_get_locked(item)) continue;
        SecretValue* value = secret_item_get_secret(item);
        if (!value) continue;
        if (const gchar* text = secret_value_get_text(value)) {
            out.found = true;
            out.token = text;
            g_set_object(&c.item, item);
        }
        secret_value_unref(value);
    }
    g_list_free_full(items, g_object_unref);
    return out;
}

Outcome read(Connection& c, GCancellable* cancellable) {
    if (auto token = knownItemSecret(c, cancellable)) {
        Outcome out;
        out.kind = Outcome::Kind::done;
        out.found = true;
        out.token = std::move(*token);
        return out;
    }
    const bool kept = c.service != nullptr;
    Outcome out = search(c, cancellable);
    // What was kept may belong to a service that has since restarted: once more from the start.
    if (out.kind == Outcome::Kind::failed && kept && !g_cancellable_is_cancelled(cancellable)) {
        c.forget();
        out = search(c, cancellable);
    }
    return out;
}

// One call to the service, on the calling thread (which the bound below runs off the caller's).
Outcome call(Connection& c, int operation, const std::string& token, GCancellable* cancellable) {
    std::lock_guard lock(c.mutex);
    if (g_cancellable_is_cancelled(cancellable)) return failed("the Secret Service did not answer in time");
    if (operation == kRead) return read(c, cancellable);
    // A save or a removal changes the item; the next read looks it up again.
    g_clear_object(&c.item);
    Outcome out = openUnlocked(c, cancellable);
    if (out.kind == Outcome::Kind::failed && !g_cancellable_is_cancelled(cancellable)) {
        c.forget();
        out = openUnlocked(c, cancellable);
    }
    if (out.kind != Outcome::Kind::done) return out;
    GError* error = nullptr;
    GHashTable* attributes = tokenAttributes();
    if (operation == kSave) {
        // Replaces an item with the same attributes, in one call.
        SecretValue* value = secret_value_new(token.c_str(), -1, "text/plain");
        out.succeeded = secret_service_store_sync(c.service, tokenSchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                  "Lumeno install token", value, cancellable, &error);
        secret_value_unref(value);
    } else {
        secret_service_clear_sync(c.service, tokenSchema(), attributes, cancellable, &error);
        out.succeeded = !error;  // nothing to remove is success too
    }
    g_hash_table_unref(attributes);
    if (error) return failed(takeMessage(error));
    return out;
}

// Runs the call on a thread of its own and waits for it at most `seconds`. A call that runs out is
// cancelled and left to end by itself; its answer is dropped.
Outcome boundedCall(const std::shared_ptr<Connection>& connection, int operation, const std::string& token,
                    double seconds) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Outcome> outcome;
        GCancellable* cancellable = g_cancellable_new();
        ~Shared() { g_object_unref(cancellable); }
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, connection, operation, token] {
        Outcome out = call(*connection, operation, token, shared->cancellable);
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

SecretServiceStore::SecretServiceStore(double boundSeconds)
    : bound_(boundSeconds), connection_(std::make_shared<Connection>()) {}

bool SecretServiceStore::useService(Outcome& outcome, int operation, const std::string& token) {
    if (inMemory_) return false;
    outcome = boundedCall(connection_, operation, token, bound_);
    if (outcome.kind != Outcome::Kind::noService) return true;
    inMemory_ = true;
    std::call_once(logged_, [&] {
        platform::logLine("secrets: no Secret Service to use (" + outcome.reason +
                          "); the install token is kept in memory for this run");
    });
    return false;
}

platform::SecretRead SecretServiceStore::readInstallToken() {
    if (!inMemory_)
        if (auto token = quickSecret(*connection_, bound_)) return {platform::SecretState::found, std::move(*token)};
    Outcome out;
    if (!useService(out, kRead, {})) return memory_.readInstallToken();
    if (out.kind != Outcome::Kind::done) return {platform::SecretState::unavailable, {}};
    if (!out.found) return {platform::SecretState::none, {}};
    return {platform::SecretState::found, out.token};
}

namespace {
// Whether a save or a removal went through; when not, the log says why (the keyring locked, out of
// time, or its own answer, such as a disk it could not write).
bool changed(const SecretServiceStore::Outcome& out, const char* what) {
    if (out.kind == SecretServiceStore::Outcome::Kind::done && out.succeeded) return true;
    const std::string why = out.kind == SecretServiceStore::Outcome::Kind::locked ? "the keyring is locked"
                            : out.reason.empty()                                 ? "no reason given"
                                                                                 : out.reason;
    platform::logLine(std::string("secrets: the install token could not be ") + what + " (" + why + ")");
    return false;
}
}  // namespace

bool SecretServiceStore::saveInstallToken(const std::string& token) {
    Outcome out;
    if (!useService(out, kSave, token)) return memory_.saveInstallToken(token);
    return changed(out, "saved");
}

bool SecretServiceStore::removeInstallToken() {
    Outcome out;
    if (!useService(out, kRemove, {})) return memory_.removeInstallToken();
    return changed(out, "removed");
}

std::shared_ptr<platform::SecretStore> makeSecretStore() {
    if (sessionBusAddress()) return std::make_shared<SecretServiceStore>();
    platform::logLine("secrets: no session bus; the install token is kept in memory for this run");
    return std::make_shared<platform::MemorySecretStore>(true);
}

}  // namespace scrivlet::x11
