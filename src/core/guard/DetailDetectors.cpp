#include "core/guard/DetailDetectors.h"

#include <algorithm>
#include <set>

#include "core/guard/Extractors.h"
#include "core/language/GuardText.h"

namespace scrivlet::OutputGuard {

using guardtext::addOnce;

namespace {

bool supported(const std::vector<double>& figureValues, const std::vector<double>& numbers) {
    for (double v : figureValues)
        for (double n : numbers)
            if (sameNumber(v, n)) return true;
    return false;
}

}  // namespace

std::vector<std::string> lostDetails(std::string_view draft, std::string_view output) {
    std::vector<std::string> out;
    const std::vector<double> outputNumbers = values(output);
    for (const Figure& f : figures(draft)) {
        if (isEnumeration(f, draft) || supported(f.values, outputNumbers)) continue;
        addOnce(out, f.raw);
    }
    std::set<std::string> kept;
    for (const DateTerm& t : dateTerms(output, true, false)) kept.insert(t.canon);
    for (const DateTerm& t : dateTerms(draft, true, false))
        if (!kept.count(t.canon)) addOnce(out, t.typed);
    // A link the draft gives twice and the rewrite lost is reported twice.
    for (const std::string& link : urls(draft))
        if (output.find(link) == std::string_view::npos) out.push_back(link);
    return out;
}

std::vector<std::string> addedFigures(std::string_view draft, std::string_view output) {
    std::vector<std::string> out;
    const std::vector<double> draftNumbers = values(draft);
    for (const Figure& f : figures(output)) {
        if (isEnumeration(f, output) || supported(f.values, draftNumbers)) continue;
        addOnce(out, f.raw);
    }
    for (const std::string& w : words(output)) {
        if (w == "one") continue;
        const auto v = cardinalValue(w);
        if (!v || supported({*v}, draftNumbers)) continue;
        addOnce(out, w);
    }
    if (!mentionsCurrency(draft))
        for (std::string_view word : currencyWords)
            if (has(word, output)) addOnce(out, std::string(word));
    return out;
}

std::vector<std::string> addedDates(std::string_view draft, std::string_view output) {
    std::set<std::string> named;
    for (const DateTerm& t : dateTerms(draft, true, true)) named.insert(t.canon);
    std::vector<std::string> out;
    for (const DateTerm& t : dateTerms(output, false, false))
        if (!named.count(t.canon)) addOnce(out, t.typed);
    return out;
}

bool mentionsCurrency(std::string_view text) {
    for (std::string_view symbol : {"£", "$", "€", "¥", "₹"})
        if (text.find(symbol) != std::string_view::npos) return true;
    return std::any_of(currencyWords.begin(), currencyWords.end(),
                       [&](std::string_view word) { return has(word, text); });
}

}  // namespace scrivlet::OutputGuard
