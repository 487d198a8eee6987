#pragma once
// The tiny markup of onboarding lines and of rewrites that land in the program's own fields:
// "**bold**" spans and "## " heading lines.
#include <QColor>
#include <QFont>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Models.h"
#include "desktop/kit/AttributedText.h"

namespace scrivlet::kit::Markup {

struct Parsed {
    std::string plain;             // the text without its "**" markers and leading "## "
    std::vector<Range16> bold;     // spans to set in bold, in order of their closing marker
    std::vector<Range16> heading;  // whole heading lines, in line order
    bool operator==(const Parsed&) const = default;
};

// None when the text holds neither "**" nor "## ". Ranges count UTF-16 units of `plain`. A span
// never crosses a line feed; an unclosed marker disappears without a range.
std::optional<Parsed> parse(std::string_view text);

// The text in `font` and `color`, with bold spans in the bold face and headings in the bold
// system font 2 points larger; none when the text has no markup.
std::optional<AttributedText> attributed(std::string_view text, const QFont& font, const QColor& color);

}  // namespace scrivlet::kit::Markup
