/*
 * Builds parentless Qt widgets that the caller must place in a layout or own. Text colours are
 * bound through the theme, not set once, while fonts are fixed at creation.
 */
#include "desktop/windows/SettingsWidgets.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QWidget>
#include <vector>

#include "desktop/kit/WrappingLabel.h"
#include "desktop/panel/CardButton.h"

namespace scrivlet::windows::SettingsWidgets {

QLabel* label(const QString& text, double size, kit::Weight weight, const kit::DynamicColor& color) {
    auto* l = new QLabel(text);
    l->setFont(kit::Fonts::system(size, weight));
    kit::Theme::bindTextColor(l, color);
    return l;
}

kit::WrappingLabel* wrapping(const QString& text, double size, double width, const kit::DynamicColor& color) {
    auto* l = new kit::WrappingLabel(text, width);
    l->setFont(kit::Fonts::system(size));
    kit::Theme::bindTextColor(l, color);
    return l;
}

QLabel* listHeading(const QString& text, bool empty) {
    // The look is chosen once from the flag, so a list that gains its first item or loses its last
    // needs a new heading.
    return empty ? label(text, 12, kit::Weight::regular, kit::SystemColor::secondaryLabel())
                 : label(text, 12, kit::Weight::semibold, kit::SystemColor::label());
}

QWidget* buttonRow(const std::vector<QWidget*>& leading, const QString& button, std::function<void()> action, double width) {
    auto* row = new QWidget;
    row->setFixedWidth(static_cast<int>(width));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* w : leading) layout->addWidget(w, 0, Qt::AlignVCenter);
    // The stretch sits between the leading items and the button and takes the spare width, which
    // keeps the button at the far edge even when leading is empty. Adding the widgets to the
    // layout makes the row their parent.
    layout->addStretch(1);
    layout->addWidget(new panel::CardButton(button, std::move(action)), 0, Qt::AlignVCenter);
    return row;
}

}  // namespace scrivlet::windows::SettingsWidgets
