#include "desktop/kit/Markup.h"

#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "desktop/kit/Fonts.h"

namespace scrivlet::kit::Markup {

std::optional<Parsed> parse(std::string_view text) {
    if (!text::contains(text, "**") && !text::contains(text, "## ")) return std::nullopt;
    Parsed out;
    std::size_t plainUnits = 0;  // UTF-16 length of out.plain, kept as it grows
    bool firstLine = true;
    for (std::string_view line : textops::lines(text)) {
        if (!firstLine) {
            out.plain += '\n';
            ++plainUnits;
        }
        firstLine = false;
        const std::size_t start = plainUnits;
        const bool heading = line.starts_with("## ");
        if (heading) line.remove_prefix(3);

        std::string output;
        std::size_t outputUnits = 0;
        constexpr std::size_t kClosed = static_cast<std::size_t>(-1);
        std::size_t open = kClosed;  // where the open span starts
        std::size_t copyFrom = 0;  // bytes of `line` not yet copied to `output`
        auto flush = [&](std::size_t upTo) {
            const std::string_view piece = line.substr(copyFrom, upTo - copyFrom);
            output += piece;
            outputUnits += text::utf16Length(piece);
            copyFrom = upTo;
        };
        std::size_t i = 0;
        while (i < line.size()) {
            if (line.compare(i, 2, "**") == 0) {
                flush(i);
                const std::size_t p = start + outputUnits;
                if (open == kClosed) {
                    open = p;
                } else {
                    out.bold.push_back(Range16{open, p - open});
                    open = kClosed;
                }
                i += 2;
                copyFrom = i;
            } else {
                ++i;
            }
        }
        flush(line.size());
        out.plain += output;
        plainUnits += outputUnits;
        if (heading) out.heading.push_back(Range16{start, outputUnits});
    }
    return out;
}

std::optional<AttributedText> attributed(std::string_view text, const QFont& font, const QColor& color) {
    const auto parsed = parse(text);
    if (!parsed) return std::nullopt;
    AttributedText out(QString::fromStdString(parsed->plain), font, color);
    const QFont boldFont = Fonts::bold(font);
    const QFont headingFont = Fonts::bold(Fonts::system(Fonts::size(font) + 2));
    for (const Range16& r : parsed->bold) out.setFont(r, boldFont);
    for (const Range16& r : parsed->heading) out.setFont(r, headingFont);
    return out;
}

}  // namespace scrivlet::kit::Markup
