/*
 * Lays out the head of a paged sheet, fits its dialog to the screen, and animates the page slide,
 * the progress fill and the recap lines. Each animated part owns an animation layer that calls it
 * back as frames pass; the part then reads its current value from the layer, with a resting value
 * for when nothing runs. PageSlide also disposes of the old pages: its frame callback calls
 * finish() once the layer has stopped, and a new slide or the destructor finishes a running one
 * first.
 */
#include "desktop/windows/onboarding/PagedSheet.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::onboarding {

// The label has no parent yet; the layout it is added to gives it one.
kit::WrappingLabel* sheetText(const QString& text, const QFont& font, const kit::DynamicColor& color, double width) {
    auto* label = new kit::WrappingLabel(text, width);
    label->setFont(font);
    kit::Theme::bindTextColor(label, color);
    return label;
}

// --- The head ----------------------------------------------------------------------------

SheetHead makeSheetHead(QWidget* sheet, const QString& eyebrow, double column) {
    // The sheet needs its final width before this call, because the wash takes it once and does
    // not follow a resize. The wash is put in first so that the labels and the track, added after
    // it, lie on top.
    auto* wash = kit::WindowKit::wash(190, 0.17);
    wash->setParent(sheet);
    wash->setGeometry(0, 0, sheet->width(), 190);

    SheetHead head;
    QFont eyebrowFont = kit::Fonts::system(10.5, kit::Weight::semibold);
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    head.eyebrow = new QLabel(eyebrow, sheet);
    head.eyebrow->setFont(eyebrowFont);
    kit::Theme::bindTextColor(head.eyebrow, kit::Brand::marigoldText());
    head.lineHeight = static_cast<int>(std::ceil(kit::Fonts::lineHeight(eyebrowFont)));
    // Rounded up with 2 points to spare, so the last letter is not cut off.
    const int eyebrowWidth = static_cast<int>(std::ceil(kit::Fonts::textWidth(eyebrowFont, eyebrow))) + 2;
    head.eyebrow->setGeometry(static_cast<int>(kSheetSide), static_cast<int>(kSheetHeaderTop), eyebrowWidth,
                              head.lineHeight);

    head.counter = new QLabel(sheet);
    head.counter->setFont(kit::Fonts::monospacedDigits(10.5, kit::Weight::medium));
    kit::Theme::bindTextColor(head.counter, kit::SystemColor::secondaryLabel());
    head.counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With a column of 516 and an eyebrow 120 wide, the counter starts at 32 + 120 + 12 = 164 and
    // is 548 - 164 = 384 wide, which puts its right edge on the column's.
    const int counterLeft = static_cast<int>(kSheetSide) + eyebrowWidth + 12;
    head.counter->setGeometry(counterLeft, static_cast<int>(kSheetHeaderTop),
                              static_cast<int>(kSheetSide + column) - counterLeft, head.lineHeight);

    head.track = new ProgressTrack(column, kSheetFillMove, sheet);
    const int trackTop = static_cast<int>(kSheetHeaderTop) + head.lineHeight + static_cast<int>(kSheetTrackGap);
    head.track->move(static_cast<int>(kSheetSide), trackTop);
    head.stageTop = trackTop + static_cast<int>(ProgressTrack::kHeight + kSheetStageGap);
    return head;
}

QRect fitSheet(const QRect& sheet, const QRect& available, int titleBar) {
    // The title bar and the window's edges lie outside the sheet's own rectangle.
    const int frame = titleBar + 2;
    // On a free area 700 high, a title bar of 32 leaves 700 - 34 = 666, so a sheet of 720 is cut
    // to 666. The y below is then 32 and the sheet ends at 698, 2 points above the area's bottom.
    const int h = std::max(1, std::min(sheet.height(), available.height() - frame));
    const int w = std::max(1, std::min(sheet.width(), available.width() - 4));
    // QRect::right() is the last column inside the rectangle, one less than left plus width, so
    // taking 1 more leaves the 2-point edge. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp does not allow.
    const int x = std::clamp(sheet.x(), available.left() + 2, std::max(available.left() + 2, available.right() - 1 - w));
    const int y = std::clamp(sheet.y(), available.top() + titleBar,
                             std::max(available.top() + titleBar, available.bottom() + 1 - 2 - h));
    return QRect(x, y, w, h);
}

