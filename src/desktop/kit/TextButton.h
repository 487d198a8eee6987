#pragma once
// A borderless button that is only its title, in a font and colour its owner sets: the segments
// of the segment picker and the tabs of the underline tabs. Its owner says which one is chosen, and
// assistive technology hears it as a radio button or a page tab in that state.
#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include "desktop/kit/Accessibility.h"

namespace scrivlet::kit {

class TextButton final : public QAbstractButton, public Accessibility::Control {
    Q_OBJECT

public:
    explicit TextButton(const QString& title, QWidget* parent = nullptr);
    void setTitleStyle(const QFont& font, const QColor& color);
    const QColor& titleColor() const { return color_; }
    // The title's own width, rounded up (the button's natural width).
    int titleWidth() const;
    QSize sizeHint() const override;

    void setAccessibleRole(QAccessible::Role role) { role_ = role; }
    void setChosen(bool chosen);
    bool chosen() const { return chosen_; }
    QAccessible::Role accessibleRole() const override { return role_; }
    QAccessible::State accessibleState() const override;
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
    QAccessible::Role role_ = QAccessible::Button;
    bool chosen_ = false;
};

}  // namespace scrivlet::kit
