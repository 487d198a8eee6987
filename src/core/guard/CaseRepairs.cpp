#include "core/guard/CaseRepairs.h"

#include <algorithm>
#include <vector>

#include "core/language/GuardText.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

using guardtext::Char;

const std::unordered_set<std::string>& casualGreetings() {
    static const std::unordered_set<std::string> words{"hey", "hi", "hiya", "yo", "howdy", "heya", "hii", "sup"};
    return words;
}

namespace {

bool isApostrophe(std::string_view c) { return c == "'" || c == "\u2019"; }

// Whether the word that starts at index k and ends before index w may take a capital.
bool mayCapitalise(std::string_view text, const std::vector<Char>& chars, std::size_t k, std::size_t w) {
    for (std::size_t j = k; j < w; ++j)
        if (text::isLetter(chars[j].first) && !guardtext::isLowerCharacter(chars[j].in(text))) return false;
    if (w < chars.size()) {
        const std::string_view after = chars[w].in(text);
        const bool joiner = after == "." || after == "/" || after == ":" || after == "@" || after == "_";
        if (joiner && w + 1 < chars.size() && !text::isWhiteSpace(chars[w + 1].first)) return false;
        if (text::isNumber(chars[w].first)) return false;
    }
    return true;
}

// Every match replaced by a plain word (no group references in it); the text as it was when the
// pattern could not be built.
std::string replacingAll(const text::Regex* re, std::string_view text, std::string_view word) {
    if (!re) return std::string(text);
    return re->replaceAll(text, word);
}

}  // namespace

bool endsSentence(std::string_view text, const std::vector<guardtext::Char>& chars, std::size_t k) {
    if (k + 1 < chars.size() && !text::isWhiteSpace(chars[k + 1].first)) return false;
    if (k > 0 && chars[k - 1].in(text) == ".") return false;
    std::size_t start = k;
    while (start > 0 && (text::isLetter(chars[start - 1].first) || chars[start - 1].in(text) == ".")) --start;
    if (start == k) return true;
    const std::string run = text::lower(text.substr(chars[start].begin, chars[k].begin - chars[start].begin));
    return !guardtext::listed(sentenceAbbreviations, run);
}

std::string capitalisingSentences(std::string_view text, bool english) {
    const std::vector<Char> chars = guardtext::characters(text);
    std::string out;
    out.reserve(text.size());
    bool atStart = true;
    bool inCode = false;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const std::string_view c = chars[k].in(text);
        if (c == "`") {
            inCode = !inCode;
            atStart = false;
            out += c;
            continue;
        }
        // A code span runs until its closing backtick, across lines, so fenced code stays as typed.
        if (inCode) {
            out += c;
            continue;
        }
        if (c == "\n") {
            atStart = true;
            out += c;
            continue;
        }
        if (c == "." || c == "!" || c == "?") {
            if (endsSentence(text, chars, k)) atStart = true;
            out += c;
            continue;
        }
        if (atStart && text::isLetter(chars[k].first)) {
            std::size_t w = k;
            while (w < chars.size() && (text::isLetter(chars[w].first) || isApostrophe(chars[w].in(text)))) ++w;
            out += mayCapitalise(text, chars, k, w) ? text::upper(c) : std::string(c);
            atStart = false;
            continue;
        }
        if (atStart) {
            if (c == "#" && k + 1 < chars.size() && text::isLetter(chars[k + 1].first)) atStart = false;
            else if (!text::isWhiteSpace(chars[k].first) && !guardtext::listed(leadingMarks, c)) atStart = false;
        }
        out += c;
    }
    return english ? capitalisingI(out) : out;
}

std::string capitalisingI(std::string_view text) {
    static const text::Regex* re = compiled(loneI);
    return replacingAll(re, text, "I");
}

std::string expandingShorthand(std::string_view text) {
    static const text::Regex* re = compiled(loneU);
    return replacingAll(re, text, "you");
}

