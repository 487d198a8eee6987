#include "desktop/windows/onboarding/DraftBox.h"

#include <QPainter>
#include <QPainterPath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"

namespace scrivlet::onboarding {

DraftBox::DraftBox(double minimumHeight, QWidget* parent) : QWidget(parent) {
    setMinimumHeight(int(minimumHeight));
}

void DraftBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::Appearance a = kit::Theme::effective(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath box;
    box.addRoundedRect(r, 12, 12);
    p.fillPath(box, kit::withAlpha(kit::Brand::hudRaised().resolve(a), kit::Brand::hudRaised().resolve(a).alphaF() * 0.5));
    p.setPen(QPen(kit::Brand::hudRaisedEdge().resolve(a), 1));
    p.drawPath(box);
}

}  // namespace scrivlet::onboarding
