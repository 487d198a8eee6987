#pragma once
// Small builders shared by the Settings tab's views: labels in the pane's type scale, a row of an
// item with a button at its trailing edge.
#include <QLabel>
#include <QString>
#include <functional>
#include <vector>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"

class QWidget;

namespace scrivlet::kit {
class WrappingLabel;
}

namespace scrivlet::windows::SettingsWidgets {

QLabel* label(const QString& text, double size, kit::Weight weight, const kit::DynamicColor& color);
// A word-wrapped label at a preferred width.
kit::WrappingLabel* wrapping(const QString& text, double size, double width,
                             const kit::DynamicColor& color = kit::SystemColor::secondaryLabel());
// The heading of a list: secondary and regular while the list is empty, else semibold.
QLabel* listHeading(const QString& text, bool empty);
// `leading` (an icon, a name…) and a text button pushed to the trailing edge, `width` wide.
QWidget* buttonRow(const std::vector<QWidget*>& leading, const QString& button, std::function<void()> action, double width);
}  // namespace scrivlet::windows::SettingsWidgets
