#pragma once
// What the figures of the overview, insights and team panes share: the timing curve, the series
// palette, the switch that shows every figure in its final state, number grouping, the rounded
// tile a figure stands in and the small upper-case caption under it.
//
// Every figure is built in its final state; play() only adds animations that lead to that state,
// so a figure that is not played, or whose animation is cut short, shows the same picture.
#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "desktop/kit/Animation.h"
#include "desktop/kit/LayerView.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::kit::Charts {

inline constexpr CubicTiming kEase = kKitEase;

// The series colours in order; the sixth (the label colour at alpha 0.18) serves every later slice.
const std::array<Fill, 6>& palette();
const Fill& paletteColor(std::size_t index);

// When set, figures show their final state without animating (the render modes set it).
bool still();
void setStill(bool on);
// Whether a figure may animate now: not still and motion not reduced.
bool mayAnimate();

// An integer as the user reads it: grouped by the locale's separator ("1,234" in English). The
// account subsystem may install its own formatter; by default the default locale's is used.
std::string grouped(long long n);
void setGrouping(std::function<std::string(long long)> formatter);  // empty: the default

// The rounded tile a figure stands in; the content starts 20 points in and is centred vertically.
LayerView* statTile(QWidget* content, double width, double height);

// A small upper-case caption under a figure. With a width it wraps to at most two lines; without,
// it stays on one line and is clipped (never shortened with an ellipsis).
QLabel* capsCaption(const QString& text, std::optional<double> width = std::nullopt);

}  // namespace scrivlet::kit::Charts
