#include "core/formats/WordEdits.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/formats/FormatsText.h"
#include "core/foundation/Log.h"
#include "core/text/Lcs.h"
#include "core/text/Regex.h"
#include "core/text/Unicode.h"

namespace scrivlet::TextWriter {

using namespace formats::detail;

namespace {

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool isSpaceUnit(char16_t u) {
    if (u < 0x80) return u == ' ' || (u >= '\t' && u <= '\r');  // the White_Space characters of ASCII
    if (u >= 0xD800 && u <= 0xDFFF) return false;  // either half of a pair belongs to a word
    return text::isWhiteSpace(static_cast<char32_t>(u));
}

// The anchors' positions in one text, [start, end) in UTF-16 units.
using Places = std::vector<std::pair<std::size_t, std::size_t>>;

// Each anchor searched in order, each search starting where the previous one ended. An empty
// anchor is never found.
std::optional<Places> findInOrder(const std::vector<std::u16string>& anchors, const std::u16string& text) {
    Places places;
    std::size_t pos = 0;
    for (const auto& anchor : anchors) {
        const auto at = anchor.empty() ? std::u16string::npos : text.find(anchor, pos);
        if (at == std::u16string::npos) return std::nullopt;
        places.emplace_back(at, at + anchor.size());
        pos = at + anchor.size();
    }
    return places;
}

// Equal units following (or, backwards, preceding) two positions, at most 40.
std::size_t agreeingAfter(const std::u16string& a, std::size_t i, const std::u16string& b, std::size_t j) {
    std::size_t n = 0;
    while (n < 40 && i + n < a.size() && j + n < b.size() && a[i + n] == b[j + n]) ++n;
    return n;
}
std::size_t agreeingBefore(const std::u16string& a, std::size_t i, const std::u16string& b, std::size_t j) {
    std::size_t n = 0;
    while (n < 40 && n < i && n < j && a[i - 1 - n] == b[j - 1 - n]) ++n;
    return n;
}

// The anchors' places in the rewrite when their places in the field are known: for each anchor
// in turn, the occurrence whose surroundings agree best with the field's (earliest on a tie),
// among those after which the remaining anchors still fit in order.
std::optional<Places> placed(const std::vector<std::u16string>& anchors, const Places& field,
                             const std::u16string& fieldText, const std::u16string& rewrite) {
    const std::size_t k = anchors.size();
    // latest[j]: the latest start from which anchors j… can still be found in order.
    std::vector<std::optional<std::size_t>> latest(k + 1);
    latest[k] = rewrite.size();
    for (std::size_t j = k; j-- > 0;) {
        const auto& anchor = anchors[j];
        if (!latest[j + 1] || anchor.empty() || anchor.size() > *latest[j + 1]) break;
        const auto at = rewrite.rfind(anchor, *latest[j + 1] - anchor.size());
        if (at == std::u16string::npos) break;
        latest[j] = at;
    }
    Places places;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const auto& anchor = anchors[i];
        if (anchor.empty() || !latest[i + 1]) return std::nullopt;
        std::optional<std::size_t> best;
        std::size_t bestScore = 0;
        for (auto at = rewrite.find(anchor, pos); at != std::u16string::npos;) {
            const std::size_t end = at + anchor.size();
            if (end > *latest[i + 1]) break;  // later anchors no longer fit after it
            const std::size_t score = agreeingAfter(fieldText, field[i].second, rewrite, end) +
                                      agreeingBefore(fieldText, field[i].first, rewrite, at);
            if (!best || score > bestScore) {
                best = at;
                bestScore = score;
            }
            const std::size_t next = at + std::max<std::size_t>(anchor.size(), 1);
            if (next > rewrite.size()) break;
            at = rewrite.find(anchor, next);
        }
        if (!best) return std::nullopt;
        places.emplace_back(*best, *best + anchor.size());
        pos = *best + anchor.size();
    }
    return places;
}

void logRewriteMiss(std::string_view rewrite) {
    Log::line("  attachments not found in the rewrite: " + debugQuoted(text::graphemePrefix(rewrite, 160)));
}

// The runs' [start, end) ranges alone, in one vector sized once: a megabyte of short words makes
// hundreds of thousands of runs, and a string a run (or a vector grown by doubling) would touch
// many times the memory of the text itself.
using Runs = std::vector<std::pair<std::size_t, std::size_t>>;
Runs runsOf(std::u16string_view units) {
    std::size_t count = 0;
    bool previous = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool space = isSpaceUnit(units[i]);
        if (i == 0 || space != previous) ++count;
        previous = space;
    }
    Runs out;
    out.reserve(count);
    std::size_t i = 0;
    while (i < units.size()) {
        const bool space = isSpaceUnit(units[i]);
        std::size_t j = i + 1;
        while (j < units.size() && isSpaceUnit(units[j]) == space) ++j;
        out.emplace_back(i, j);
        i = j;
    }
    return out;
}

