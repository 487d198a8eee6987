/*
 * Measures bracket depth in the raw text first and hands the text to nlohmann's parser only when
 * the scan passes, so the parse functions share one gate. The parser runs with exceptions off, so
 * a refused text and a syntax error both end as a discarded value, which the object reader turns
 * into none.
 */
#include "platform/BoundedJson.h"

#include <nlohmann/json.hpp>

namespace scrivlet::platform {

bool jsonDepthWithin(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;  // the escaped character cannot end the string
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > maxDepth) return false;
                break;
            case ']':
            case '}':
                // A stray closer at depth 0 is ignored: the unsigned count would otherwise wrap
                // and miscount the openers after it. With a limit of 2, "[[[" is refused at its
                // third bracket.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return true;
}

nlohmann::json parseJson(std::string_view text, std::size_t maxDepth) {
    if (!jsonDepthWithin(text, maxDepth)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text, nullptr, false);
}

std::optional<nlohmann::json> parseJsonObject(std::string_view text, std::size_t maxDepth) {
    auto parsed = parseJson(text, maxDepth);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

nlohmann::ordered_json parseOrderedJson(std::string_view text, std::size_t maxDepth) {
    if (!jsonDepthWithin(text, maxDepth)) return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    return nlohmann::ordered_json::parse(text, nullptr, false);
}

}  // namespace scrivlet::platform
