#pragma once
// The account's own JSON calls (the full JSON header: include only from .cpp files).
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/account/Account.h"
#include "core/account/AuthorisedCall.h"

namespace scrivlet::Account {

// An answer read by the account's conventions: the top-level JSON object of the body, or an
// empty object when the body is not one (not JSON, an array, too deep, …).
nlohmann::json topObject(std::string_view body);

// Nothing the service sends about an account comes near this; more is not an answer of its.
inline constexpr std::size_t kMaxAnswer = 1u << 20;

inline constexpr std::string_view kUnreachableMessage = "Could not reach Lumeno. Check your connection.";

// ok: the service answered with status 200; top: the answer's top-level object.
using PostResult = JsonAnswer;

// The one generic authenticated JSON POST: origin + path, 15 s, the bearer token, the device
// fingerprint when there is one. Without a usable token nothing is sent ({false, {}}); when the
// service cannot be reached, {false, {"message": kUnreachableMessage}}. Logs nothing.
PostResult post(std::string_view path, const nlohmann::json& body);

}  // namespace scrivlet::Account
