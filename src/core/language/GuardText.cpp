#include "core/language/GuardText.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "core/foundation/Log.h"
#include "core/text/Strings.h"
#include "core/text/TermStarts.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::guardtext {

void forEachCharacter(std::string_view text, const std::function<void(const Char&)>& f) {
    std::size_t begin = 0;
    text::forEachGrapheme(text, [&](std::string_view g) {
        std::size_t i = begin;
        const char32_t first = text::nextScalar(text, i);
        f(Char{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(begin + g.size()), first});
        begin += g.size();
        return true;
    });
}

std::vector<Char> characters(std::string_view text) {
    std::vector<Char> out;
    out.reserve(text.size());  // at most one a byte, so it never grows
    forEachCharacter(text, [&](const Char& c) { out.push_back(c); });
    return out;
}

char32_t scalarAt(std::string_view text, std::size_t i) {
    if (i >= text.size()) return 0;
    return text::nextScalar(text, i);
}

char32_t scalarBefore(std::string_view text, std::size_t i) {
    if (i == 0) return 0;
    return text::previousScalar(text, i);
}

std::string straightApostrophes(std::string_view text) { return textops::replaceAll(text, "\u2019", "'"); }

std::string_view straightApostrophes(std::string_view text, std::string& storage) {
    if (text.find("\u2019") == std::string_view::npos) return text;
    storage = straightApostrophes(text);
    return storage;
}

std::size_t Utf16Mapper::operator()(std::size_t byteOffset) {
    if (byteOffset > text_.size()) byteOffset = text_.size();
    if (byteOffset < byte_) {  // asked out of order: start again from the beginning
        byte_ = 0;
        unit_ = 0;
    }
    while (byte_ < byteOffset) {
        std::size_t i = byte_;
        const char32_t c = text::nextScalar(text_, i);
        if (i > byteOffset) break;  // an offset inside a sequence counts as its start
        unit_ += c > 0xFFFF ? 2 : 1;
        byte_ = i;
    }
    return unit_;
}

bool isUpperCharacter(std::string_view character) {
    std::size_t i = 0;
    const char32_t c = text::nextScalar(character, i);
    if (i >= character.size()) return text::isUppercase(c);
    return text::upper(character) == character && text::lower(character) != character;
}

bool isLowerCharacter(std::string_view character) {
    std::size_t i = 0;
    const char32_t c = text::nextScalar(character, i);
    if (i >= character.size()) return text::isLowercase(c);
    return text::lower(character) == character && text::upper(character) != character;
}

std::optional<text::Regex> builtPattern(const std::string& pattern, unsigned flags) {
    try {
        return text::Regex::cached(pattern, flags);
    } catch (const text::RegexError& e) {
        static std::mutex mutex;
        static std::set<std::string>* logged = new std::set<std::string>;
        std::lock_guard lock(mutex);
        if (logged->insert(pattern).second) Log::line(std::string("  ✗ guard pattern not built: ") + e.what());
        return std::nullopt;
    }
}

std::size_t findIgnoringAsciiCase(std::string_view text, std::string_view needle, bool last) {
    if (needle.empty()) return last ? text.size() : 0;
    const auto asciiLower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto same = [&](char a, char b) { return asciiLower(a) == asciiLower(b); };
    const auto at = last ? std::find_end(text.begin(), text.end(), needle.begin(), needle.end(), same)
                         : std::search(text.begin(), text.end(), needle.begin(), needle.end(), same);
    return at == text.end() ? std::string_view::npos : static_cast<std::size_t>(at - text.begin());
}

namespace {

bool lettersAreAscii(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        if (text::isLetter(text::nextScalar(s, i))) return false;
    }
    return true;
}

// lettersAreAscii for the text the detectors search: they ask dozens of phrases of one text in a
// row, so for a long text the answer is kept with a copy of it (comparing the copy costs far less
// than decoding the text again).
bool textLettersAreAscii(std::string_view text) {
    if (text.size() < 4096) return lettersAreAscii(text);
    thread_local std::string last;
    thread_local bool lastAnswer = false;
    if (text != last) {
        last.assign(text);
        lastAnswer = lettersAreAscii(text);
    }
    return lastAnswer;
}

}  // namespace

bool certainlyAbsent(std::string_view phrase, std::string_view text) {
    if (!lettersAreAscii(phrase) || !textLettersAreAscii(text)) return false;
    // An ASCII phrase is sought byte by byte without lower-casing the whole text: the other
    // characters of such a text lower-case to characters outside ASCII, which never equal a byte
    // of the phrase.
    if (!text::isAscii(phrase))
        return text::lower(text).find(text::lower(phrase)) == std::string::npos;
    return findIgnoringAsciiCase(text, phrase) == std::string_view::npos;
}

bool certainlyNoWordStarting(std::span<const std::string_view> leads, std::string_view text) {
    if (!text::isAscii(text) && !lettersAreAscii(text)) return false;
    // Every lead sought in one pass over the text, lower-cased a block at a time. A byte outside
    // ASCII is no letter here, so it ends a word.
    std::size_t longest = 1;
    for (std::string_view lead : leads) longest = std::max(longest, lead.size());
    const text::TermStarts starts(leads);
    bool found = false;
    text::forEachLoweredBlock(text, longest - 1, [&](std::string_view block, std::size_t start, std::size_t own, bool) {
        starts.forEach(block, own, [&](std::size_t, std::size_t at) {
            const std::size_t i = start + at;
            found = i == 0 || !text::isAsciiLetter(text[i - 1]);
            return !found;
        });
        return !found;
    });
    return !found;
}

bool isLetterOrNumber(char32_t c) { return text::isLetter(c) || text::isNumber(c); }

std::string folded(std::string_view text) {
    if (text::isAscii(text))
        return text::lower(text);  // nothing to decompose
    const std::string decomposed = text::nfd(text);
    std::string kept;
    kept.reserve(decomposed.size());
    std::size_t i = 0;
    while (i < decomposed.size()) {
        const std::size_t start = i;
        const char32_t c = text::nextScalar(decomposed, i);
        if (text::isMark(c)) continue;
        kept.append(decomposed, start, i - start);
    }
    return text::lower(kept);
}

}  // namespace scrivlet::guardtext
