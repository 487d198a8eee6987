#include "desktop/kit/MenuStyle.h"

#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "desktop/kit/Appearance.h"

namespace scrivlet::kit::MenuStyle {

namespace {

class FaintDisabledItems final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item || (item->state & State_Enabled)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The item's text in the faint ink, whichever colour group and role the style picks it
        // from; the emboss colour as clear.
        QStyleOptionMenuItem faint = *item;
        const QColor ink = disabledInk(widget);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) faint.palette.setColor(group, role, ink);
            faint.palette.setColor(group, QPalette::Light, Qt::transparent);
        }
        QProxyStyle::drawControl(element, &faint, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returned) const override {
        if (hint == SH_EtchDisabledText) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

}  // namespace

QColor disabledInk(const QWidget* menu) { return SystemColor::tertiaryLabel().resolve(menu); }

void apply(QMenu& menu) {
    auto* style = new FaintDisabledItems;
    style->setParent(&menu);
    menu.setStyle(style);
}

}  // namespace scrivlet::kit::MenuStyle
