#include "core/guard/CurrencyTimeRepairs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/guard/Extractors.h"
#include "core/language/GuardText.h"
#include "core/text/Strings.h"
#include "core/text/TermStarts.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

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

namespace {

// The draft's amounts by value, so that each amount of the answer finds the draft amounts that
// share a value without going through all of them (thousands of amounts made that quadratic).
// Values within the matching tolerance of each other are rare, so a search visits few groups.
class DraftAmounts {
public:
    struct First {
        std::size_t at = SIZE_MAX;  // its place among the draft's amounts
        std::string raw;            // the amount as the draft has it
        void take(const First& other) {
            if (other.at < at) *this = other;
        }
    };
    struct Group {
        First first;        // the first draft amount with this value
        First firstMarked;  // the first one with a currency
        std::set<std::string> markings;
    };

    // The draft's amounts are read one at a time: a long draft's list would cost many times its size.
    explicit DraftAmounts(std::string_view draft) {
        std::size_t k = 0;
        if (!forEachMoney(draft, [&](const Money& m) {
                for (double v : m.values) {
                    Group& g = byValue_[v];
                    if (g.first.at == SIZE_MAX) g.first = First{k, m.raw};
                    if (m.marking != "|" && g.firstMarked.at == SIZE_MAX) g.firstMarked = First{k, m.raw};
                    g.markings.insert(m.marking);
                }
                ++k;
            }))
            byValue_.clear();
    }

// Calls f for each group whose value is the same number as one of the amount's values.
    template <class F>
    void sharing(const Money& m, F&& f) const {
        for (double y : m.values) {
            for (auto it = byValue_.upper_bound(y - 0.001); it != byValue_.end() && it->first < y + 0.001; ++it)
                if (sameNumber(it->first, y)) f(it->second);
        }
    }

private:
    std::map<double, Group> byValue_;
};

}  // namespace

namespace {

// Whether the text has a decimal digit (what `\d` matches): every amount has one.
bool holdsDigit(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b >= '0' && b <= '9') return true;
            ++i;
        } else if (text::isDigit(text::nextScalar(text, i))) {
            return true;
        }
    }
    return false;
}

constexpr std::array<std::string_view, 15> currencyNames{"usd",    "eur",   "gbp",   "brl",   "cad",
                                                         "aud",    "chf",   "jpy",   "inr",   "dollar",
                                                         "pound",  "quid",  "bucks", "reais", "yen"};

// Whether the case-folded text holds one of the currency words.
bool holdsCurrencyWord(std::string_view text) {
    const std::vector<bool> held = text::foldedHolds(currencyNames, text);
    return std::find(held.begin(), held.end(), true) != held.end();
}

// Whether the text may hold an amount marked with a currency: every amount has a digit, and every
// marking of moneyPattern has a currency sign or one of its currency words, in any case. Bare
// numbers are never changed, so a rewrite without any marking is passed over without reading its
// amounts.
bool mayMarkCurrency(std::string_view text) {
    if (!holdsDigit(text)) return false;
    for (std::string_view sign : {"\u00A3", "$", "\u20AC", "\u00A5", "\u20B9"})
        if (textops::contains(text, sign)) return true;
    return holdsCurrencyWord(text);
}

}  // namespace

std::string restoringCurrency(std::string_view draft, std::string_view output) {
    if (!mayMarkCurrency(output)) return std::string(output);
    const DraftAmounts byValue(draft);
    // The amounts are apart and in text order, so the text is put together in one pass.
    std::string result;
    std::size_t copied = 0;
    const bool whole = forEachMoney(output, [&](const Money& m) {
        if (m.marking == "|") return;  // never adds a currency to a bare number
        bool shared = false, markedAlike = false;
        DraftAmounts::First first, firstMarked;
        byValue.sharing(m, [&](const DraftAmounts::Group& g) {
            shared = true;
            markedAlike = markedAlike || g.markings.count(m.marking) > 0;
            first.take(g.first);
            firstMarked.take(g.firstMarked);
        });
        if (!shared || markedAlike) return;
        result.append(output.substr(copied, m.bytes.begin - copied));
        result.append(firstMarked.at != SIZE_MAX ? firstMarked.raw : first.raw);
        copied = m.bytes.end;
    });
    if (!whole) return std::string(output);
    result.append(output.substr(copied));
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
