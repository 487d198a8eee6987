#include "core/guard/CurrencyTimeRepairs.h"

#include <charconv>
#include <map>
#include <tuple>
#include <vector>

#include "core/guard/Extractors.h"
#include "core/language/GuardText.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

bool shareValue(const Money& a, const Money& b) {
    for (double x : a.values)
        for (double y : b.values)
            if (sameNumber(x, y)) return true;
    return false;
}

using TimeKey = std::tuple<int, std::string, std::string>;

TimeKey keyOf(const text::Match& m, std::string_view text) {
    const std::string_view hourText = m.group(text, 1);
    int hour = -1;
    int v = 0;
    const auto [end, ec] = std::from_chars(hourText.data(), hourText.data() + hourText.size(), v);
    if (ec == std::errc() && end == hourText.data() + hourText.size()) hour = v;
    const std::string minutes = m.matched(2) ? std::string(m.group(text, 2)) : std::string("00");
    return {hour, minutes, text::lower(m.group(text, 3))};
}

// Whether the time that ends at byte offset `end` closes its sentence.
bool endsSentence(std::string_view output, std::size_t end) {
    const std::string_view after = output.substr(end);
    std::size_t k = 0;
    while (k < after.size() && after[k] == ' ') ++k;
    if (k == after.size() || after[k] == '\n') return true;
    if (k == 0) return false;
    std::size_t i = k;
    const char32_t next = text::nextScalar(after, i);
    return text::isLetter(next) && text::isUppercase(next);
}

}  // namespace

std::string restoringCurrency(std::string_view draft, std::string_view output) {
    const std::vector<Money> draftAmounts = monies(draft);
    const std::vector<Money> outputAmounts = monies(output);
    std::string result(output);
    for (auto it = outputAmounts.rbegin(); it != outputAmounts.rend(); ++it) {
        const Money& m = *it;
        if (m.marking == "|") continue;  // never adds a currency to a bare number
        std::vector<const Money*> matches;
        for (const Money& d : draftAmounts)
            if (shareValue(d, m)) matches.push_back(&d);
        if (matches.empty()) continue;
        bool markedAlike = false;
        for (const Money* d : matches) markedAlike = markedAlike || d->marking == m.marking;
        if (markedAlike) continue;
        const Money* chosen = matches.front();
        for (const Money* d : matches) {
            if (d->marking != "|") {
                chosen = d;
                break;
            }
        }
        result.replace(m.bytes.begin, m.bytes.size(), chosen->raw);
    }
    return result;
}

std::string restoringTimes(std::string_view draft, std::string_view output) {
    static const text::Regex* const re = compiled(clockPattern);
    if (!re) return std::string(output);
    std::map<TimeKey, std::string> spelling;
    for (const text::Match& m : re->findAll(draft)) spelling.try_emplace(keyOf(m, draft), std::string(m.str(draft)));
    if (spelling.empty()) return std::string(output);
    const std::vector<text::Match> found = re->findAll(output);
    std::string result(output);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const auto entry = spelling.find(keyOf(*it, output));
        if (entry == spelling.end()) continue;
        const std::string_view typed = it->str(output);
        if (typed == entry->second) continue;
        std::string replacement = entry->second;
        if (!typed.empty() && typed.back() == '.' && (replacement.empty() || replacement.back() != '.') &&
            endsSentence(output, it->whole.end))
            replacement += '.';
        result.replace(it->whole.begin, it->whole.size(), replacement);
    }
    return result;
}

}  // namespace scrivlet::OutputGuard