void presentSheet(QDialog* dialog, QWidget* parent) {
    // Can be null when there is no screen at all; the dialog is then shown without being placed.
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    QRect wanted(QPoint(0, 0), dialog->size());
    if (parent) {
        // Set before show(), since a change of modality has no effect on a window that is already
        // visible.
        dialog->setWindowModality(Qt::WindowModal);
        // Centres on the whole window, as the parent may be a widget deep inside it.
        wanted.moveCenter(parent->window()->geometry().center());
    } else if (screen) {
        wanted.moveCenter(screen->availableGeometry().center());
    }
    // The whole sheet on the screen's free area, its buttons and title bar included: shorter when
    // the screen is (a sheet that shortens scrolls its page).
    if (screen) {
        const QRect fitted = fitSheet(wanted, screen->availableGeometry(), kSheetTitleBar);
        // The minimum size has to give way first, or Qt would hold setGeometry() to it and the
        // sheet would stick out of the area.
        if (fitted.height() < dialog->minimumHeight()) dialog->setMinimumHeight(fitted.height());
        if (fitted.width() < dialog->minimumWidth()) dialog->setMinimumWidth(fitted.width());
        // The window's own rectangle: a move() would put the frame's corner there, the title bar
        // inside the fitted room and the bottom edge below it.
        dialog->setGeometry(fitted);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// --- The progress track ------------------------------------------------------------------

ProgressTrack::ProgressTrack(double width, double move, QWidget* parent)
    : QWidget(parent), width_(width), move_(move) {
    setFixedSize(static_cast<int>(width), static_cast<int>(kHeight));
    layer_.setFrameCallback([this] { update(); });
}

double ProgressTrack::fillWidth() const { return layer_.value("width", model_); }

void ProgressTrack::moveTo(double target, bool animated) {
    // Read before the model changes: at rest fillWidth() is the model itself, and the fill would
    // have no distance to cover. During a move it is the width on show, so a new target picks up
    // from there without a jump.
    const double from = fillWidth();
    model_ = target;
    if (animated && from != target) layer_.add("fill", kit::Animation::basic("width", from, target, move_, kit::kEaseOut));
    else layer_.remove("fill");
    update();
}

void ProgressTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(kit::SystemColor::label().resolve(this), 0.09));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
    // A target wider than the track fills it and no more; at zero nothing is drawn, not even the
    // rounded ends.
    const double w = std::clamp(fillWidth(), 0.0, width_);
    if (w > 0) {
        p.setBrush(kit::Brand::marigold());
        p.drawRoundedRect(QRectF(0, 0, w, kHeight), 2, 2);
    }
}

// --- The page slide ----------------------------------------------------------------------

PageSlide::PageSlide(double duration, double shift) : duration_(duration), shift_(shift) {
    layer_.setFrameCallback([this] { frame(); });
}

PageSlide::~PageSlide() { finish(); }

void PageSlide::show(QWidget* stage, QWidget* page, bool animated, bool forward) {
    page->setParent(stage);
    page->setFixedWidth(stage->width());
    // The width is fixed first so that the height is worked out for that width.
    page->adjustSize();
    // A page 300 high on a stage of 400 starts at 50; one 460 high starts at 0 and runs over the
    // bottom.
    page->move(0, std::max(0, (stage->height() - page->height()) / 2));
    // Needed even for a page that was visible before, since setParent() hides a widget.
    page->show();

    std::vector<QWidget*> outgoing;
    for (QWidget* w : stage->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != page && !w->isHidden()) outgoing.push_back(w);
    if (animated) {
        start(page, outgoing, forward);
        return;
    }
    // The press that led here may still be running inside an old page.
    for (QWidget* w : outgoing) {
        // Hidden at once, because the deletion waits for the event loop and the old page would
        // show until then.
        w->hide();
        w->deleteLater();
    }
}

void PageSlide::start(QWidget* incoming, std::vector<QWidget*> outgoing, bool forward) {
    // Ends a slide still under way, so a page caught halfway in is back in its place before its x
    // is stored as the start of its way out.
    finish();
    incoming_ = incoming;
    direction_ = forward ? 1 : -1;
    for (QWidget* old : outgoing) outgoing_.push_back({old, old->x()});
    home_ = incoming->x();
    // The widget owns its effect; finish() takes the incoming page's away again.
    for (QWidget* w : allPages()) w->setGraphicsEffect(new QGraphicsOpacityEffect);
    layer_.add("slide", kit::Animation::basic("progress", 0, 1, duration_, kit::kEaseOut));
    // Sets the first positions right away, so the new page does not flash up in its final place at
    // full strength.
    frame();
}