std::vector<Token> tokensOf(std::u16string_view units) {
    std::vector<Token> out;
    for (const auto& [start, end] : runsOf(units)) out.push_back(Token{text::fromUtf16(units.substr(start, end - start)), start, end});
    return out;
}

// `narrowed` over the text's UTF-16 units, so that the edits of one text convert it only once.
Edit narrowedIn(const Edit& edit, std::u16string_view units) {
    if (edit.start > edit.end || edit.end > units.size()) return edit;
    const std::u16string_view old = units.substr(edit.start, edit.end - edit.start);
    const std::u16string replacement = text::toUtf16(edit.replacement);
    const std::u16string_view now = replacement;

    std::size_t p = 0;
    while (p < old.size() && p < now.size() && old[p] == now[p]) ++p;
    // Narrowing never cuts a surrogate pair in two: a lone half would be written as U+FFFD.
    if (p > 0 && isHighSurrogate(old[p - 1])) --p;
    std::size_t s = 0;
    while (s < old.size() - p && s < now.size() - p && old[old.size() - 1 - s] == now[now.size() - 1 - s]) ++s;
    if (s > 0 && isLowSurrogate(old[old.size() - s])) --s;

    return Edit{edit.start + p, edit.end - s, text::fromUtf16(now.substr(p, now.size() - p - s))};
}

}  // namespace

std::vector<Token> tokens(std::string_view text) { return tokensOf(text::toUtf16(text)); }

Edit narrowed(const Edit& edit, std::string_view text) { return narrowedIn(edit, text::toUtf16(text)); }

