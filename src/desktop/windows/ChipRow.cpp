/*
 * Shows a list of words as chips and wraps them into lines at the row's width. setWords replaces
 * the whole set of chips, then relayout places them and fixes the row's height; a resize places
 * them again. Pointer and keyboard focus both lead to Chip::hover, which fades the remove mark and
 * tints the fill. A press by mouse, key or assistive technology leads to pressRemove and on to the
 * row's onRemove with the chip's word. The row does not drop the word itself: the owner calls
 * setWords again.
 */
#include "desktop/windows/ChipRow.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Keyboard.h"

namespace scrivlet::windows {

using namespace kit;

namespace {

constexpr int kButton = 14;
constexpr int kButtonInset = 5;
constexpr const char* kOpacity = "opacity";

// Holds the remove button's opacity at a value, or moves it there.
Animation opacityTo(double from, double to, double duration) {
    Animation a = Animation::basic(kOpacity, from, to, duration, kEaseInEaseOut);
    // The end value must stay in force: buttonOpacity falls back to 1, so a mark whose fade-out
    // was dropped at its end would count as shown.
    a.removedOnCompletion = false;
    return a;
}

// The chip's remove mark: a button to the keyboard and to assistive technology too. Tab reaches
// it (and shows it, as the pointer does); Space or Return presses it.
class RemoveMark final : public LayerView, public Accessibility::Control {
public:
    RemoveMark(QWidget* parent, std::function<void()> press) : LayerView(parent), press_(std::move(press)) {
        // A click gives no focus, so a mark pressed with the mouse is not kept showing by
        // leaveEvent's focus test.
        setFocusPolicy(Qt::TabFocus);
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void accessiblePress() override {
        if (press_) press_();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (Keyboard::isPressKey(e)) accessiblePress();
        else LayerView::keyPressEvent(e);
    }

private:
    std::function<void()> press_;
};

}  // namespace

Chip::Chip(const std::string& word, bool removable, std::function<void()> onRemove, QWidget* parent)
    : LayerView(parent), word_(word), onRemove_(std::move(onRemove)) {
    setCornerRadius(6);
    setFill(withAlpha(Brand::marigold(), kRest));
    auto* label = new QLabel(QString::fromStdString(word));
    label->setFont(Fonts::monospaced(11.5, Weight::medium));
    Theme::bindTextColor(label, SystemColor::label());
    auto* layout = new QHBoxLayout(this);
    // 22 on the right is the mark's 14, its inset of 5 and 3 between it and the word.
    layout->setContentsMargins(8, 4, removable ? 22 : 8, 4);
    layout->setSpacing(0);
    layout->addWidget(label);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (!removable) return;

    remove_ = new RemoveMark(this, [this] { pressRemove(); });
    remove_->setObjectName(QStringLiteral("remove"));
    remove_->setFixedSize(kButton, kButton);
    remove_->setSymbol("xmark", 8.5, Weight::bold, SystemColor::secondaryLabel());
    remove_->setAccessibleName(QStringLiteral("Remove ") + label->text());
    remove_->setToolTip(QStringLiteral("Stop keeping \u201C") + label->text() + QStringLiteral("\u201D as written"));
    remove_->setCursor(Qt::PointingHandCursor);
    // The mark handles only keys and accessible presses itself; its mouse releases and focus
    // changes are handled in the chip's eventFilter.
    remove_->installEventFilter(this);
    // Hidden until the pointer comes over the chip.
    remove_->animations().add(kOpacity, opacityTo(0, 0, 0));
}

double Chip::buttonOpacity() const { return remove_ ? remove_->animations().value(kOpacity, 1) : 0; }

void Chip::pressRemove() {
    // The callback may rebuild the row. setWords only detaches this chip and defers its deletion,
    // so the chip and onRemove_ outlive the call.
    if (onRemove_) onRemove_();
}

void Chip::hover(bool on) {
    if (!remove_) return;
    // Starting from the present opacity avoids a jump when the pointer turns back: left at 0.4,
    // the mark fades from 0.4 to 0.
    const double now = buttonOpacity();
    remove_->animations().add(kOpacity, on ? opacityTo(now, 1, kShowButton) : opacityTo(now, 0, kHideButton));
    setFill(withAlpha(Brand::marigold(), on ? kHover : kRest));
}

void Chip::enterEvent(QEnterEvent* e) {
    hover(true);
    LayerView::enterEvent(e);
}

void Chip::leaveEvent(QEvent* e) {
    hover(remove_ && remove_->hasFocus());
    LayerView::leaveEvent(e);
}

void Chip::resizeEvent(QResizeEvent* e) {
    LayerView::resizeEvent(e);
    if (remove_) remove_->move(width() - kButtonInset - kButton, (height() - kButton) / 2);
}

bool Chip::eventFilter(QObject* watched, QEvent* event) {
    // The mark fades only when both are gone: losing focus keeps it while the pointer is over the
    // chip, and leaveEvent keeps it while it has focus.
    if (watched == remove_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        hover(event->type() == QEvent::FocusIn || underMouse());
    if (watched == remove_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The position is in the mark's own coordinates. Letting go outside the mark cancels the
        // press, and other buttons do nothing.
        if (mouse->button() == Qt::LeftButton && remove_->rect().contains(mouse->position().toPoint())) pressRemove();
        return true;
    }
    return LayerView::eventFilter(watched, event);
}

ChipRow::ChipRow(const std::vector<std::string>& words, QWidget* parent) : QWidget(parent) {
    // Matches the initial measured_; relayout sets the height only on a change, so a first layout
    // of exactly 24 relies on this.
    setFixedHeight(kStartHeight);
    // onRemove is still empty here, so these chips have no remove mark; a removable row needs
    // setWords once more after setting it.
    setWords(words);
}

std::vector<Chip*> ChipRow::chips() const {
    std::vector<Chip*> out;
    for (const auto& chip : chips_)
        if (chip) out.push_back(chip);
    return out;
}

void ChipRow::setWords(const std::vector<std::string>& words) {
    // A chip may be the one whose button asked for this: it leaves the row now and goes once its
    // event has returned.
    for (auto& chip : chips_) {
        if (!chip) continue;
        chip->hide();
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    chips_.clear();
    words_ = words;
    for (const auto& word : words_) {
        std::function<void()> removal;
        if (onRemove) {
            // The chip can outlive the row's interest in it, so the row is held weakly. onRemove
            // is looked up at the press, so a callback replaced later is the one called.
            QPointer<ChipRow> row = this;
            removal = [row, word] {
                if (row && row->onRemove) row->onRemove(word);
            };
        }
        auto* chip = new Chip(word, static_cast<bool>(onRemove), std::move(removal), this);
        // Qt leaves a child hidden when it is added to a parent that is already visible.
        chip->show();
        chips_.emplace_back(chip);
    }
    relayout();
}

// Lays the chips out in lines at the row's width; the row takes the lines' height.
void ChipRow::relayout() {
    const int limit = width();
    int x = 0, y = 0, lineHeight = 0;
    bool lineEmpty = true;
    for (Chip* chip : chips()) {
        chip->adjustSize();
        const QSize size = chip->sizeHint();
        // The first chip of a line is placed even when wider than the row, so no empty line
        // arises. At a limit of 200, chips of 90, 80 and 70, each 24 high, go to x 0 and 96, then
        // to x 0 at y 30; the total is 54.
        if (!lineEmpty && x + size.width() > limit) {
            y += lineHeight + kGap;
            x = 0;
            lineHeight = 0;
        }
        chip->setGeometry(x, y, size.width(), size.height());
        x += size.width() + kGap;
        lineHeight = std::max(lineHeight, size.height());
        lineEmpty = false;
    }
    const int total = y + lineHeight;
    if (total != measured_) {
        // Stored before setFixedHeight, whose resize event calls relayout again: that pass finds
        // the same total and stops. With no chips the total is 0 and the row collapses.
        measured_ = total;
        setFixedHeight(total);
        updateGeometry();
    }
}

QSize ChipRow::sizeHint() const { return {width(), measured_}; }

void ChipRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

}  // namespace scrivlet::windows
