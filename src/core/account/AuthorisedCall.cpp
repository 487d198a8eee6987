#include "core/account/AuthorisedCall.h"

#include "core/account/Account.h"
#include "platform/BoundedJson.h"
#include "core/account/AccountCalls.h"

namespace scrivlet::Account {

std::optional<Http::Response> authorisedCall(std::string_view method, std::string_view path, double timeout,
                                             const std::optional<nlohmann::json>& body) {
    const auto token = installToken();
    if (!token) return std::nullopt;
    auto request = endpointRequest(path, method, timeout);
    if (!request) return std::nullopt;
    addBearer(*request, *token);
    if (body) {
        request->headers.push_back({"Content-Type", "application/json"});
        request->body = body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    auto answer = Http::send(*request, kMaxAnswer);
    if (std::holds_alternative<Http::TransportError>(answer)) return std::nullopt;
    return std::get<Http::Response>(std::move(answer));
}

std::optional<nlohmann::json> objectOn200(const std::optional<Http::Response>& answer) {
    if (!answer || answer->status != 200) return std::nullopt;
    return platform::parseJsonObject(answer->body);
}

std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

JsonAnswer jsonCall(std::string_view method, std::string_view path, const std::optional<nlohmann::json>& body,
                    int& status) {
    const auto answer = authorisedCall(method, path, 15, body);
    status = answer ? answer->status : 0;
    if (!answer) return {};
    return {answer->status == 200, topObject(answer->body)};
}

JsonAnswer jsonCall(std::string_view method, std::string_view path, const std::optional<nlohmann::json>& body) {
    int status = 0;
    return jsonCall(method, path, body, status);
}

}  // namespace scrivlet::Account
