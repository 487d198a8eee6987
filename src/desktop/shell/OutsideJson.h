#pragma once
// Reading the JSON that reaches the shell from outside (crash reports, the service's answers):
// parsed without exceptions, and only the shapes asked for count. Include from .cpp files only
// (full JSON header).
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace scrivlet::shell_json {

using json = nlohmann::json;

// The text as a JSON object; none when it is not JSON or not an object.
std::optional<json> parseObject(std::string_view text);

}  // namespace scrivlet::shell_json
