#include "desktop/windows/ChipRow.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Symbols.h"

namespace scrivlet::windows {
namespace {

QFont chipFont() { return kit::Fonts::monospaced(Chip::kFontSize, kit::Weight::medium); }

constexpr double kVertical = 4;
constexpr double kLeading = 8;
constexpr double kTrailingPlain = 8;
constexpr double kTrailingRemovable = 22;
constexpr double kButtonSide = 14;
constexpr double kButtonInset = 5;
constexpr double kGlyphSize = 8.5;

// The small "xmark" that removes a chip: invisible until the pointer is over its chip.
class RemoveButton final : public QAbstractButton {
public:
    explicit RemoveButton(QWidget* parent) : QAbstractButton(parent), fade_([this] { update(); }) {
        setFixedSize(static_cast<int>(kButtonSide), static_cast<int>(kButtonSide));
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        fade_.setHost(this);
    }
    // Fades to `to` over `duration` from wherever it shows now.
    void fadeTo(double to, double duration) {
        const double from = opacity();
        model_ = to;
        fade_.add("fade", kit::Animation::basic("opacity", from, to, duration, kit::kEaseInEaseOut));
        update();
    }
    double opacity() const { return fade_.value("opacity", model_); }

protected:
    void paintEvent(QPaintEvent*) override {
        const double alpha = opacity();
        if (alpha <= 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(alpha);
        kit::Symbols::drawCentered(p, "xmark", QRectF(rect()).center(), kGlyphSize,
                                   kit::SystemColor::secondaryLabel().resolve(this), kit::Weight::bold);
    }

private:
    kit::AnimationLayer fade_;
    double model_ = 0;
};

}  // namespace

// --- the chip

Chip::Chip(const std::string& word, bool removable, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), word_(QString::fromStdString(word)), removable_(removable), onRemove_(std::move(onRemove)) {
    setObjectName(QStringLiteral("chip"));
    setFont(chipFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!removable_) return;
    auto* button = new RemoveButton(this);
    button->setObjectName(QStringLiteral("remove"));
    button->setAccessibleName(QStringLiteral("Remove ") + word_);
    button->setToolTip(QStringLiteral("Stop keeping “") + word_ + QStringLiteral("” as written"));
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (onRemove_) onRemove_();
    });
    remove_ = button;
    const QSize size = sizeHint();
    button->move(static_cast<int>(size.width() - kButtonInset - kButtonSide),
                 static_cast<int>(std::lround((size.height() - kButtonSide) / 2)));
}

QSize Chip::sizeHint() const {
    const QFont f = chipFont();
    const double width = kLeading + kit::Fonts::textWidth(f, word_) + (removable_ ? kTrailingRemovable : kTrailingPlain);
    const double height = kVertical + kit::Fonts::lineHeight(f) + kVertical;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

QColor Chip::background() const {
    QColor c = kit::Brand::marigold();
    c.setAlphaF(hovering_ ? kHoverAlpha : kRestAlpha);
    return c;
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(shape, background());
    p.setFont(font());
    p.setPen(kit::SystemColor::label().resolve(this));
    const double trailing = removable_ ? kTrailingRemovable : kTrailingPlain;
    p.drawText(QRectF(kLeading, kVertical, width() - kLeading - trailing, height() - 2 * kVertical),
               Qt::AlignLeft | Qt::AlignVCenter, word_);
}

void Chip::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    // Only a removable chip answers the pointer, and only in the window the user is working in.
    if (!removable_ || !isActiveWindow()) return;
    hovering_ = true;
    static_cast<RemoveButton*>(remove_)->fadeTo(1, kFadeIn);
    update();
}

void Chip::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    if (!removable_ || !hovering_) return;
    hovering_ = false;
    static_cast<RemoveButton*>(remove_)->fadeTo(0, kFadeOut);
    update();
}

// --- the row

ChipRow::ChipRow(std::vector<std::string> words, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chipRow"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setWords(std::move(words));
}

std::vector<Chip*> ChipRow::chips() const {
    std::vector<Chip*> out;
    for (const auto& c : chips_)
        if (c) out.push_back(c);
    return out;
}

void ChipRow::setWords(std::vector<std::string> words) {
    // A chip's own remove button may be what led here: the old chips go once the event returns.
    for (auto& c : chips_) {
        if (!c) continue;
        c->hide();
        c->deleteLater();
    }
    chips_.clear();
    words_ = std::move(words);
    const bool removable = static_cast<bool>(onRemove);
    for (const auto& word : words_) {
        // A removal reaches the row only while the row is there.
        QPointer<ChipRow> row(this);
        auto* chip = new Chip(word, removable, [row, word] {
            if (row && row->onRemove) row->onRemove(word);
        }, this);
        chip->resize(chip->sizeHint());
        chip->show();
        chips_.emplace_back(chip);
    }
    layoutChips();
    updateGeometry();
}

// Lays the chips out left to right at their fitting sizes, 6 points apart; a chip that would end
// past the width starts a new line 6 points below the tallest of the last one, unless it is its
// line's first. Hands each chip its place and answers the height of all the lines.
template <class Place>
double flow(const std::vector<QPointer<Chip>>& chips, double width, Place place) {
    double x = 0, lineTop = 0, lineHeight = 0;
    bool any = false;
    for (const auto& c : chips) {
        if (!c) continue;
        const QSize size = c->sizeHint();
        if (x > 0 && x + size.width() > width) {
            lineTop += lineHeight + ChipRow::kGap;
            x = 0;
            lineHeight = 0;
        }
        place(c.data(), QPointF(x, lineTop), size);
        x += size.width() + ChipRow::kGap;
        lineHeight = std::max(lineHeight, double(size.height()));
        any = true;
    }
    return any ? lineTop + lineHeight : 0;
}

double ChipRow::heightFor(double width) const {
    return flow(chips_, width, [](Chip*, QPointF, QSize) {});
}

int ChipRow::heightForWidth(int width) const { return static_cast<int>(std::ceil(heightFor(width))); }

QSize ChipRow::sizeHint() const { return QSize(width() > 0 ? width() : 0, static_cast<int>(std::ceil(measured_))); }

void ChipRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutChips();
}

void ChipRow::layoutChips() {
    const double total = flow(chips_, width(), [](Chip* chip, QPointF at, QSize size) {
        chip->setGeometry(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y())), size.width(),
                          size.height());
    });
    if (std::abs(total - measured_) > 0.5) {
        measured_ = total;
        updateGeometry();
    }
}

}  // namespace scrivlet::windows
