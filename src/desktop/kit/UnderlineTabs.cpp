/*
 * Lays out a row of title buttons above a thin rule and slides a bar along it to the chosen one. A
 * click goes through tap, which records the choice, lets restyle update the titles and the bar,
 * and then tells the owner. The selected index and the index the bar stands under are held apart,
 * so restyle can still find the bar's old place after the selection has moved. Painting reads the
 * bar through underlineRect, which combines the button's geometry with any running slide.
 */
#include "desktop/kit/UnderlineTabs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"

namespace scrivlet::kit {

namespace {
// The keys restyle files the slides under and underlineRect reads them back by; both sides must
// use the same ones.
constexpr const char* kUnderlineX = "underline.position.x";
constexpr const char* kUnderlineWidth = "underline.bounds.width";
}  // namespace

UnderlineTabs::UnderlineTabs(const QStringList& titles, int selected, std::function<void(int)> onPick, QWidget* parent)
    : QWidget(parent),
      strip_(new QWidget(this)),
      row_(new QHBoxLayout(strip_)),
      onPick_(std::move(onPick)),
      selected_(selected),
      slide_([this] { update(); }) {
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(kTabSpacing);
    for (int i = 0; i < titles.size(); ++i) {
        auto* b = new TextButton(titles[i]);
        // The tag is the button's index in buttons_, which tap compares with selected_.
        b->setProperty("tag", i);
        b->setAccessibleRole(QAccessible::PageTab);
        connect(b, &QAbstractButton::clicked, this, [this, b] { tap(b); });
        buttons_.push_back(b);
        // The layout belongs to strip_, so adding the button makes strip_ its parent and owner.
        row_->addWidget(b);
    }
    restyle(false);
}

// A new appearance (the desktop's, or the window's) recolours the titles as text in the label
// colours does, and the rule and the bar take the new label colour when they are drawn. The
// selection and the bar's place stay.
void UnderlineTabs::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange) {
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            const bool on = static_cast<int>(i) == selected_;
            // Keeps each button's font and doesn't call restyle, which would end a running slide
            // or start a new one.
            buttons_[i]->setTitleStyle(buttons_[i]->font(),
                                       (on ? SystemColor::label() : SystemColor::secondaryLabel()).resolve(this));
        }
        update();
    }
    QWidget::changeEvent(e);
}

QSize UnderlineTabs::sizeHint() const {
    const QSize strip = row_->sizeHint();
    return QSize(strip.width(), strip.height() + kRuleGap + 1);
}

void UnderlineTabs::restyle(bool animated) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool on = static_cast<int>(i) == selected_;
        buttons_[i]->setChosen(on);
        buttons_[i]->setTitleStyle(Fonts::system(14, on ? Weight::semibold : Weight::regular),
                                   (on ? SystemColor::label() : SystemColor::secondaryLabel()).resolve(this));
    }
    // The semibold title changes the button widths, so the strip is resized and laid out at once;
    // otherwise the geometry read below would be stale.
    strip_->resize(row_->sizeHint());
    row_->activate();
    // With no valid selection the titles are all plain and the bar's index is left alone; if none
    // was ever set, no bar is drawn.
    if (selected_ < 0 || selected_ >= static_cast<int>(buttons_.size())) return;
    // Must be read before underlineOn_ changes. It includes a slide in progress, so a second pick
    // starts from where the bar is now. On the first call it is empty, and the bar appears in
    // place without sliding.
    const std::optional<QRectF> from = underlineRect();
    underlineOn_ = selected_;
    if (animated && !Motion::reduced() && from) {
        const QRectF to = modelUnderlineRect();
        slide_.add(kUnderlineX, Animation::basic(kUnderlineX, from->x(), to.x(), kSlideDuration, kKitEase));
        slide_.add(kUnderlineWidth, Animation::basic(kUnderlineWidth, from->width(), to.width(), kSlideDuration, kKitEase));
    } else {
        slide_.removeAll();
    }
    update();
}

void UnderlineTabs::tap(TextButton* sender) {
    const int tag = sender->property("tag").toInt();
    if (tag == selected_) return;
    // Set before restyle, which reads it; the callback comes last, when the tabs already show the
    // new choice.
    selected_ = tag;
    restyle(true);
    if (onPick_) onPick_(tag);
}

QRectF UnderlineTabs::ruleRect() const { return QRectF(0, height() - 1, width(), 1); }

QRectF UnderlineTabs::modelUnderlineRect() const {
    // Needs underlineOn_ to be set: underlineRect checks it first and restyle assigns it just
    // before calling.
    const QRect g = buttons_[static_cast<std::size_t>(*underlineOn_)]->geometry();
    // At height 30 the bar covers y 28 to 30, over the rule at 29.
    return QRectF(g.x(), height() - 2, g.width(), 2);
}

std::optional<QRectF> UnderlineTabs::underlineRect() const {
    if (!underlineOn_) return std::nullopt;
    const QRectF model = modelUnderlineRect();
    // Only x and width slide; y and height come straight from the model, so the bar stays on the
    // rule if the widget's height changes.
    return QRectF(slide_.value(kUnderlineX, model.x()), model.y(), slide_.value(kUnderlineWidth, model.width()), model.height());
}

void UnderlineTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The rule is painted first so that the bar covers it.
    p.fillRect(ruleRect(), withAlpha(SystemColor::label().resolve(this), 0.1));
    if (const auto r = underlineRect()) {
        QPainterPath bar;
        bar.addRoundedRect(*r, 1, 1);
        p.fillPath(bar, SystemColor::label().resolve(this));
    }
}

}  // namespace scrivlet::kit
