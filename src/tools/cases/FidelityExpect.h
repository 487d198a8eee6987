/*
 * Judges one result against one table row. A caller wraps its result with one of the three outcome
 * makers, then passes it with the row to the judge, which returns a plain bool and keeps no state.
 * List results are first narrowed to the lines the row selects, and that narrowed list is used
 * both item by item and joined into one string, depending on the expectation.
 */
#pragma once
// What a fidelity row's result must show, judged the one way for the guard suite and for the
// module tests that walk the rows of their own operation: the caller runs the operation and hands
// its result over as an outcome.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/language/NoteText.h"
#include "core/language/RewriteTrailer.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "tools/cases/FidelityRow.h"

namespace scrivlet::cases {

// An operation's result: a text (or none), a list, or a truth.
struct FidelityOutcome {
    // Having no text differs from having an empty one: only the former satisfies Expect::absent.
    std::optional<std::string> text;
    std::vector<std::string> list;
    bool truth = false;
    bool isList = false;
};

inline FidelityOutcome textOutcome(std::optional<std::string> value) { return {std::move(value), {}, false, false}; }
inline FidelityOutcome listOutcome(std::vector<std::string> value) { return {std::nullopt, std::move(value), false, true}; }
inline FidelityOutcome truthOutcome(bool value) { return {std::nullopt, {}, value, false}; }

// The lines of a list the row looks at.
inline std::vector<std::string> linesOf(const FidelityRow& row, const std::vector<std::string>& all) {
    std::vector<std::string> out;
    for (const auto& line : all) {
        // Any other Lines value keeps every line; order and duplicates survive in all modes.
        if (row.lines == Lines::chose && !line.starts_with("chose:")) continue;
        if (row.lines == Lines::model && RewriteTrailer::isProgramNote(line)) continue;
        out.push_back(line);
    }
    return out;
}

namespace fidelity_detail {

// True for an empty list of values, whereas holdsOne is then false, so a row with no lacks rules
// nothing out.
inline bool holdsAll(std::string_view text, const std::vector<std::string>& values) {
    return std::ranges::all_of(values, [&](const std::string& v) { return text::contains(text, v); });
}
inline bool holdsOne(std::string_view text, const std::vector<std::string>& values) {
    return std::ranges::any_of(values, [&](const std::string& v) { return text::contains(text, v); });
}

}  // namespace fidelity_detail

// Whether the outcome shows what the row expects.
inline bool passes(const FidelityRow& row, const FidelityOutcome& out) {
    using namespace fidelity_detail;
    const auto& v = row.values;
    const std::string first = v.empty() ? std::string() : v.front();
    // Missing text becomes empty here, so the cases that search t also test out.text; otherwise a
    // missing result could pass as an empty one.
    const std::string t = out.text.value_or("");
    const bool textClean = !holdsOne(t, row.lacks);
    const auto items = linesOf(row, out.list);
    const std::string all = text::join(items, row.join);
    const auto itemCount = static_cast<int>(items.size());
    switch (row.expect) {
        // The optional list check uses the whole list, not the lines picked by row.lines.
        case Expect::is: return out.text == first && (!row.listed || out.list == *row.listed);
        case Expect::unchanged: return out.text == row.output;
        case Expect::startsWith: return out.text && t.starts_with(first) && textClean;
        case Expect::endsWith: return out.text && t.ends_with(first) && textClean;
        case Expect::holds: return out.text && holdsAll(t, v) && textClean;
        case Expect::holdsOneOf: return out.text && holdsOne(t, v);
        case Expect::absent: return !out.text;
        case Expect::listIs: return items == v;
        case Expect::firstIs: return !items.empty() && items.front() == first;
        case Expect::listHas:
            return std::ranges::all_of(v, [&](const std::string& value) { return std::ranges::count(items, value) > 0; });
        // A single item must hold all the values, while lacks is checked against every selected
        // item run together.
        case Expect::someItemHolds:
            return std::ranges::any_of(items, [&](const std::string& item) { return holdsAll(item, v); }) &&
                   !holdsOne(text::join(items, ""), row.lacks);
        // An empty selection passes this case, as it does noItemStarts and shorterThan, but it
        // fails firstIs.
        case Expect::noItemHolds:
            return std::ranges::none_of(items, [&](const std::string& item) { return holdsOne(item, v); });
        case Expect::noItemStarts:
            return std::ranges::none_of(items, [&](const std::string& item) {
                return std::ranges::any_of(v, [&](const std::string& value) { return item.starts_with(value); });
            });
        // Values may be spread over different lines, since the search runs on the joined text.
        case Expect::linesHold:
            return holdsAll(all, v) && !holdsOne(all, row.lacks) &&
                   (!row.everyChose ||
                    std::ranges::all_of(items, [](const std::string& line) { return line.starts_with("chose:"); }));
        case Expect::linesHoldOneOf: return holdsOne(all, v);
        case Expect::occursOnce:
            return std::ranges::all_of(v, [&](const std::string& value) { return notetext::occurrences(all, value) == 1; });
        // Both bounds are inclusive: with 2 and 4, counts of 2, 3 and 4 pass.
        case Expect::countIn: return itemCount >= row.atLeast && itemCount <= row.atMost;
        // Here atMost is exclusive and counts graphemes, not bytes: with 10, a line of 9 passes
        // and one of 10 fails.
        case Expect::shorterThan:
            return std::ranges::all_of(items, [&](const std::string& line) {
                return static_cast<int>(text::graphemeCount(line)) < row.atMost;
            });
        case Expect::isTrue: return out.truth;
        case Expect::isFalse: return !out.truth;
    }
    return false;
}

}  // namespace scrivlet::cases
