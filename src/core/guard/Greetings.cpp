#include "core/guard/Greetings.h"

#include <algorithm>
#include <vector>

#include "core/language/DraftMeasures.h"
#include "core/language/GuardText.h"
#include "core/language/OutputGuardReaders.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

bool blank(std::string_view line) { return text::trim(line, text::TrimSet::spacesAndTabs).empty(); }

// The words of a sign-off: runs of letters, "'" and "-".
std::vector<std::string> signOffWordsOf(std::string_view s) {
    std::vector<std::string> out;
    std::string run;
    std::size_t i = 0;
    while (i <= s.size()) {
        const std::size_t start = i;
        const char32_t c = i < s.size() ? text::nextScalar(s, i) : (++i, U' ');
        if (text::isLetter(c) || c == U'\'' || c == U'-' || (!run.empty() && text::isMark(c))) {
            run.append(s, start, i - start);
        } else if (!run.empty()) {
            out.push_back(std::move(run));
            run.clear();
        }
    }
    return out;
}

// A line that closes a message: a closing phrase alone, or a closing phrase, a comma and at
// most two further words that end no sentence ("Best regards, Bruno").
bool isClosingLine(std::string_view line) {
    const std::string low = text::lower(textops::trimCharacters(line, ",.! "));
    if (closingLines().count(low)) return true;
    const std::size_t comma = low.find(',');
    if (comma == std::string::npos) return false;
    if (!closingLines().count(std::string(text::trim(std::string_view(low).substr(0, comma)))))
        return false;
    const std::string_view rest = std::string_view(low).substr(comma + 1);
    if (rest.find_first_of(".?!") != std::string_view::npos) return false;
    return textops::splitAt(rest, ' ').size() <= 2;
}

}  // namespace

std::string restoringGreeting(std::string_view draft, std::string_view output) {
    const auto d = greeting(draft);
    const auto o = greeting(output);
    if (!d || !o) return std::string(output);
    const std::string_view dg = draft.substr(d->begin, d->size());
    const std::string_view og = output.substr(o->begin, o->size());
    if (text::lower(dg) == text::lower(og)) return std::string(output);
    std::size_t i = 0;
    const char32_t first = text::nextScalar(og, i);
    const std::string put = text::isUppercase(first) ? text::capitalizedFirst(dg) : std::string(dg);
    std::string result(output);
    result.replace(o->begin, o->size(), put);
    return result;
}

std::string restoringClosingWord(std::string_view draft, std::string_view output) {
    const auto dc = closingWord(draft);
    const auto oc = closingWord(output);
    if (!dc || !oc || *dc == *oc) return std::string(output);
    std::vector<std::string> lines;
    for (std::string_view l : textops::lines(output)) lines.emplace_back(l);
    for (std::size_t k = lines.size(); k-- > 0;) {
        const std::string low = text::lower(textops::trimCharacters(lines[k], ",.! "));
        if (low != *oc && !textops::startsWith(low, *oc + ",")) continue;
        const auto re = guardtext::builtPattern(text::Regex::escape(*oc), text::Regex::caseInsensitive);
        if (const auto m = re ? re->find(lines[k]) : std::nullopt)
            lines[k].replace(m->whole.begin, m->whole.size(), text::capitalizedFirst(*dc));
        return textops::join(lines, "\n");
    }
    return std::string(output);
}

bool rulesAskForSignOff(const std::optional<std::string>& rules) {
    if (!rules) return false;
    const std::string low = text::lower(*rules);
    for (std::string_view line : textops::lines(low))
        for (std::string_view phrase : signOffRuleWords)
            if (textops::contains(line, phrase)) return true;
    return false;
}

std::string strippingInventedSignOff(std::string_view draft, std::string_view output,
                                     const std::optional<std::string>& signer) {
    if (!signOff(draft).empty() || closingWord(draft)) return std::string(output);
    std::vector<std::string_view> lines = textops::lines(output);
    const auto lastNonBlank = [&]() -> std::optional<std::size_t> {
        for (std::size_t k = lines.size(); k-- > 0;)
            if (!blank(lines[k])) return k;
        return std::nullopt;
    };
    bool removed = false;
    bool nameRemoved = false;
    if (signer && !signer->empty()) {
        if (const auto k = lastNonBlank()) {
            const std::string_view name = textops::trimCharacters(lines[*k], " ,.");
            const bool draftNamesSigner = textops::contains(text::lower(draft), text::lower(*signer));
            if (text::equalsIgnoringCase(name, *signer) && !draftNamesSigner) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*k));
                removed = nameRemoved = true;
            }
        }
    }
    if (const auto k = lastNonBlank(); k && *k > 0 && isClosingLine(lines[*k])) {
        const std::string_view t = text::trim(lines[*k], text::TrimSet::spacesAndTabs);
        if (textops::endsWith(t, ",") || textops::contains(lines[*k], ", ") || nameRemoved) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*k));
            removed = true;
        }
    }
    if (!removed) return std::string(output);
    return text::trimmed(textops::join(lines, "\n"));
}

std::string strippingSelfGreeting(std::string_view text, const std::optional<std::string>& signer,
                                  std::string_view draft) {
    if (!signer || signer->empty()) return std::string(text);
    std::vector<std::string_view> lines = textops::lines(text);
    const std::string_view first =
        textops::trimCharacters(text::trim(lines.front(), text::TrimSet::spacesAndTabs), ",.!:;");
    const std::vector<std::string_view> words = textops::splitAt(first, ' ');
    if (words.size() != 2 || !guardtext::listed(selfGreetingWords, text::lower(words[0])) ||
        !text::equalsIgnoringCase(textops::trimCharacters(words[1], ",.!"), *signer))
        return std::string(text);
    const std::string draftFirst =
        text::lower(text::trim(textops::lines(draft).front(), text::TrimSet::spacesAndTabs));
    const std::string signerLow = text::lower(*signer);
    for (std::string_view word : selfGreetingWords)
        if (textops::startsWith(draftFirst, std::string(word) + " " + signerLow)) return std::string(text);
    std::size_t k = 1;
    while (k < lines.size() && blank(lines[k])) ++k;
    return textops::join(std::vector<std::string_view>(lines.begin() + static_cast<std::ptrdiff_t>(k), lines.end()), "\n");
}

bool droppedSignOff(std::string_view draft, std::string_view output) {
    const std::string s = signOff(draft);
    if (s.empty()) return false;
    std::vector<std::string> w;
    for (std::string& word : signOffWordsOf(s))
        if (text::graphemeCount(word) >= 3) w.push_back(text::lower(word));
    if (w.empty()) return false;
    const std::string low = text::lower(output);
    if (w.size() > 1) {
        if (!textops::contains(low, w.back())) return true;
        const std::string_view tail = text::graphemeSuffix(low, 60);
        if (!textops::contains(tail, text::graphemePrefix(w.front(), 5))) return true;
    }
    return std::none_of(w.begin(), w.end(), [&](const std::string& word) { return textops::contains(low, word); });
}

bool droppedGreeting(std::string_view draft, std::string_view output) {
    if (!Prompts::opensWithGreeting(draft) || Prompts::isOnlyGreeting(draft)) return false;
    const std::string low = text::lower(output);
    std::string first;
    std::size_t i = 0;
    while (i < low.size()) {
        const std::size_t start = i;
        const char32_t c = text::nextScalar(low, i);
        if (text::isLetter(c) || (!first.empty() && text::isMark(c))) first.append(low, start, i - start);
        else if (!first.empty()) break;
    }
    return first.empty() || !guardtext::listed(openingWords, first);
}

}  // namespace scrivlet::OutputGuard
