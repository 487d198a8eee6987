/*
 * Draws a button as plain text, with the base class supplying the clicks and keyboard handling.
 * The constructor's font serves both the size hint and the painting, so the text fits the size it
 * asks for.
 */
#include "desktop/windows/onboarding/QuietLink.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"

namespace scrivlet::onboarding {

QuietLink::QuietLink(const QString& title, double pointSize, bool underlined, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    QFont f = kit::Fonts::system(pointSize);
    f.setUnderline(underlined);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize QuietLink::sizeHint() const {
    const QFontMetricsF m(font());
    // Rounds up, then adds 4: a text 70.2 wide asks for 75.
    return {int(std::ceil(m.horizontalAdvance(text()))) + 4, int(std::ceil(m.height())) + 4};
}

void QuietLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(kit::SystemColor::secondaryLabel().resolve(this));
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void QuietLink::changeEvent(QEvent* e) {
    QAbstractButton::changeEvent(e);
    // The colour is resolved at each paint, so a repaint is enough to follow a new palette.
    if (e->type() == QEvent::PaletteChange) update();
}

}  // namespace scrivlet::onboarding
