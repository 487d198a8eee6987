#pragma once
// Strict readers for the memory's JSON documents (the memory file and the account copy): each
// answers none when the value is not of the expected type, so one bad member makes the caller
// refuse the whole document instead of guessing. Internal to the memory module (it includes the
// full JSON header: include it from .cpp files only).
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace scrivlet::Memory::json_reading {

using json = nlohmann::json;

// A whole number that fits a signed 64-bit count. A number written with a fraction part of zero
// ("3.0") counts as whole, as JSON readers commonly allow.
std::optional<std::int64_t> integer(const json& value);
std::optional<std::string> string(const json& value);
std::optional<bool> boolean(const json& value);
std::optional<std::vector<std::string>> stringList(const json& value);
std::optional<std::map<std::string, std::string>> stringMap(const json& value);
std::optional<std::map<std::string, std::int64_t>> countMap(const json& value);
std::optional<std::map<std::string, std::map<std::string, std::int64_t>>> nestedCountMap(const json& value);

// The member of an object, or nullptr when absent.
const json* member(const json& object, const char* key);

}  // namespace scrivlet::Memory::json_reading
