/*
 * Turns text into a JSON object with exceptions off, so malformed input and a bare array both give
 * nullopt.
 */
#include "desktop/shell/OutsideJson.h"

namespace scrivlet::shell_json {

std::optional<json> parseObject(std::string_view text) {
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

}  // namespace scrivlet::shell_json
