#pragma once
// One call of the program to an in-process stand-in, with its secret and an install's token.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "StandIn.h"

namespace scrivlet::proxy {

// Status and body object of a call to the stand-in on this port (0 and null when it got no answer).
inline std::pair<int, nlohmann::json> callStandInAt(int port, const std::string& secret, const std::string& method,
                                                    const std::string& path, const std::string& token,
                                                    const nlohmann::json& body = nullptr, httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", port);
    headers.emplace("Authorization", "Bearer " + token);
    headers.emplace(kSecretHeader, secret);
    const std::string text = body.is_null() ? "" : body.dump();
    auto res = method == "GET"      ? client.Get("/" + path, headers)
               : method == "PUT"    ? client.Put("/" + path, headers, text, "application/json")
               : method == "DELETE" ? client.Delete("/" + path, headers, text, "application/json")
                                    : client.Post("/" + path, headers, text, "application/json");
    if (!res) return {0, nlohmann::json()};
    return {res->status, nlohmann::json::parse(res->body, nullptr, false)};
}

inline std::pair<int, nlohmann::json> callStandIn(const StandIn& standIn, const std::string& method,
                                                  const std::string& path, const std::string& token,
                                                  const nlohmann::json& body = nullptr, httplib::Headers headers = {}) {
    return callStandInAt(standIn.port(), standIn.secret(), method, path, token, body, std::move(headers));
}

}  // namespace scrivlet::proxy
