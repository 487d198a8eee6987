#include "desktop/windows/onboarding/BeforeLine.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::onboarding {

namespace {
constexpr const char* kLead = "Before  ";
constexpr double kFade = 0.25;
}  // namespace

BeforeLine::BeforeLine(int maxLines, QWidget* parent) : QWidget(parent), maxLines_(maxLines) {
    // It truncates rather than widening what holds it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layer_.setFrameCallback([this] { update(); });
}

void BeforeLine::show(const std::string& text, bool animated) {
    text_ = text;
    updateGeometry();
    if (animated && !kit::Motion::reduced()) {
        layer_.add("fade", kit::Animation::basic("opacity", presentedOpacity(), 1, kFade));
    } else {
        layer_.remove("fade");
    }
    alpha_ = 1;
    update();
}

void BeforeLine::setAlpha(double alpha) {
    layer_.remove("fade");
    alpha_ = alpha;
    update();
}

// "Before" in semibold, then the draft struck through, both in the secondary label colour, the
// draft's line ends folded into spaces; cut short at the tail of the last line.
kit::AttributedText BeforeLine::attributed() const {
    const QColor ink = kit::SystemColor::secondaryLabel().resolve(this);
    QFont struck = kit::Fonts::system(12);
    struck.setStrikeOut(true);
    const double width = std::max(1, this->width());
    const QFont leadFont = kit::Fonts::system(11, kit::Weight::semibold);
    const double lead = kit::Fonts::textWidth(leadFont, QString::fromUtf8(kLead));
    // The draft wraps in the room after the lead on the first line; later lines take the width.
    QString draft = QString::fromStdString(text_).simplified();
    QStringList lines = kit::WrappingLabel::wrap(draft, struck, std::max(1.0, width - lead), 1);
    kit::AttributedText out;
    out.append(QString::fromUtf8(kLead), leadFont, ink);
    if (maxLines_ <= 1 || lines.isEmpty() || lines.front() == draft) {
        out.append(lines.isEmpty() ? QString() : lines.front(), struck, ink);
        return out;
    }
    QStringList first = kit::WrappingLabel::wrap(draft, struck, std::max(1.0, width - lead), 0);
    const QString head = first.front();
    const QString rest = draft.mid(head.size()).trimmed();
    const QStringList tail = kit::WrappingLabel::wrap(rest, struck, width, maxLines_ - 1);
    out.append(head, struck, ink);
    for (const QString& line : tail) out.append(QStringLiteral("\n") + line, struck, ink);
    return out;
}

QSize BeforeLine::sizeHint() const {
    const QSizeF s = attributed().size();
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

void BeforeLine::paintEvent(QPaintEvent*) {
    const double opacity = presentedOpacity();
    if (opacity <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setOpacity(opacity);
    attributed().draw(p, QPointF(0, 0));
}

void BeforeLine::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) update();
}

}  // namespace scrivlet::onboarding
