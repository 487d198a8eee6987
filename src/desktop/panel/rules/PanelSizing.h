#pragma once
// How big the caret panel's body is for what its row shows: pure rules over measured widths and
// line counts, so they give the same numbers wherever the measures come from (the kit's pinned
// fonts in the panel, plain numbers in tests).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Models.h"
#include "desktop/panel/rules/PanelText.h"

namespace scrivlet::panel {

// Measures of the status line's font.
struct TextMeasure {
    std::function<double(std::string_view)> width;                 // one line, not rounded
    std::function<double(std::string_view, double)> wrappedHeight;  // wrapped by words at a width
    double lineHeight = 1;                                          // whole points

    // The lines a text takes at a width, clamped to lo…hi (an empty text is one line).
    int lines(std::string_view text, double width, int lo, int hi) const;
};

// What the row shows besides the status text.
struct Chrome {
    bool brand = true;
    std::optional<double> icon;    // the status icon's width, when it shows
    std::optional<double> mascot;  // the mascot's width, when it shows
    std::optional<double> hint;    // the follow-up hint's width, when it shows
};
double addedChrome(const Chrome& chrome);

struct StreakContent {
    int days = 0;
    double headWidth = 0;
};

struct SizingInput {
    PanelLayout layout = PanelLayout::register_;
    bool isError = false;
    double chrome = 0;  // addedChrome of the row as it shows
    bool statusShown = false;
    std::string statusText;
    std::vector<std::string> notes;  // the shown notes of a result
    std::optional<std::string> noticeText;
    std::optional<std::string> tail;       // the notice's tail, when it shows
    std::optional<StreakContent> streak;   // the streak celebration, when it shows
    bool undoShown = false;
    double trackWidth = 0;  // the cell track's fitting width
    BadgeStyle style = BadgeStyle::chevron;
    double cellWidth = 72;
    double hintWidth = 38;
};

struct SizeDecision {
    double width = 0;
    double height = 0;
    double labelWidth = 0;            // the status label's wrapping width; 0: none
    std::optional<int> labelLines;    // errors: the lines the label may show
    bool notice = false;              // the notice rule, which never animates
    bool hideTail = false;            // a streak notice too wide for its tail
    std::string log;
};

SizeDecision decideSize(const SizingInput& in, const TextMeasure& measure);

}  // namespace scrivlet::panel