std::vector<Edit> edits(std::string_view from, std::string_view to) {
    // Tokens are compared as their UTF-16 units: the conversion never makes a lone surrogate and a
    // run never splits a pair, so equal units are equal text.
    const std::u16string fromUnits = text::toUtf16(from);
    const std::u16string toUnits = text::toUtf16(to);
    const auto a = runsOf(fromUnits);
    const auto b = runsOf(toUnits);
    const std::size_t n = a.size(), m = b.size();
    if (n == 0) return {};
    const auto textA = [&](std::size_t i) {
        return std::u16string_view(fromUnits).substr(a[i].first, a[i].second - a[i].first);
    };
    const auto textB = [&](std::size_t j) {
        return std::u16string_view(toUnits).substr(b[j].first, b[j].second - b[j].first);
    };

    std::vector<Edit> raw;
    // A common opening is aligned whatever the table says (the walk takes equal tokens together),
    // so it is left out of the table. Only above the old cap of four million cells, where the
    // text used to be replaced whole, a common ending is left out too: a reply above a long
    // quoted thread then costs the table of the reply alone.
    std::size_t lead = 0;
    while (lead < n && lead < m && textA(lead) == textB(lead)) ++lead;
    std::size_t trail = 0;
    if ((n + 1) > kExactEditCells / (m + 1))
        while (trail < n - lead && trail < m - lead && textA(n - 1 - trail) == textB(m - 1 - trail)) ++trail;
    const std::size_t rn = n - lead - trail, rm = m - lead - trail;
    if (rn == 0 && rm == 0) {
        // Nothing differs.
    } else if (rn > 0 && (rn + 1) > kMaxEditCells / (rm + 1)) {
        const std::size_t middleStart = rm > 0 ? b[lead].first : 0, middleEnd = rm > 0 ? b[m - 1 - trail].second : 0;
        raw.push_back(Edit{a[lead].first, a[n - 1 - trail].second,
                           text::fromUtf16(std::u16string_view(toUnits).substr(middleStart, middleEnd - middleStart))});
    } else {
        // Tokens compared by identity of their text.
        std::unordered_map<std::u16string_view, int> ids;
        auto idOf = [&](std::u16string_view t) { return ids.try_emplace(t, static_cast<int>(ids.size())).first->second; };
        std::vector<int> x(rn), y(rm);
        for (std::size_t i = 0; i < rn; ++i) x[i] = idOf(textA(lead + i));
        for (std::size_t j = 0; j < rm; ++j) y[j] = idOf(textB(lead + j));

        // The edit being built while the walk is off the common subsequence.
        bool isOpen = false;
        Edit open;
        auto openAt = [&](std::size_t pos) {
            if (isOpen) return;
            open = Edit{pos, pos, {}};
            isOpen = true;
        };
        auto close = [&] {
            if (isOpen) raw.push_back(std::move(open));
            isOpen = false;
        };
        // Where the part in the table ends in the field's text, for what is added after it.
        const std::size_t partEnd = rn > 0 ? a[lead + rn - 1].second : lead > 0 ? a[lead - 1].second : 0;
        std::size_t i = 0, j = 0;
        // On a tie the field's token is dropped first.
        for (const text::LcsStep step : text::lcsWalk(x, y, text::LcsTie::dropFirst)) {
            switch (step) {
            case text::LcsStep::both:
                close();
                ++i;
                ++j;
                break;
            case text::LcsStep::first:
                openAt(a[lead + i].first);
                open.end = a[lead + i].second;
                ++i;
                break;
            case text::LcsStep::second:
                openAt(i < rn ? a[lead + i].first : partEnd);
                open.replacement += text::fromUtf16(textB(lead + j));
                ++j;
                break;
            }
        }
        close();
    }

    std::vector<Edit> out;
    for (const auto& edit : raw) {
        auto e = narrowedIn(edit, fromUnits);
        if (e.start != e.end || !e.replacement.empty()) out.push_back(std::move(e));
    }
    return out;
}

std::optional<std::vector<Edit>> editsAround(const std::vector<std::string>& names, std::string_view from,
                                             std::string_view to, const std::vector<Range16>& anchors) {
    const std::u16string field = text::toUtf16(from);
    const std::u16string rewrite = text::toUtf16(to);
    std::vector<std::u16string> texts;
    for (const auto& name : names) texts.push_back(text::toUtf16(name));
    const std::size_t k = texts.size();

    // Known ranges count only when each holds its anchor's text and they follow one another.
    bool rangesHold = !anchors.empty() && anchors.size() == k;
    for (std::size_t i = 0; rangesHold && i < k; ++i) {
        const auto& r = anchors[i];
        rangesHold = r.location <= field.size() && r.length <= field.size() - r.location &&
                     field.compare(r.location, r.length, texts[i]) == 0 &&
                     (i == 0 || anchors[i - 1].end() <= r.location);
    }

    Places inField, inRewrite;
    if (rangesHold) {
        for (const auto& r : anchors) inField.emplace_back(r.location, r.end());
        auto found = placed(texts, inField, field, rewrite);
        if (!found) {
            logRewriteMiss(to);
            return std::nullopt;
        }
        inRewrite = std::move(*found);
    } else if (k > 0) {
        auto found = findInOrder(texts, field);
        if (!found) {
            std::vector<std::string> shown;
            for (const auto& name : names) shown.push_back("\"" + std::string(text::graphemePrefix(name, 30)) + "\"");
            Log::line("  attachments not found in the field's text (" + std::to_string(field.size()) +
                      " chars): " + join(shown, ", "));
            return std::nullopt;
        }
        inField = std::move(*found);
        found = findInOrder(texts, rewrite);
        if (!found) {
            logRewriteMiss(to);
            return std::nullopt;
        }
        inRewrite = std::move(*found);
    }

    std::vector<Edit> out;
    for (std::size_t g = 0; g <= k; ++g) {
        const std::size_t fieldStart = g == 0 ? 0 : inField[g - 1].second;
        const std::size_t fieldEnd = g == k ? field.size() : inField[g].first;
        const std::size_t rewriteStart = g == 0 ? 0 : inRewrite[g - 1].second;
        const std::size_t rewriteEnd = g == k ? rewrite.size() : inRewrite[g].first;
        const auto oldGap = std::u16string_view(field).substr(fieldStart, fieldEnd - fieldStart);
        const auto newGap = std::u16string_view(rewrite).substr(rewriteStart, rewriteEnd - rewriteStart);
        if (oldGap != newGap) out.push_back(Edit{fieldStart, fieldEnd, text::fromUtf16(newGap)});
    }
    return out;
}