namespace {

std::string letterKey(std::string_view s) {
    const std::string low = text::lower(s);
    std::string key;
    guardtext::forEachCharacter(low, [&](const Char& c) {
        if (text::isLetter(c.first) || text::isNumber(c.first)) key += c.in(low);
    });
    return key;
}

}  // namespace

std::string keepingOneWordReply(std::string_view draft, std::string_view output) {
    const std::string_view word = text::trim(draft);
    if (word.empty()) return std::string(output);
    for (char32_t c : text::scalars(word))
        if (text::isWhiteSpace(c)) return std::string(output);
    bool letter = false;
    for (const Char& c : guardtext::characters(word)) letter = letter || text::isLetter(c.first);
    if (letter && text::graphemeCount(word) < 17 && letterKey(word) == letterKey(output)) return std::string(word);
    return std::string(output);
}

namespace {

// The addressee a casual draft greets ("hey nadia" gives "Nadia"), or empty. A comma straight
// after the greeting word ("hi, can we …") says that no name follows it: the next word is the
// message, and "Dear Can," would be nonsense.
std::string draftAddressee(std::string_view draft) {
    const std::vector<std::string_view> words = textops::splitAtWhitespace(draft);
    if (!words.empty() && textops::contains(words.front(), ",")) return "";
    std::vector<std::string_view> pieces;
    for (std::string_view piece : words)
        for (std::string_view part : textops::splitAt(piece, ',')) pieces.push_back(part);
    if (pieces.size() < 2) return "";
    const std::string first = text::lower(pieces[0]);
    if (!casualGreetings().count(first) && first != "hello" && first != "dear" && first != "good") return "";
    std::vector<Char> chars = guardtext::characters(pieces[1]);
    std::size_t from = 0, to = chars.size();
    while (from < to && text::isPunctuation(chars[from].first)) ++from;
    while (to > from && text::isPunctuation(chars[to - 1].first)) --to;
    if (to - from < 2) return "";
    for (std::size_t k = from; k < to; ++k)
        if (!text::isLetter(chars[k].first)) return "";
    const std::string_view name = pieces[1].substr(chars[from].begin, chars[to - 1].end - chars[from].begin);
    if (guardtext::listed(genericAddressees, text::lower(name))) return "";
    return text::capitalizedFirst(name);
}

}  // namespace

std::string formalisingEmail(std::string_view draft, std::string_view output) {
    const std::string_view trimmedStart = text::trimStart(output);
    const std::string_view leading = output.substr(0, output.size() - trimmedStart.size());
    std::string body(trimmedStart);

    // A casual greeting word becomes "Dear" before a name, "Hello" otherwise.
    const std::vector<Char> chars = guardtext::characters(body);
    std::size_t w = 0;
    while (w < chars.size() && text::isLetter(chars[w].first)) ++w;
    if (w > 0) {
        const std::size_t end = chars[w - 1].end;
        if (casualGreetings().count(text::lower(body.substr(0, end)))) {
            const bool nameFollows =
                w + 1 < chars.size() && chars[w].in(body) == " " && text::isLetter(chars[w + 1].first);
            body.replace(0, end, nameFollows ? "Dear" : "Hello");
        }
    }

    const std::string addressee = draftAddressee(draft);
    if (!addressee.empty() && text::lower(body).find(text::lower(addressee)) == std::string::npos) {
        static const text::Regex* salutation = compiled(formalSalutation);
        if (salutation) {
            if (auto m = salutation->find(body)) {
                const std::string_view word = m->group(body, 1);
                const std::string greeting = (word == "Hello" || word == "Hi") ? "Dear" : std::string(word);
                body.replace(m->whole.begin, m->whole.size(), greeting + " " + addressee + ",");
            }
        }
    }

    static const text::Regex* opener = compiled(spokenOpener);
    if (opener)
        body = opener->replaceAll(body, [](const text::Match& m, std::string_view s) {
            return std::string(m.group(s, 1)) + text::upper(m.group(s, 2));
        });
    return std::string(leading) + body;
}

}  // namespace scrivlet::OutputGuard
