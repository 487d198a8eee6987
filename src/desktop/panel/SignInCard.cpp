/*
 * Shows a small light card that asks the user to log in and runs the accept action at most once.
 * The constructor stacks detail, button, caption and hint at a fixed width; the owner reads
 * cardSize() to work out a frame and hands it to place(). A press of the button and a direct call
 * of press() take the same path, which switches to the busy title before the action runs.
 */
#include "desktop/panel/SignInCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/PillButton.h"
#include "desktop/panel/PanelControls.h"

namespace scrivlet::panel {
namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

QLabel* label(std::string_view text, double size, kit::Weight weight, const kit::DynamicColor& colour) {
    auto* l = new QLabel(qs(text));
    l->setFont(kit::Fonts::system(size, weight));
    l->setWordWrap(true);
    // Plain text, so that angle brackets in a text are shown and not read as markup.
    l->setTextFormat(Qt::PlainText);
    kit::Theme::bindTextColor(l, colour);
    return l;
}

}  // namespace

SignInCard::SignInCard(const SignInTexts::Card& card, std::function<void()> accept)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint),
      texts_(card),
      accept_(std::move(accept)),
      button_(new kit::PillButton(qs(card.button), kit::PillButton::Style::primary)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    kit::Theme::set(this, kit::Appearance::light);
    auto* v = new QVBoxLayout(this);
    // The side margins leave 300 - 28 = 272 points for the labels to wrap in.
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(6);
    v->addWidget(label(card.detail, 11.5, kit::Weight::regular, kit::SystemColor::secondaryLabel()));
    button_->setFocusPolicy(Qt::NoFocus);
    // Connected to pressed, not clicked, so the card acts as the mouse button goes down.
    QObject::connect(button_, &QAbstractButton::pressed, this, [this] { press(); });
    v->addWidget(button_, 0, Qt::AlignLeft);
    v->addWidget(label(card.caption, 10.5, kit::Weight::medium, kit::SystemColor::label()));
    v->addWidget(label(card.hint, 10, kit::Weight::regular, kit::SystemColor::tertiaryLabel()));
    setFixedWidth(int(kWidth));
    adjustSize();
}

void SignInCard::press() {
    if (pressed_) return;
    // Set before the action runs, so a second press, even one made from inside accept_, does
    // nothing. Nothing in the class sets it back.
    pressed_ = true;
    button_->setText(qs(texts_.busy));
    button_->setEnabled(false);
    if (accept_) accept_();
}

QString SignInCard::buttonTitle() const { return button_->text(); }

Size SignInCard::cardSize() const {
    // The labels wrap, so the height depends on the width. heightForWidth() gives -1 when the
    // layout has no such dependence, and the size hint's height then stands.
    return {kWidth, double(std::max(heightForWidth(int(kWidth)), sizeHint().height()))};
}

void SignInCard::place(const Rect& f) {
    frame_ = f;
    placeWindow(*this, f);
}

void SignInCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half a point so the one-point outline is not cut at the window's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(shape, kit::SystemColor::windowBackground().resolve(kit::Appearance::light));
    p.fillPath(shape, kit::Brand::hudVeil());
    p.setPen(QPen(QColor(0, 0, 0, int(255 * 0.22)), 1));
    p.drawPath(shape);
}

}  // namespace scrivlet::panel
