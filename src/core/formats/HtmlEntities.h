#pragma once
// Helpers the rich-text readers apply to pieces of a copied field's HTML or Quill attributes:
// character references, one tag's attributes and inline style, emoji images, and the filter that
// decides which link addresses are kept. None of them fails: unusable input gives the input back,
// an empty map or no value. Pure; only usableLink writes log lines.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::Formatting {

// The text with its named and numeric character references replaced. "&nbsp;" becomes a plain
// space; "&amp;" is decoded last among the names, so an escaped name stays that name as text.
std::string decode(std::string_view text);

// The decoded value of an attribute in the attribute text of one tag (what follows the tag name):
// double-quoted, then single-quoted, then bare. The name matches in any letter case.
std::optional<std::string> attribute(std::string_view name, std::string_view attributeText);

// The declarations of the tag's "style" attribute: lower-cased property name to value (spaces
// and tabs trimmed, letter case kept). Empty without a style attribute.
std::map<std::string, std::string> style(std::string_view attributeText);

// The text an "img" tag stands for when it is an emoji image: a ":shortcode:", one emoji
// character, or a short alt text of a tag that calls itself an emoji.
std::optional<std::string> emojiText(std::string_view attributeText);

// Whether the text holds an emoji scalar: one with Emoji_Presentation, or with the Emoji
// property above U+00FF (so digits, "#", "*", "©" and "®" alone do not count).
bool isEmoji(std::string_view text);

// The address to keep for a link, or none when it is not an http, https or mailto address (a
// search engine's redirect is judged by its target). Logs one line either way, never more of the
// address than its scheme and first character.
std::optional<std::string> usableLink(std::string_view address);

}  // namespace scrivlet::Formatting
