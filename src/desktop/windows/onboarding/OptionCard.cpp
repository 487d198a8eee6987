/*
 * Draws one answer tile and runs the keyboard focus of a group of them. What the tile shows goes
 * through one stored style: restyle() works it out from the chosen and hovered flags and the
 * appearance, and paintEvent() only reads it. Left clicks, press keys and assistive presses all
 * end in accessiblePress(), which hands the card to the owner's action and leaves the chosen flag
 * alone. The group watches its cards through an event filter, so it sees focus changes and arrow
 * keys before the cards do and keeps their Tab stops up to date.
 */
#include "desktop/windows/onboarding/OptionCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Keyboard.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::onboarding {
namespace {

using kit::Weight;
namespace SystemColor = kit::SystemColor;

constexpr double kIconWidth = 20;
constexpr double kTick = 20;
constexpr double kTickInset = 16;  // from the box's trailing edge

}  // namespace

OptionCard::OptionCard(int index, const QString& label, const QString& detail, std::string symbol, bool chosen,
                       std::function<void(OptionCard&)> action, Options options, QWidget* parent)
    : QWidget(parent),
      index_(index),
      chosen_(chosen),
      compact_(options.compact),
      symbol_(std::move(symbol)),
      action_(std::move(action)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Tab can reach the card but a click does not give it the focus. OptionGroup::settle() later
    // overrides this policy for cards in a group.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);
    setAccessibleDescription(detail);
    // At the default width of 516 the texts wrap at 441, or at 421 with a check box. They start 47
    // points in (margin 15, icon 20, spacing 12), so the 421 end at 468, just where the row's
    // 48-point right margin begins.
    const double width = options.width;
    // The texts wrap 75 points short of the card; with a check box they stop 12 points short of
    // the square, which stands 16 points in from the edge.
    const double wrap = width - 75 - (options.checkbox ? 20 : 0);
    label_ = new kit::WrappingLabel(label, wrap);
    label_->setFont(kit::Fonts::system(13.5, Weight::semibold));
    kit::Theme::bindTextColor(label_, SystemColor::label());
    detail_ = new kit::WrappingLabel(detail, wrap);
    detail_->setFont(kit::Fonts::system(11.5));
    kit::Theme::bindTextColor(detail_, SystemColor::secondaryLabel());
    // Presses on the texts fall through to the card, so the whole tile is one target.
    for (QWidget* w : {static_cast<QWidget*>(label_), static_cast<QWidget*>(detail_)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    // An empty placeholder: it reserves the symbol's room in the row, and paintEvent() draws the
    // symbol at the centre of its geometry.
    icon_ = new QWidget;
    icon_->setFixedSize(static_cast<int>(kIconWidth), static_cast<int>(kIconWidth));
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(label_, 0, Qt::AlignLeft);
    texts->addWidget(detail_, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout(this);
    const int vertical = compact_ ? 9 : 13;
    row->setContentsMargins(15, vertical, options.checkbox ? static_cast<int>(kTickInset + kTick + 12) : 15, vertical);
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    // Must be set before restyle() below, which fills in the tick colours only for a card with a
    // check box.
    hasCheckbox_ = options.checkbox;

    setFixedWidth(static_cast<int>(width));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Measured once, after the fonts and wrap widths are set. The card does not grow if a text is
    // changed later.
    setFixedHeight(row->sizeHint().height());
    restyle();
}

// Starts from an empty Style, so nothing of the previous state lingers. Chosen is tested before
// hovered, so the pointer changes nothing on a chosen card.
void OptionCard::restyle() {
    const QColor label = SystemColor::label().resolve(this);
    const QColor secondary = SystemColor::secondaryLabel().resolve(this);
    const kit::Appearance a = kit::Theme::effective(this);
    Style s;
    if (chosen_) {
        s.border = kit::Brand::marigold();
        s.background = kit::withAlpha(kit::Brand::marigold(), 0.10);
        s.icon = kit::Brand::marigoldText().resolve(a);
    } else if (hovered_) {
        s.border = kit::withAlpha(label, 0.22);
        s.background = kit::Brand::hudRaised().at(a, 0.5);
        s.icon = secondary;
    } else {
        s.border = kit::Brand::hudRaisedEdge().resolve(a);
        s.background = kit::Brand::hudRaised().at(a, 0.3);
        s.icon = secondary;
    }
    if (hasCheckbox_) {
        s.tickFill = chosen_ ? kit::Brand::marigold() : QColor(Qt::transparent);
        s.tickBorder = chosen_ ? kit::Brand::marigold() : kit::withAlpha(label, 0.28);
        s.tickMark = chosen_;
    }
    style_ = s;
    update();
}

// On a card 516 wide the square runs from x = 480 to 500, centred in the height.
QRectF OptionCard::tickRect() const {
    return QRectF(width() - kTickInset - kTick, (height() - kTick) / 2.0, kTick, kTick);
}

void OptionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales about the centre, so the tile shrinks evenly: at 0.985 a width of 516 becomes about
    // 508, some 4 points less on each side. The labels are child widgets and paint outside this
    // transform.
    if (pressScale_ != 1) {
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(pressScale_, pressScale_);
        p.translate(-c);
    }
    // The border lies inside the box.
    const double inset = kBorder / 2;
    // A pen straddles its path, so the path moves in by half the 1.5-point border. The radius
    // drops by the same 0.75, to 11.25, which leaves the outer edge rounded at 12.
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius - inset, kRadius - inset);
    p.fillPath(box, style_.background);
    p.setPen(QPen(style_.border, kBorder));
    p.drawPath(box);

    kit::Symbols::drawCentered(p, symbol_, QRectF(icon_->geometry()).center(), 15, style_.icon, Weight::medium);

    if (hasCheckbox_) {
        const QRectF t = tickRect().adjusted(inset, inset, -inset, -inset);
        QPainterPath square;
        square.addRoundedRect(t, 5 - inset, 5 - inset);
        p.fillPath(square, style_.tickFill);
        p.setPen(QPen(style_.tickBorder, kBorder));
        p.drawPath(square);
        if (style_.tickMark) kit::Symbols::drawCentered(p, "checkmark", t.center(), 11, Qt::white, Weight::bold);
    }
}

void OptionCard::changeEvent(QEvent* e) {
    // The stored style holds resolved colours, so a change of appearance needs them worked out
    // again, not just a repaint.
    if (e->type() == QEvent::PaletteChange) restyle();
    QWidget::changeEvent(e);
}

void OptionCard::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    restyle();
    QWidget::enterEvent(e);
}