std::string normalised(std::string_view input) {
    std::string s = replaceAll(input, "**", "");
    for (std::string_view mark : {"## ", "# ", "- ", "\u2022"}) s = replaceAll(s, mark, "");
    static const text::Regex numbering(R"re((?m)^\s*\d+[.)]\s)re");
    s = numbering.replaceAll(s, "");
    s = replaceAll(replaceAll(s, "\u2019", "'"), "\u2018", "'");
    s = replaceAll(replaceAll(s, "\u201C", "\""), "\u201D", "\"");

    std::string joined;
    std::size_t i = 0, wordStart = std::string::npos;
    auto endWord = [&](std::size_t end) {
        if (wordStart == std::string::npos) return;
        if (!joined.empty()) joined += ' ';
        joined.append(s, wordStart, end - wordStart);
        wordStart = std::string::npos;
    };
    while (i < s.size()) {
        const std::size_t at = i;
        if (text::isWhiteSpace(text::nextScalar(s, i)))
            endWord(at);
        else if (wordStart == std::string::npos)
            wordStart = at;
    }
    endWord(s.size());
    return text::lower(joined);
}

std::string squeezed(std::string_view text) {
    const std::string s = normalised(text);
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        if (!text::isWhiteSpace(text::nextScalar(s, i))) out.append(s, at, i - at);
    }
    return out;
}

std::string verificationNeedle(std::string_view input) {
    std::string_view first = input;
    for (std::string_view piece : split(input, '\n')) {
        if (!piece.empty()) {
            first = piece;
            break;
        }
    }
    first = text::trim(first);
    if (text::graphemeCount(first) >= 8) return std::string(text::graphemePrefix(first, 40));
    return std::string(text::graphemePrefix(text::trim(input), 24));
}

bool appended(std::string_view draft, std::string_view rewrite, std::string_view now) {
    const std::string d = normalised(draft), n = normalised(now), r = normalised(rewrite);
    const std::size_t dCount = text::graphemeCount(d);
    if (dCount < 24 || n.empty() || !contains(n, d)) return false;
    const auto share = static_cast<std::size_t>(0.8 * static_cast<double>(text::graphemeCount(r)));
    return text::graphemeCount(n) >= dCount + share;
}

std::optional<std::string> splice(std::string_view rewrite, std::string_view draft, std::string_view full,
                                  const std::optional<Range16>& range) {
    if (range) {
        std::u16string units = text::toUtf16(full);
        const std::u16string draftUnits = text::toUtf16(draft);
        if (range->location <= units.size() && range->length <= units.size() - range->location &&
            units.compare(range->location, range->length, draftUnits) == 0) {
            units.replace(range->location, range->length, text::toUtf16(rewrite));
            return text::fromUtf16(units);
        }
    }
    if (draft.empty()) return std::nullopt;
    const auto at = full.find(draft);
    if (at == std::string_view::npos) return std::nullopt;
    std::string out(full);
    out.replace(at, draft.size(), rewrite);
    return out;
}

}  // namespace scrivlet::TextWriter
