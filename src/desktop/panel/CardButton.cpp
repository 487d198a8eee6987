// The flat text button of the pill's card and the settings lists.
#include "desktop/panel/CardButton.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"

namespace scrivlet::panel {
namespace {
// Used on both sides of the title by sizeHint and paintEvent alike; a change in only one would
// clip or loosen the text.
constexpr double kInset = 7;
constexpr double kWashIn = 0.1;
constexpr double kWashOut = 0.18;
}  // namespace

CardButton::CardButton(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action)) {
    setText(title);
    setFont(kit::Fonts::system(12));
    // A panel never takes the focus; in a window the button is reached with Tab.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty std::function throws when called, hence the test.
        if (action_) action_();
    });
    motion_.setFrameCallback([this] { update(); });
    // Gives both wash colours a valid clear value before the first paint; default-built QColors
    // are invalid.
    restyle(false);
}

QSize CardButton::sizeHint() const {
    const double natural = std::ceil(kit::Fonts::textWidth(font(), text()));
    const double height = std::ceil(kit::Fonts::lineHeight(font()));
    // A title 40.3 wide on a 15-high line gives 41 + 14 = 55 by 16 + 6 = 22.
    return {int(natural + 2 * kInset), int(std::max(height, 16.0) + 6)};
}

QColor CardButton::titleColour() const {
    return (over_ ? kit::SystemColor::label() : kit::SystemColor::secondaryLabel()).resolve(this);
}

// With no fade running the progress falls back to 1, which rests on washTo_.
QColor CardButton::wash() const { return kit::blended(washFrom_, washTo_, motion_.value("wash.progress", 1)); }

void CardButton::restyle(bool animated) {
    const QColor to = over_ ? kit::withAlpha(kit::SystemColor::label().resolve(this), 0.08) : QColor(0, 0, 0, 0);
    if (animated) {
        // Straight mixing would darken a wash fading from clear: clear takes the target's hue.
        QColor from = wash();
        if (from.alpha() == 0) from = kit::withAlpha(to, 0);
        // wash() was read before the ends change, so a pointer leaving mid-fade starts from the
        // colour on screen and nothing jumps.
        washFrom_ = from;
        washTo_ = to.alpha() == 0 ? kit::withAlpha(from, 0) : to;
        motion_.add("wash", kit::Animation::basic("wash.progress", 0, 1, over_ ? kWashIn : kWashOut));
    } else {
        // With the fade gone and both ends equal, the new colour stands at once.
        motion_.remove("wash");
        washFrom_ = washTo_ = to;
    }
    update();
}

void CardButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor w = wash();
    if (w.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(shape, w);
    }
    p.setFont(font());
    p.setPen(titleColour());
    p.drawText(QRectF(rect()).adjusted(kInset, 0, -kInset, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void CardButton::enterEvent(QEnterEvent* e) {
    QAbstractButton::enterEvent(e);
    // Set before restyle, which picks the target colour and the duration from it.
    over_ = true;
    restyle(true);
}

void CardButton::leaveEvent(QEvent* e) {
    QAbstractButton::leaveEvent(e);
    over_ = false;
    restyle(true);
}

void CardButton::changeEvent(QEvent* e) {
    QAbstractButton::changeEvent(e);
    // The wash ends are stored as resolved colours and would keep the old palette's; the title is
    // resolved anew at each paint.
    if (e->type() == QEvent::PaletteChange) restyle(false);
}

}  // namespace scrivlet::panel