// Can be called at any time and more than once: after the first call there is no page left to act
// on. Pages deleted elsewhere in the meantime read as null and are skipped.
void PageSlide::finish() {
    layer_.removeAll();
    for (auto& [old, x] : outgoing_) {
        if (!old) continue;
        old->hide();
        old->deleteLater();
    }
    outgoing_.clear();
    if (incoming_) {
        // Drops the effect, which Qt deletes, so the page paints directly again.
        incoming_->setGraphicsEffect(nullptr);
        incoming_->move(home_, incoming_->y());
    }
    incoming_ = nullptr;
}

std::vector<QWidget*> PageSlide::allPages() {
    // The incoming page goes in unchecked; start(), the caller, has just set it.
    std::vector<QWidget*> all{incoming_.data()};
    for (auto& [old, x] : outgoing_)
        if (old) all.push_back(old);
    return all;
}

namespace {
void fade(QWidget* w, double opacity) {
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect())) effect->setOpacity(opacity);
}
}  // namespace

void PageSlide::frame() {
    if (!layer_.isAnimating()) {
        finish();
        return;
    }
    const double t = std::clamp(layer_.value("progress", 1), 0.0, 1.0);
    if (incoming_) {
        // Going forward with a shift of 24 and a home of 0, the page stands at 24, then 12 at half
        // way, then 0, while an old page goes from 0 to -24. Going back, the signs turn round.
        incoming_->move(static_cast<int>(std::round(home_ + direction_ * shift_ * (1 - t))), incoming_->y());
        fade(incoming_, t);
    }
    for (auto& [old, x] : outgoing_) {
        if (!old) continue;
        old->move(static_cast<int>(std::round(x - direction_ * shift_ * t)), old->y());
        fade(old, 1 - t);
    }
}

// --- The ticked line -------------------------------------------------------------------

TickRow::TickRow(const QString& text, double width, double wrap, std::optional<double> fadeDelay) {
    font_ = kit::Fonts::system(12.5);
    lines_ = kit::WrappingLabel::wrap(text, font_, wrap, 0);
    // An empty text still gets the height of one line, which leaves room for the mark.
    setFixedSize(static_cast<int>(width),
                 static_cast<int>(std::ceil(std::max<qsizetype>(1, lines_.size()) * kit::Fonts::lineHeight(font_))));
    // The lines are painted by hand, so a screen reader has only this name to go by.
    setAccessibleName(text);
    layer_.setFrameCallback([this] { update(); });
    if (fadeDelay) {
        auto fade = kit::Animation::basic("opacity", 0, 1, 0.35, kit::kEaseOut);
        fade.delay = *fadeDelay;
        // Holds the row at 0 through the delay; without it the row would show in full and then
        // vanish to fade in. With a delay of 0.5 it is complete at 0.85 s.
        fade.fillBackwards = true;
        layer_.add("fade", fade);
    }
}

double TickRow::opacity() const { return std::clamp(layer_.value("opacity", 1), 0.0, 1.0); }

void TickRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    const QFontMetricsF m(font_);
    const double line = kit::Fonts::lineHeight(font_);
    // The mark, 14 points wide, stands on the first line; the text starts 8 points after it.
    kit::Symbols::drawCentered(p, "checkmark", QPointF(7, line / 2), 10,
                               kit::Brand::marigoldText().resolve(kit::Theme::effective(this)), kit::Weight::bold);
    p.setFont(font_);
    p.setPen(kit::SystemColor::label().resolve(this));
    double y = 0;
    for (const QString& l : lines_) {
        // drawText() takes the baseline, so the ascent is added to the line's top.
        p.drawText(QPointF(22, y + m.ascent()), l);
        y += line;
    }
}

// --- The column --------------------------------------------------------------------------

SheetColumn::SheetColumn(QWidget* page) : layout_(new QVBoxLayout(page)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

// The gap is held back until another view follows, so the last view leaves no space under it.
// Adding A with 10 and B with 6 gives A, 10 points, B.
void SheetColumn::add(QWidget* w, double gapAfter) {
    if (pendingGap_ > 0) layout_->addSpacing(static_cast<int>(pendingGap_));
    layout_->addWidget(w, 0, Qt::AlignLeft);
    pendingGap_ = gapAfter;
}

}  // namespace scrivlet::onboarding
