#include "desktop/windows/onboarding/DraftBox.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/windows/onboarding/TypingLabel.h"

namespace scrivlet::onboarding {

DraftBox::DraftBox(double minimumHeight, QWidget* parent) : QWidget(parent) {
    setMinimumHeight(int(minimumHeight));
}

DraftBox* DraftBox::around(TypingLabel* draft, double width, double minimumHeight) {
    auto* box = new DraftBox(minimumHeight);
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(14, 13, 14, 13);
    inside->addWidget(draft);
    inside->addStretch(1);
    draft->setWrapWidth(width - 28);
    draft->setInstantly("");
    return box;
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
