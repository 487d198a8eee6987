#include "core/guard/Shape.h"

#include <vector>

#include "core/language/Normalise.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

std::vector<std::string_view> nonBlankLines(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::string_view line : textops::lines(text))
        if (!text::isBlank(line)) out.push_back(line);
    return out;
}

// Whether `phrase` stands at byte `at` of `text` with no letter right before it, nor right after
// it unless the phrase ends in its own space.
bool boundedAt(std::string_view text, std::size_t at, std::string_view phrase) {
    if (at > 0) {
        std::size_t i = at;
        if (text::isLetter(text::previousScalar(text, i))) return false;
    }
    const std::size_t end = at + phrase.size();
    if (phrase.back() == ' ' || end >= text.size()) return true;
    std::size_t i = end;
    return !text::isLetter(text::nextScalar(text, i));
}

}  // namespace

int blockCount(std::string_view text) {
    int blocks = 0;
    bool inside = false;
    const std::string normalised = Prompts::normalise(text);
    for (std::string_view line : textops::lines(normalised)) {
        const bool blank = text::isBlank(line);
        if (!blank && !inside) ++blocks;
        inside = !blank;
    }
    return blocks;
}

int lineCount(std::string_view text) {
    return static_cast<int>(nonBlankLines(Prompts::normalise(text)).size());
}

bool shapeLost(std::string_view draft, std::string_view output) {
    const int blocks = blockCount(draft);
    if (blocks > 1 && blockCount(output) < blocks) return true;
    const int lines = lineCount(draft);
    return lines >= 2 && lineCount(output) < lines;
}

std::string collapsingInventedBlocks(std::string_view draft, std::string_view output) {
    if (blockCount(draft) != 1 || blockCount(output) < 2) return std::string(output);
    return textops::join(nonBlankLines(output), "\n");
}

std::string restoringBlocks(std::string_view draft, std::string_view output) {
    const int b = blockCount(draft);
    if (b < 2 || lineCount(draft) != b || blockCount(output) != 1) return std::string(output);
    const std::vector<std::string_view> lines = nonBlankLines(output);
    if (static_cast<int>(lines.size()) != b) return std::string(output);
    return textops::join(lines, "\n\n");
}

ReshapeInstruction reshapeInstruction(std::string_view draft) {
    const int b = blockCount(draft);
    if (b >= 2) {
        const std::string n = std::to_string(b);
        return {b, "The draft is written as " + n + " blocks separated by blank lines, one topic each. Return the rewrite as " +
                       n + " blocks in the same order, separated by blank lines. Do not run them together into one paragraph."};
    }
    const int want = lineCount(draft);
    const std::string n = std::to_string(want);
    return {want, "The draft is written as " + n + " separate lines, one point each. Return the rewrite as " + n +
                      " lines in the same order, each on its own line. Do not join them into one sentence or one paragraph."};
}

std::string restoringEdges(std::string_view draft, std::string_view text) {
    std::string result(text);
    if (text::isBlank(text)) return result;
    const std::string_view lead = draft.substr(0, draft.size() - text::trimStart(draft).size());
    const std::string_view trail = draft.substr(text::trimEnd(draft).size());
    if (!lead.empty() && text::trimStart(result).size() == result.size()) result.insert(0, lead);
    if (!trail.empty() && text::trimEnd(result).size() == result.size()) result.append(trail);
    return result;
}

bool promisedSomething(std::string_view text) {
    const std::string low = text::lower(text);
    std::string cleaned;
    cleaned.reserve(low.size());
    std::size_t i = 0;
    bool afterLetter = false;
    while (i < low.size()) {
        const std::size_t start = i;
        const char32_t c = text::nextScalar(low, i);
        const bool keep = text::isLetter(c) || text::isNumber(c) || c == U'\'' || (afterLetter && text::isMark(c));
        if (keep) cleaned.append(low, start, i - start);
        else cleaned += ' ';
        afterLetter = keep;
    }
    // Each pair of spaces becomes one, in one pass from the left.
    const std::string squeezed = " " + textops::replaceAll(cleaned, "  ", " ") + " ";
    for (std::string_view phrase : commitments) {
        for (std::size_t at = squeezed.find(phrase); at != std::string::npos; at = squeezed.find(phrase, at + 1))
            if (boundedAt(squeezed, at, phrase)) return true;
    }
    return false;
}

}  // namespace scrivlet::OutputGuard
