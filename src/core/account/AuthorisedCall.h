#pragma once
// One authorised JSON call of the account endpoints that build their own requests (profile, team,
// signals, …): origin + path, the endpoint's idle time-out, "Authorization: Bearer <token>", and
// "Content-Type: application/json" when there is a body. No device header, no retry.
// Include only from .cpp files (full JSON header).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/account/Http.h"

namespace scrivlet::Account {

// The whole answer; none when there is no usable token (nothing sent), the origin was refused,
// or the transfer failed.
std::optional<Http::Response> authorisedCall(std::string_view method, std::string_view path, double timeout,
                                             const std::optional<nlohmann::json>& body = std::nullopt);

// A refusal that asking again will not change (400, 409, 410, 422): a report so refused is done
// with, while other failures (no answer, 401, 429, 5xx, …) are worth another try later.
inline bool isDefiniteRefusal(int status) { return status == 400 || status == 409 || status == 410 || status == 422; }

// The answer's top-level object when the status is 200 and the body is one; none otherwise.
std::optional<nlohmann::json> objectOn200(const std::optional<Http::Response>& answer);

// A text member of an answer; none when it is absent or not a string.
std::optional<std::string> stringMember(const nlohmann::json& object, const char* key);

// The account-data calls' reading: ok when the status is 200; the answer's top-level object
// whatever the status (empty when there is none, or nothing was sent).
struct JsonAnswer {
    bool ok = false;
    nlohmann::json top = nlohmann::json::object();
};
JsonAnswer jsonCall(std::string_view method, std::string_view path,
                    const std::optional<nlohmann::json>& body = std::nullopt);
// The same with the status, for callers that tell refusals apart (0: nothing was answered).
JsonAnswer jsonCall(std::string_view method, std::string_view path, const std::optional<nlohmann::json>& body,
                    int& status);

}  // namespace scrivlet::Account
