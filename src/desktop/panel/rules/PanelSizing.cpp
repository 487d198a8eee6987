#include "desktop/panel/rules/PanelSizing.h"
#include "core/text/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace scrivlet::panel {
namespace {

constexpr double kErrorWidth = 392;
constexpr double kPromptMax = 470;
constexpr double kNoticeMin = 392;
constexpr double kNoticeMax = 470;
constexpr double kStreakMax = 580;
constexpr double kRegisterGrowth = 300;


double longestNote(const std::vector<std::string>& notes, const TextMeasure& m) {
    double longest = 0;
    for (std::size_t i = 0; i < notes.size() && i < 5; ++i)
        longest = std::max(longest, std::ceil(m.width(std::string(kBullet) + notes[i])));
    return longest;
}

SizeDecision noticeRule(const SizingInput& in, const TextMeasure& m) {
    SizeDecision d;
    d.notice = true;
    double tail = in.tail ? std::ceil(m.width(*in.tail)) + 6 : 0;
    double content = 0, cap = kNoticeMax;
    if (in.streak) {
        const int n = std::max(in.streak->days, 0);
        content = std::ceil(in.streak->headWidth + 18 + 9 + 16.0 * n + 5.0 * std::max(n - 1, 0));
        cap = kStreakMax;
        if (in.chrome + tail + content > kStreakMax) {
            d.hideTail = in.tail.has_value();
            tail = 0;
        }
    } else {
        content = std::ceil(m.width(in.noticeText.value_or("")));
    }
    const double need = tail + content + in.chrome;
    d.width = std::min(cap, std::max(need, kNoticeMin));
    d.height = kLineBodyHeight;
    d.log = text::format("  panel: notice needs %.0f \u2192 %.0fx%.0f", need, d.width, d.height);
    return d;
}

SizeDecision errorRule(const SizingInput& in, const TextMeasure& m) {
    SizeDecision d;
    const double w = kErrorWidth - in.chrome;
    const int k = m.lines(in.statusText, w, 1, 5);
    d.labelLines = k;
    d.labelWidth = w;
    d.width = kErrorWidth;
    d.height = kLineBodyHeight + m.lineHeight * (k - 1);
    d.log = text::format("  panel: error needs %d line(s) \u2192 %.0fx%.0f", k, d.width, d.height);
    return d;
}

SizeDecision promptRule(const SizingInput& in, const TextMeasure& m) {
    SizeDecision d;
    const double base = promptWidth(in.style);
    if (in.notes.empty()) {
        d.width = base;
        if (in.statusShown && !in.statusText.empty())
            d.width = std::min(std::max(base, std::ceil(m.width(in.statusText)) + in.chrome + 6), kPromptMax);
        d.height = kLineBodyHeight;
        return d;
    }
    const double longest = longestNote(in.notes, m);
    const double need = in.chrome + longest + 6;
    d.width = std::min(std::max(need, base), kPromptMax);
    const int k = m.lines(bulleted(in.notes), d.width - in.chrome - 6, 1, 10);
    d.height = kLineBodyHeight + m.lineHeight * (k - 1);
    d.labelWidth = d.width - in.chrome;
    d.log = text::format("  panel: note needs %.0f on one line, chrome %.0f \u2192 %.0fx%.0f", longest + 6, in.chrome,
                   d.width, d.height);
    return d;
}

SizeDecision registerRule(const SizingInput& in, const TextMeasure& m) {
    SizeDecision d;
    const double full = registerWidth(in.style, in.cellWidth, in.hintWidth);
    if (in.notes.empty()) {
        d.width = in.undoShown ? full : registerWorkingWidth(in.style, in.cellWidth);
        d.height = kRegisterBodyHeight;
        return d;
    }
    const double track = std::ceil(in.trackWidth) + 6;
    const double need = track + in.chrome + longestNote(in.notes, m) + 6;
    d.width = std::min(std::max(need, full), full + kRegisterGrowth);
    const double w = d.width - in.chrome - track - 6;
    const int k = m.lines(bulleted(in.notes), w, 1, 10);
    d.height = kRegisterBodyHeight + m.lineHeight * (k - 1);
    d.labelWidth = w;
    d.log = text::format("  panel: flagged note needs %.0f with track %.0f \u2192 %.0fx%.0f over %d line(s)", need, track,
                   d.width, d.height, k);
    return d;
}

}  // namespace

int TextMeasure::lines(std::string_view text, double width, int lo, int hi) const {
    double height = text.empty() ? lineHeight : wrappedHeight(text, std::max(width, 1.0));
    const double count = std::ceil(height / std::max(lineHeight, 1.0));
    if (!(count >= lo)) return lo;  // also for a measure that answered not a number
    return count > hi ? hi : int(count);
}

double addedChrome(const Chrome& c) {
    double total = c.brand ? 33 : 10;
    if (c.icon) total += std::ceil(*c.icon) + 6;
    if (c.mascot) total += *c.mascot + 6;
    total += 6;
    if (c.hint) total += std::ceil(*c.hint) + 6;
    return total + 38 + 6 + 1;
}

SizeDecision decideSize(const SizingInput& in, const TextMeasure& measure) {
    if (in.noticeText) return noticeRule(in, measure);
    if (in.isError) return errorRule(in, measure);
    return in.layout == PanelLayout::prompt ? promptRule(in, measure) : registerRule(in, measure);
}

}  // namespace scrivlet::panel
