#pragma once
// The one reader for JSON that comes from outside the program: files, stored values, service
// answers and the requests the stand-in receives. nlohmann's reader, its dump and our own walkers
// all recurse once per level of nesting, so a file of a few hundred kilobytes of "[[[[…" would
// run the stack out and crash every start. A linear scan refuses nesting deeper than the limit
// before the parser sees the text; a refused text reads exactly as one that is not JSON.
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace scrivlet::platform {

inline constexpr std::size_t kMaxJsonDepth = 64;

// True when no array or object in the text lies deeper than `maxDepth` levels (the outermost
// value is level 1). Strings are skipped with their escapes; text that is not JSON may answer
// either way, since the parser refuses it anyway.
bool jsonDepthWithin(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// The parsed value, or a discarded value (is_discarded()) when the text is not JSON or nests
// too deeply. Never throws for bad input.
nlohmann::json parseJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);
// The parsed value when it is an object; none when the text is not JSON, nests too deeply or
// holds another kind of value.
std::optional<nlohmann::json> parseJsonObject(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);
// The same, keeping the members of objects in the order the text has them.
nlohmann::ordered_json parseOrderedJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

}  // namespace scrivlet::platform
