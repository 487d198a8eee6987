/*
 * Plays a key press as two timed halves and paints the key from its current state. tap() waits out
 * its delay, press() marks the key pressed and starts the shrink, and a second timer calls
 * release(), which clears the mark and starts the spring back. The pressed and emphasised flags
 * choose colours, border and skirt in paintEvent(), while the layer supplies only the scale.
 */
#include "desktop/windows/onboarding/KeyCapView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Blur.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/windows/onboarding/DemoSteps.h"

namespace scrivlet::onboarding {

namespace {
constexpr double kRadius = 11;
// The skirt sits 3 below the face at rest and 1 while pressed, so the visible lower edge gets
// thinner as the key goes down.
constexpr double kSkirtDrop = 3;
constexpr double kPressedSkirtDrop = 1;
constexpr double kPressedScale = 0.94;
constexpr kit::Spring kSpringBack{1, 520, 26};

QPainterPath rounded(const QRectF& r) {
    QPainterPath p;
    p.addRoundedRect(r, kRadius, kRadius);
    return p;
}
}  // namespace

KeyCapView::KeyCapView(const std::string& title, double width, double height, QWidget* parent)
    : QWidget(parent), title_(title), width_(width), height_(height) {
    // A key 64 wide and 52 high gives a view of 88 by 76; int() drops any fraction.
    setFixedSize(int(width + 2 * kMargin), int(height + 2 * kMargin));
    layer_.setFrameCallback([this] { update(); });
    setAccessibleName(QString::fromStdString(title));
}

QRectF KeyCapView::keyRect() const { return {kMargin, kMargin, width_, height_}; }

bool KeyCapView::dark() const { return kit::Theme::effective(this) == kit::Appearance::dark; }

void KeyCapView::setEmphasised(bool on) {
    if (emphasised_ == on) return;
    emphasised_ = on;
    update();
}

void KeyCapView::setAlpha(double alpha) {
    alpha_ = alpha;
    update();
}

QColor KeyCapView::faceColor() const {
    // Pressed is tested first, so it wins over emphasis and over the light or dark appearance.
    if (pressed_) return kit::Brand::marigold();
    return dark() ? kit::withAlpha(Qt::white, 0.10) : QColor(Qt::white);
}

QColor KeyCapView::borderColor() const {
    if (pressed_ || emphasised_) return kit::Brand::marigold();
    return dark() ? kit::withAlpha(Qt::white, 0.18) : kit::withAlpha(Qt::black, 0.14);
}

// Only an emphasised key at rest has the 2 wide border; during its press it goes back to 1.
double KeyCapView::borderWidth() const { return emphasised_ && !pressed_ ? 2 : 1; }

QColor KeyCapView::labelColor() const {
    return pressed_ ? kit::Brand::onEmber() : kit::SystemColor::label().resolve(this);
}

void KeyCapView::tap(double delay) {
    // Reduced motion is read when the tap is scheduled, not when it comes due.
    if (kit::Motion::reduced()) return;
    after(this, delay, [](KeyCapView& key) { key.press(); });
}

void KeyCapView::press() {
    pressed_ = true;
    auto down = kit::Animation::basic("transform.scale", 1.0, kPressedScale, 0.07, kit::kEaseOut);
    // The shrink takes 0.07 s but the press lasts 0.11 s. Keeping the finished animation holds the
    // key at 0.94 for the remaining 0.04 s; without this it would jump back to full size before
    // release().
    down.removedOnCompletion = false;
    layer_.add("down", down);
    update();
    after(this, kPressDuration, [](KeyCapView& key) { key.release(); });
}

void KeyCapView::release() {
    pressed_ = false;
    // Both animations drive the same scale. The spring is in place before the held shrink goes,
    // and the shrink has to be removed by hand because it does not leave on completion.
    layer_.add("up", kit::Animation::springy("transform.scale", kPressedScale, 1.0, kSpringBack));
    layer_.remove("down");
    update();
}

void KeyCapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(alpha_);
    const QRectF key = keyRect();
    const double scale = presentedScale();
    if (scale != 1) {
        // Scaling about the key's centre keeps it in place; without the two moves it would shrink
        // towards the view's top left corner.
        p.translate(key.center());
        p.scale(scale, scale);
        p.translate(-key.center());
    }
    const bool isDark = dark();

    // The shadow under the whole key; an emphasised key glows marigold instead.
    const QPainterPath outline = rounded(key.translated(0, pressed_ ? kPressedSkirtDrop : kSkirtDrop).united(key));
    if (emphasised_ && !pressed_) {
        kit::Blur::paintShadow(p, outline, kit::withAlpha(kit::Brand::marigold(), 0.55), 10, QPointF(0, 2));
    } else if (pressed_) {
        kit::Blur::paintShadow(p, outline, kit::withAlpha(Qt::black, 0.05), 1, QPointF(0, 1));
    } else {
        kit::Blur::paintShadow(p, outline, kit::withAlpha(Qt::black, 0.16), 5, QPointF(0, 3));
    }

    // The skirt is filled before the face, which covers all of it but the strip at the bottom.
    const QColor skirt = pressed_ ? kit::blended(kit::Brand::marigold(), Qt::black, 0.28)
                                  : kit::withAlpha(Qt::black, isDark ? 0.55 : 0.17);
    p.fillPath(rounded(key.translated(0, pressed_ ? kPressedSkirtDrop : kSkirtDrop)), skirt);
    // A translucent face would show the skirt through it: the window's colour goes under it first.
    if (faceColor().alpha() < 255) p.fillPath(rounded(key), kit::SystemColor::windowBackground().resolve(this));
    p.fillPath(rounded(key), faceColor());
    const double bw = borderWidth();
    p.setPen(QPen(borderColor(), bw));
    p.setBrush(Qt::NoBrush);
    // A pen straddles its path, so the path moves in by half the border: by 1 for a width of 2.
    // The border's outer edge then meets the key's edge.
    p.drawPath(rounded(key.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2)));

    if (!title_.empty()) {
        p.setFont(kit::Fonts::system(labelPointSize(), pressed_ ? kit::Weight::bold : kit::Weight::medium));
        p.setPen(labelColor());
        p.drawText(key, Qt::AlignCenter, QString::fromStdString(title_));
    }
}

void KeyCapView::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Colours are resolved while painting and not stored, so a repaint is enough to follow a new
    // palette.
    if (e->type() == QEvent::PaletteChange) update();
}

}  // namespace scrivlet::onboarding
