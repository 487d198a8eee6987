#pragma once
// The records of a field's rich-text style, as the rich-text reader takes them from the HTML of a
// copied selection. Only the records live here; the reader itself (Formatting::read and the
// Markdown helpers) belongs to the formats library.
#include <optional>
#include <string>

namespace scrivlet::Formatting {

// A field's rich-text style. Each text field holds the field's own CSS value as it was written
// (for example "15px" or "rgb(29, 28, 29)"), absent when the field did not set it. A default-made
// Style is the empty style: every text field absent, hasLists false.
struct Style {
    std::optional<std::string> fontFamily;
    std::optional<std::string> fontSize;
    std::optional<std::string> color;
    std::optional<std::string> lineHeight;
    std::optional<std::string> marginTop;
    std::optional<std::string> marginBottom;
    bool hasLists = false;

    bool operator==(const Style&) const = default;
};

// What the rich-text reader answers for a copied selection: the light Markdown the write-back can
// reproduce, and the text's style.
struct Read {
    std::string markdown;
    Style style;

    bool operator==(const Read&) const = default;
};

}  // namespace scrivlet::Formatting
