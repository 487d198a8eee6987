#include "desktop/kit/MenuStyle.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "desktop/kit/Appearance.h"

namespace scrivlet::kit::MenuStyle {

namespace {

constexpr const char* kStatusLine = "scrivletStatusLine";

class FaintDisabledItems final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item || (item->state & State_Enabled)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem drawn = *item;
        // The item the arrow keys (or the pointer) rest on shows the highlight like any other, so
        // the user sees where the keys are; the style would leave a disabled one unmarked.
        if (item->state & State_Selected) {
            drawn.state |= State_Enabled;
            QProxyStyle::drawControl(element, &drawn, painter, widget);
            return;
        }
        // The item's text in its ink, whichever colour group and role the style picks it from;
        // the emboss colour as clear.
        const auto* menu = qobject_cast<const QMenu*>(widget);
        const bool status = menu && isStatusLine(menu->actionAt(item->rect.center()));
        const QColor ink = status ? statusInk(widget) : disabledInk(widget);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) drawn.palette.setColor(group, role, ink);
            drawn.palette.setColor(group, QPalette::Light, Qt::transparent);
        }
        QProxyStyle::drawControl(element, &drawn, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returned) const override {
        if (hint == SH_EtchDisabledText) return 0;
        if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

}  // namespace

QColor disabledInk(const QWidget* menu) { return SystemColor::tertiaryLabel().resolve(menu); }
QColor statusInk(const QWidget* menu) { return SystemColor::secondaryLabel().resolve(menu); }

void markStatusLine(QAction& action) { action.setProperty(kStatusLine, true); }
bool isStatusLine(const QAction* action) { return action && action->property(kStatusLine).toBool(); }

void apply(QMenu& menu) {
    auto* style = new FaintDisabledItems;
    style->setParent(&menu);
    menu.setStyle(style);
}

}  // namespace scrivlet::kit::MenuStyle