void OptionCard::leaveEvent(QEvent* e) {
    hovered_ = false;
    restyle();
    QWidget::leaveEvent(e);
}

// Stores the flag and tells assistive technology, only on a real change so that nothing is
// announced twice. The colours stay as they are until restyle() is called.
void OptionCard::setChosen(bool chosen) {
    if (chosen == chosen_) return;
    chosen_ = chosen;
    kit::Accessibility::checkedChanged(this);
}

QAccessible::Role OptionCard::accessibleRole() const {
    return hasCheckbox_ ? QAccessible::CheckBox : QAccessible::RadioButton;
}

QAccessible::State OptionCard::accessibleState() const {
    QAccessible::State s;
    s.checkable = true;
    s.checked = chosen_;
    return s;
}

void OptionCard::keyPressEvent(QKeyEvent* e) {
    // Keys that are not a press go to the base class, which lets them travel on to the parent.
    if (kit::Keyboard::isPressKey(e)) accessiblePress();
    else QWidget::keyPressEvent(e);
}

void OptionCard::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    accessiblePress();
}

void OptionCard::accessiblePress() {
    // The box gives a little under the press and springs back; the action goes out on the press.
    pressScale_ = kPressScale;
    // Paints at once, while the scale is still small. An update() would only queue a paint, and by
    // then the scale would be back at 1.
    repaint();
    pressScale_ = 1;
    // The action may lead to the card's deletion, so the guard is checked before the card is
    // touched again.
    QPointer<OptionCard> self(this);
    if (action_) action_(*this);
    if (self) update();
}

// --- The group -----------------------------------------------------------------------------

OptionGroup::OptionGroup(const QString& question, int spacing, QWidget* parent) : QWidget(parent) {
    kit::Accessibility::expose(this, QAccessible::Grouping, question);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
}

// Cards are kept in the order they are added, which is the order the arrow keys follow. The Tab
// stop is chosen afresh each time, since a later card may be the chosen one.
void OptionGroup::add(OptionCard* card) {
    layout()->addWidget(card);
    cards_.push_back(card);
    card->installEventFilter(this);
    settle(tabStop());
}

// Looks for the card's own index, not its place in the list; the first match wins.
OptionCard* OptionGroup::card(int index) const {
    for (OptionCard* c : cards_)
        if (c->index() == index) return c;
    return nullptr;
}

OptionCard* OptionGroup::tabStop() const {
    if (cards_.empty()) return nullptr;
    for (OptionCard* c : cards_)
        if (c->hasFocus()) return c;
    for (OptionCard* c : cards_)
        if (c->chosen()) return c;
    return cards_.front();
}

// With three single-answer cards and the second chosen, only the second takes Tab. The policy does
// not stop setFocus(), so the arrow keys still reach the others.
void OptionGroup::settle(OptionCard* stop) {
    // Check boxes stay a Tab stop each, as everywhere else.
    for (OptionCard* c : cards_)
        c->setFocusPolicy(c->hasCheckbox() || c == stop ? Qt::TabFocus : Qt::NoFocus);
}

bool OptionGroup::eventFilter(QObject* watched, QEvent* e) {
    auto* card = qobject_cast<QWidget*>(watched);
    // The focus has already moved when this event arrives, so tabStop() finds the card that now
    // has it.
    if (e->type() == QEvent::FocusIn) settle(tabStop());
    if (e->type() != QEvent::KeyPress || !card) return QWidget::eventFilter(watched, e);
    const auto* key = static_cast<QKeyEvent*>(e);
    int step = 0;
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: step = -1; break;
        case Qt::Key_Down:
        case Qt::Key_Right: step = 1; break;
        default: return QWidget::eventFilter(watched, e);
    }
    // Arrows with Shift, Control and the like are left to others. The keypad flag is let through
    // because arrow keys on the keypad carry it.
    if (key->modifiers() & ~Qt::KeypadModifier) return QWidget::eventFilter(watched, e);
    const auto at = std::find(cards_.begin(), cards_.end(), card);
    if (at == cards_.end()) return false;
    const int n = static_cast<int>(cards_.size());
    // Adding n keeps the sum from going negative, as % would keep the minus sign. With four cards,
    // up from the first gives (0 - 1 + 4) % 4 = 3, and down from the last gives (3 + 1 + 4) % 4 =
    // 0.
    const int next = (static_cast<int>(at - cards_.begin()) + step + n) % n;
    cards_[static_cast<std::size_t>(next)]->setFocus(Qt::OtherFocusReason);
    return true;
}

}  // namespace scrivlet::onboarding
