#include "desktop/kit/SegmentPicker.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Blur.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"

namespace scrivlet::kit {

namespace {
constexpr const char* kThumbX = "thumb.position.x";
constexpr const char* kThumbWidth = "thumb.bounds.width";
}  // namespace

SegmentPicker::SegmentPicker(const QStringList& titles, int selected, std::function<void(int)> onPick, QWidget* parent)
    : QWidget(parent), row_(new QHBoxLayout(this)), onPick_(std::move(onPick)), thumb_([this] { update(); }) {
    selected_ = titles.isEmpty() ? 0 : std::clamp(selected, 0, static_cast<int>(titles.size()) - 1);
    row_->setSpacing(2);
    row_->setContentsMargins(3, 3, 3, 3);
    for (int i = 0; i < titles.size(); ++i) {
        auto* b = new TextButton(titles[i]);
        b->setFixedHeight(28);
        b->setAccessibleRole(QAccessible::RadioButton);
        b->setProperty("tag", i);
        connect(b, &QAbstractButton::clicked, this, [this, b] { pick(b); });
        buttons_.push_back(b);
        row_->addWidget(b);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    restyle(false);
}

QColor SegmentPicker::trackColor() const { return withAlpha(SystemColor::label().resolve(this), 0.07); }

QSize SegmentPicker::sizeHint() const { return row_->sizeHint(); }

void SegmentPicker::restyle(bool animated) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool on = static_cast<int>(i) == selected_;
        buttons_[i]->setChosen(on);
        buttons_[i]->setTitleStyle(Fonts::system(12.5, on ? Weight::semibold : Weight::medium),
                                   on ? Brand::onEmber() : SystemColor::secondaryLabel().resolve(this));
        buttons_[i]->setMinimumWidth(buttons_[i]->titleWidth() + 22);
    }
    if (selected_ < 0 || selected_ >= static_cast<int>(buttons_.size())) return;
    const std::optional<QRectF> from = thumbRect();
    thumbOn_ = selected_;
    if (!animated || !isVisible() || Motion::reduced() || !from) {
        thumb_.removeAll();
        update();
        return;
    }
    layout()->activate();
    const QRectF to = modelThumbRect();
    thumb_.add(kThumbX, Animation::basic(kThumbX, from->x(), to.x(), kSlideDuration, kKitEase));
    thumb_.add(kThumbWidth, Animation::basic(kThumbWidth, from->width(), to.width(), kSlideDuration, kKitEase));
    update();
}

void SegmentPicker::pick(TextButton* sender) {
    const int tag = sender->property("tag").toInt();
    selected_ = tag;
    restyle(true);
    if (onPick_) onPick_(tag);
}

QRectF SegmentPicker::modelThumbRect() const {
    const QRect g = buttons_[static_cast<std::size_t>(*thumbOn_)]->geometry();
    return QRectF(g.x(), 3, g.width(), height() - 6);
}

std::optional<QRectF> SegmentPicker::thumbRect() const {
    if (!thumbOn_) return std::nullopt;
    const QRectF model = modelThumbRect();
    return QRectF(thumb_.value(kThumbX, model.x()), model.y(), thumb_.value(kThumbWidth, model.width()), model.height());
}

void SegmentPicker::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange) restyle(false);
    QWidget::changeEvent(e);
}

void SegmentPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 17, 17);
    p.fillPath(track, trackColor());
    if (const auto r = thumbRect()) {
        QPainterPath thumb;
        thumb.addRoundedRect(*r, 14, 14);
        Blur::paintShadow(p, thumb, withAlpha(Qt::black, 0.14), 3, QPointF(0, 1));
        p.fillPath(thumb, Brand::emberDeep());
    }
}

}  // namespace scrivlet::kit
