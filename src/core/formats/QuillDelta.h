#pragma once
// Quill deltas, the rich text a chat web composer puts on the clipboard under the custom type
// "slack/texty": read as light Markdown, and written from a rewrite's light Markdown with the
// field's own embedded items (custom emoji) put back. A delta is {"ops":[…]}: text inserts with
// inline attributes (bold, italic, strike, underline, code, link), "\n" inserts whose attributes
// are the block format of the line they end (list kind, indent), and embed objects.
// Pure functions; outside JSON is bounded in size and nesting and read without exceptions.
#include <cstddef>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/Formatting.h"

namespace scrivlet::Formatting {

// Embed token (the text that stands for an embed in Markdown: "👋", ":partyparrot:") to the embed
// object as compact JSON text, written back as it came.
using EmbedTable = std::map<std::string, std::string>;

// Deltas larger or more deeply nested than this are not read.
inline constexpr std::size_t kMaxDeltaBytes = 8u << 20;
inline constexpr std::size_t kMaxDeltaDepth = 64;

// The delta of a rewrite, compact JSON: one insert per run of equal marks, every line ended by
// its own "\n" insert (with "list" and "indent" for list lines), and every embed token of the
// table that occurs in the text inserted as its embed object.
std::string quillDelta(std::string_view markdown, const EmbedTable& embeds);

// The embeds of a copied delta by token; empty when the delta cannot be read.
EmbedTable quillEmbeds(std::string_view delta);

// The light Markdown of a copied delta, or none when it cannot be read or carries no lists,
// marks, kept links or embeds (the caller then keeps the plain text).
std::optional<std::string> markdownFromQuillDelta(std::string_view delta);

// The Markdown of a copied delta with a style that only says whether it holds list lines.
std::optional<Read> readTexty(std::string_view delta);

// By how many characters the embed tokens in the text exceed the one character each shows as in
// the editor (a ":name:" token is one custom emoji there).
std::size_t embedOverhead(std::string_view text, const EmbedTable& embeds);

// The "ops" array of a delta, or none when the text is not a JSON object whose "ops" is an array
// of objects (or exceeds the bounds above).
std::optional<nlohmann::json> quillOps(std::string_view delta);

// An embed object's token: from the first key whose name holds "emoji" and that yields one.
std::optional<std::string> embedToken(const nlohmann::json& embed);

// "bullet" or "ordered" for a "list" attribute value ("checked" and "unchecked" read as bullet;
// an object's own "list" key is read too), none otherwise.
std::optional<std::string> listKind(const nlohmann::json& value);

}  // namespace scrivlet::Formatting
