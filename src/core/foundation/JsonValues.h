#pragma once
// Typed reads of single JSON values that every reader of outside JSON needs.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace scrivlet {

// A JSON integer that fits a signed 64-bit number; none for every other value (a number written
// with a fraction part, text, an integer out of range).
std::optional<std::int64_t> jsonInt64(const nlohmann::json& value);

// The member of an object, or nullptr when it is absent (or the value is not an object).
const nlohmann::json* jsonMember(const nlohmann::json& object, const char* key);

}  // namespace scrivlet
