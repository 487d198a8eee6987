/*
 * Classifies characters and cuts UTF-8 text into pieces, lines and trimmed parts. The splitters
 * and trimmers return views into the text they are given, so that text must outlive the results.
 * Cuts are made at grapheme clusters, scalars or single bytes depending on the function, and
 * decoding is left to the text namespace. The splitters drop empty pieces where separators meet,
 * whereas lines keeps them.
 */
#include "core/text/TextOps.h"

#include "core/text/Unicode.h"

namespace scrivlet::textops {

char32_t firstScalar(std::string_view character) {
    if (character.empty()) return 0;
    std::size_t i = 0;
    return text::nextScalar(character, i);
}

// A cluster is judged by its first scalar alone, so a letter followed by combining marks counts as
// a letter. The emptiness test keeps the 0 that firstScalar gives for no character from being
// classified.
bool isLetter(std::string_view c) { return !c.empty() && text::isLetter(firstScalar(c)); }
bool isDigit(std::string_view c) { return !c.empty() && text::isDigit(firstScalar(c)); }
bool isWhiteSpace(std::string_view c) { return !c.empty() && text::isWhiteSpace(firstScalar(c)); }
bool isUppercase(std::string_view c) { return !c.empty() && text::isUppercase(firstScalar(c)); }
bool isLowercase(std::string_view c) { return !c.empty() && text::isLowercase(firstScalar(c)); }

namespace {

// Splits at the characters (grapheme clusters) for which isSeparator holds.
template <class Pred>
std::vector<std::string_view> splitGraphemes(std::string_view s, Pred isSeparator) {
    std::vector<std::string_view> out;
    std::size_t start = 0, at = 0;
    text::forEachGrapheme(s, [&](std::string_view g) {
        if (isSeparator(g)) {
            if (at > start) out.push_back(s.substr(start, at - start));
            // The next piece begins behind the separator cluster; at still holds the cluster's own
            // offset here and moves on below.
            start = at + g.size();
        }
        at += g.size();
        return true;
    });
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
}

// Splits at the scalars for which isSeparator holds.
template <class Pred>
std::vector<std::string_view> splitScalars(std::string_view s, Pred isSeparator) {
    std::vector<std::string_view> out;
    std::size_t start = 0, i = 0;
    while (i < s.size()) {
        // nextScalar moves i past the scalar, so its beginning is kept to end the piece before it.
        std::size_t at = i;
        char32_t c = text::nextScalar(s, i);
        if (isSeparator(c)) {
            if (at > start) out.push_back(s.substr(start, at - start));
            start = i;
        }
    }
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
}

}  // namespace

std::vector<std::string_view> splitAtNonLetters(std::string_view s) {
    // The apostrophe counts as part of a word, so "don't" stays in one piece.
    return splitGraphemes(s, [](std::string_view g) { return !(isLetter(g) || g == "'"); });
}

std::vector<std::string_view> splitAtNonAlphanumerics(std::string_view s) {
    return splitScalars(s, [](char32_t c) { return !text::isAlphanumeric(c); });
}

// Moves i past the scalar it tests, so a caller steps through the text by calling it again.
bool isWhiteSpaceScalar(std::string_view s, std::size_t& i) { return text::isWhiteSpace(text::nextScalar(s, i)); }

std::vector<std::string_view> splitAtWhitespace(std::string_view s) {
    std::vector<std::string_view> out;
    forEachWhitespacePiece(s, [&](std::string_view piece) { out.push_back(piece); });
    return out;
}

std::vector<std::string_view> splitAt(std::string_view s, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t hit = s.find(separator, start);
        if (hit == std::string_view::npos) hit = s.size();
        if (hit > start) out.push_back(s.substr(start, hit - start));
        // With no separator left, hit is s.size() and this step goes one beyond it, which ends the
        // loop. For "a,,b" the pieces are "a" and "b".
        start = hit + 1;
    }
    return out;
}

std::vector<std::string_view> lines(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        std::size_t hit = s.find('\n', start);
        if (hit == std::string_view::npos) {
            // The rest is pushed even when empty: "a\n" gives "a" and "", and an empty text gives
            // one empty line. A carriage return before the line feed stays in its line.
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, hit - start));
        start = hit + 1;
    }
}

namespace {
bool inSet(char32_t c, std::string_view set) {
    // The set is read as a list of scalars, not bytes, so a multi-byte character in it matches
    // only as a whole. An empty set matches nothing and leaves the text untrimmed.
    std::size_t i = 0;
    while (i < set.size())
        if (text::nextScalar(set, i) == c) return true;
    return false;
}
}  // namespace

std::string_view trimCharactersStart(std::string_view s, std::string_view set) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t at = i;
        if (!inSet(text::nextScalar(s, i), set)) return s.substr(at);
    }
    return s.substr(s.size());
}

std::string_view trimCharactersEnd(std::string_view s, std::string_view set) {
    std::size_t i = s.size();
    while (i > 0) {
        // previousScalar moves i to the front of the scalar, so the end is saved first to keep a
        // scalar outside the set.
        std::size_t end = i;
        if (!inSet(text::previousScalar(s, i), set)) return s.substr(0, end);
    }
    return s.substr(0, 0);
}

std::string_view trimCharacters(std::string_view s, std::string_view set) {
    return trimCharactersEnd(trimCharactersStart(s, set), set);
}

}  // namespace scrivlet::textops
