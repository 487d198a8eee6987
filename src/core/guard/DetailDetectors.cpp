#include "core/guard/DetailDetectors.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/guard/Extractors.h"
#include "core/language/GuardText.h"
#include "core/text/Substrings.h"

namespace scrivlet::OutputGuard {

namespace {

// The numbers a text states, sorted, so that asking whether one of a figure's values is among
// them costs a search instead of a scan: a long text states thousands of figures and numbers.
class Numbers {
public:
    explicit Numbers(std::vector<double> all) : sorted_(std::move(all)) {
        std::erase_if(sorted_, [](double n) { return std::isnan(n); });  // never the same as anything
        std::sort(sorted_.begin(), sorted_.end());
    }

    // Whether any of the values is the same number as one of them.
    bool support(const std::vector<double>& values) const {
        for (double v : values) {
            // sameNumber holds only within a ten-thousandth; the window is wider, and each
            // candidate in it is asked as before.
            for (auto it = std::lower_bound(sorted_.begin(), sorted_.end(), v - 0.0002);
                 it != sorted_.end() && *it <= v + 0.0002; ++it)
                if (sameNumber(v, *it)) return true;
        }
        return false;
    }

private:
    std::vector<double> sorted_;
};

}  // namespace

std::vector<std::string> lostDetails(std::string_view draft, std::string_view output) {
    guardtext::Findings out;
    const Numbers outputNumbers(values(output));
    const auto draftFigures = figures(draft);
    for (const Figure& f : *draftFigures) {
        if (isEnumeration(f, draft) || outputNumbers.support(f.values)) continue;
        out.addOnce(f.raw);
    }
    std::unordered_set<std::string> kept;
    for (const DateTerm& t : dateTerms(output, true, false)) kept.insert(t.canon);
    for (const DateTerm& t : dateTerms(draft, true, false))
        if (!kept.count(t.canon)) out.addOnce(t.typed);
    // A link the draft gives twice and the rewrite lost is reported twice. All are looked up in
    // one pass over the rewrite.
    const std::vector<std::string> links = urls(draft);
    const std::vector<bool> present = text::occurIn(output, links);
    for (std::size_t k = 0; k < links.size(); ++k)
        if (!present[k]) out.add(links[k]);
    return out.take();
}

std::vector<std::string> addedFigures(std::string_view draft, std::string_view output) {
    guardtext::Findings out;
    const Numbers draftNumbers(values(draft));
    const auto outputFigures = figures(output);
    for (const Figure& f : *outputFigures) {
        if (isEnumeration(f, output) || draftNumbers.support(f.values)) continue;
        out.addOnce(f.raw);
    }
    forEachWord(output, [&](std::string_view w) {
        if (w == "one") return;
        const auto v = cardinalValue(w);
        if (!v || draftNumbers.support({*v})) return;
        out.addOnce(std::string(w));
    });
    if (!mentionsCurrency(draft)) {
        const std::vector<bool> named = hasEach(currencyWords, output);
        for (std::size_t k = 0; k < currencyWords.size(); ++k)
            if (named[k]) out.addOnce(std::string(currencyWords[k]));
    }
    return out.take();
}

std::vector<std::string> addedDates(std::string_view draft, std::string_view output) {
    std::unordered_set<std::string> named;
    for (const DateTerm& t : dateTerms(draft, true, true)) named.insert(t.canon);
    guardtext::Findings out;
    for (const DateTerm& t : dateTerms(output, false, false))
        if (!named.count(t.canon)) out.addOnce(t.typed);
    return out.take();
}

bool mentionsCurrency(std::string_view text) {
    for (std::string_view symbol : {"£", "$", "€", "¥", "₹"})
        if (text.find(symbol) != std::string_view::npos) return true;
    return hasAny(currencyWords, text);
}

}  // namespace scrivlet::OutputGuard
