#include "core/guard/Emoji.h"

#include <deque>
#include <set>

#include "core/language/GuardText.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

bool isEmoji(std::string_view character) {
    // No ASCII character has Emoji_Presentation or lies in the ranges below: the common case is
    // answered without decoding.
    if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) return false;
    const std::vector<char32_t> scalars = text::scalars(character);
    if (scalars.empty()) return false;
    for (char32_t c : scalars)
        if (text::isEmojiPresentation(c)) return true;
    if (scalars.size() > 1)
        for (char32_t c : scalars)
            if (text::isEmoji(c) && c >= 0x238D) return true;
    for (char32_t c : scalars)
        if (text::isEmoji(c) && c >= 0x1F000) return true;
    const char32_t first = scalars.front();
    return first >= 0x2600 && first <= 0x27BF && text::isEmoji(first);
}

std::vector<std::string> laughter(std::string_view text) {
    std::vector<std::string> out;
    static const text::Regex* re = compiled(laughterPattern);
    if (!re) return out;
    for (const text::Match& m : re->findAll(text)) out.emplace_back(m.str(text));
    return out;
}

bool rulesAskForEmoji(const std::optional<std::string>& rules) {
    if (!rules) return false;
    const std::string low = text::lower(*rules);
    for (std::string_view line : textops::lines(low)) {
        if (line.empty() || !textops::contains(line, "emoji")) continue;
        bool negated = false;
        for (std::string_view negation : emojiNegations) negated = negated || textops::contains(line, negation);
        if (!negated) return true;
    }
    return false;
}

namespace {

bool isSpace(std::string_view character) { return character == " " || character == "\u00A0"; }

// Whether the result so far ends at the start of a line, or in the spaces that indent it.
bool atLineStart(std::string_view result) {
    std::size_t k = result.size();
    while (k > 0 && (result[k - 1] == ' ' || (k >= 2 && result.substr(k - 2, 2) == "\u00A0"))) {
        k -= result[k - 1] == ' ' ? 1 : 2;
    }
    return k == 0 || result[k - 1] == '\n';
}

void dropTrailingSpaces(std::string& result) {
    for (;;) {
        if (textops::endsWith(result, " ")) result.pop_back();
        else if (textops::endsWith(result, "\u00A0")) result.resize(result.size() - 2);
        else return;
    }
}

}  // namespace

std::string strippingAddedEmoji(std::string_view draft, std::string_view output, bool allowed) {
    if (allowed) return std::string(output);
    std::set<std::string_view> draftEmoji;
    text::forEachGrapheme(draft, [&](std::string_view c) {
        if (isEmoji(c)) draftEmoji.insert(c);
        return true;
    });
    const auto added = [&](std::string_view c) { return isEmoji(c) && !draftEmoji.count(c); };
    bool any = false;
    text::forEachGrapheme(output, [&](std::string_view c) { return !(any = added(c)); });
    if (!any) return std::string(output);
    const std::vector<std::string_view> characters = text::graphemes(output);

    std::deque<std::string> lostLaughs;
    const std::vector<std::string> kept = laughter(output);
    for (const std::string& laugh : laughter(draft)) {
        bool survived = false;
        for (const std::string& k : kept) survived = survived || text::equalsIgnoringCase(k, laugh);
        if (!survived) lostLaughs.push_back(laugh);
    }

    std::string result;
    result.reserve(output.size());
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const std::string_view c = characters[k];
        if (!added(c)) {
            result.append(c);
            continue;
        }
        if (!lostLaughs.empty()) {
            if (!result.empty() && !text::isWhiteSpace(guardtext::scalarBefore(result, result.size()))) result += ' ';
            result += lostLaughs.front();
            lostLaughs.pop_front();
            continue;
        }
        // The emoji goes with the one space it leaves, and nothing else: the indentation of its
        // line and every other line stay as the rewrite has them (indented code, nested lists).
        if (atLineStart(result)) {
            while (k + 1 < characters.size() && isSpace(characters[k + 1])) ++k;
            continue;
        }
        const bool last = k + 1 == characters.size();
        if (last) {
            dropTrailingSpaces(result);
            continue;
        }
        std::size_t i = 0;
        const char32_t next = text::nextScalar(characters[k + 1], i);
        if (text::isWhiteSpace(next) || text::isPunctuation(next)) dropTrailingSpaces(result);
    }
    return result;
}

}  // namespace scrivlet::OutputGuard
