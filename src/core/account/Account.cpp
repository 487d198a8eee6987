#include "core/account/Account.h"

#include "core/account/AccountCalls.h"
#include "platform/BoundedJson.h"
#include "core/account/DeviceID.h"
#include "platform/SharedSlot.h"

namespace scrivlet::Account {
namespace {

platform::SharedSlot<platform::SecretStore>& slot() {
    static platform::SharedSlot<platform::SecretStore> s;
    return s;
}

}  // namespace

std::shared_ptr<platform::SecretStore> store() { return slot().get(); }

void installStore(std::shared_ptr<platform::SecretStore> newStore) { slot().set(std::move(newStore)); }

std::optional<std::string> installToken() {
    auto s = store();
    if (!s) return std::nullopt;
    auto token = s->loadInstallToken();
    if (!token || token->empty()) return std::nullopt;
    return token;
}

bool signInForgottenAtExit() {
    const auto s = store();
    return s && s->forgetsAtExit();
}

std::optional<Http::Request> endpointRequest(std::string_view path, std::string_view method, double timeout) {
    const auto base = origin();
    if (!base) return std::nullopt;
    Http::Request request;
    request.url = base->appending(path);
    request.method = std::string(method);
    request.timeout = timeout;
    return request;
}

void addBearer(Http::Request& request, std::string_view token) {
    request.headers.push_back({"Authorization", "Bearer " + std::string(token)});
}

void addDevice(Http::Request& request) {
    if (auto device = DeviceID::fingerprint()) request.headers.push_back({"X-Lumeno-Device", *device});
}

Http::TransportError refusedOriginError() {
    return Http::TransportError(0, "the service origin was refused, so nothing was sent");
}

nlohmann::json topObject(std::string_view body) {
    auto parsed = platform::parseJson(body);
    if (parsed.is_discarded() || !parsed.is_object()) return nlohmann::json::object();
    return parsed;
}

PostResult post(std::string_view path, const nlohmann::json& body) {
    const auto token = installToken();
    if (!token) return {};
    auto request = endpointRequest(path, "POST", 15);
    if (!request) return {false, {{"message", kUnreachableMessage}}};
    addBearer(*request, *token);
    request->headers.push_back({"Content-Type", "application/json"});
    addDevice(*request);
    request->body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    auto answer = Http::send(*request, kMaxAnswer);
    if (std::holds_alternative<Http::TransportError>(answer)) return {false, {{"message", kUnreachableMessage}}};
    const auto& response = std::get<Http::Response>(answer);
    return {response.status == 200, topObject(response.body)};
}

}  // namespace scrivlet::Account
