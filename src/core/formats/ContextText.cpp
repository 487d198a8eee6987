#include "core/formats/ContextText.h"

#include "core/text/Unicode.h"

namespace scrivlet::ContextText {

namespace {

// A line of 80 characters or more takes no further fragment. Counting stops at the limit, so a
// very long first fragment costs nothing per later fragment.
bool isLong(std::string_view line) { return text::graphemeCount(text::graphemePrefix(line, 80)) == 80; }

bool endsSentence(std::string_view line) {
    const auto last = text::graphemeSuffix(line, 1);
    return last == "." || last == "?" || last == "!" || last == ":";
}

char32_t firstScalar(std::string_view s) {
    std::size_t i = 0;
    return text::nextScalar(s, i);
}

}  // namespace

std::optional<std::string> keep(const std::optional<std::string>& fragment) {
    if (!fragment) return std::nullopt;
    auto trimmed = text::trim(*fragment);
    if (text::graphemeCount(text::graphemePrefix(trimmed, 3)) < 3) return std::nullopt;
    return std::string(trimmed);
}

std::vector<std::string> coalesce(const std::vector<std::string>& fragments) {
    std::vector<std::string> lines;
    for (const auto& f : fragments) {
        if (lines.empty()) {
            lines.push_back(f);
            continue;
        }
        std::string& p = lines.back();
        const bool shortLine = !isLong(p);
        if (f.empty()) {
            if (shortLine && !endsSentence(p))
                p += ' ';
            else
                lines.emplace_back();
            continue;
        }
        const char32_t c = firstScalar(f);
        const bool punctuation = text::isPunctuation(c);
        bool join;
        if (text::isLowercase(c) || punctuation)
            join = shortLine;
        else
            join = !((endsSentence(p) && !text::isNumber(c)) || !shortLine);
        if (!join) {
            lines.push_back(f);
            continue;
        }
        if (!punctuation) p += ' ';
        p += f;
    }
    return lines;
}

}  // namespace scrivlet::ContextText
