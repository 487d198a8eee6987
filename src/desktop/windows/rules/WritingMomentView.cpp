/*
 * Draws the writing moment from two sources: counters copied from the moment, and the values in
 * animations_. The constructor lays out the heading and the rows once, since the width and the
 * steps are taken as fixed from then on. When the moment reports a change, follow compares its
 * progress with the counters, adds animations for what is new and raises the counters. paintEvent
 * then combines both, passing the settled value along with each animated one it asks for.
 */
#include "desktop/windows/rules/WritingMomentView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::rules {
namespace {

using kit::Weight;

constexpr double kGap = 16;          // between the ring, the heading and the list
constexpr double kAfterTitle = 26;
constexpr double kRowGap = 10;
constexpr double kDotWidth = 18;
constexpr double kTextIndent = kDotWidth + 10;

QFont titleFont() {
    QFont f = kit::Fonts::system(27, Weight::semibold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    return f;
}

QFont rowFont() { return kit::Fonts::system(12.5); }

std::string key(const char* what, int i) { return std::string(what) + "." + std::to_string(i); }

}  // namespace

kit::Spring WritingMomentView::spring() {
    // Critical damping is 2·√(stiffness·mass), here 2·√(25π²) = 10π. Changing one figure alone
    // would make the springs overshoot or drag.
    return kit::Spring{1, 25 * std::numbers::pi * std::numbers::pi, 10 * std::numbers::pi};
}

WritingMomentView::WritingMomentView(WritingMoment& moment, double width, QWidget* parent)
    : QWidget(parent), moment_(moment), width_(width), reduce_(kit::Motion::reduced()) {
    animations_.setFrameCallback([this] { update(); });
    lay();
    // The moment outlives this view but may be followed by a later one: the callback finds this
    // view through a weak record.
    auto alive = std::make_shared<WritingMomentView*>(this);
    // The view holds the only lasting strong reference, so the callback's weak one expires with
    // the view.
    alive_ = alive;
    moment_.onChanged = [weak = std::weak_ptr<WritingMomentView*>(alive)] {
        if (const auto self = weak.lock(); self && *self) (*self)->follow();
    };
    // A moment that has already played shows where it stands, without replaying what it missed.
    filling_ = moment_.playing();
    // Setting the counters to the present state keeps follow from seeing these steps as new and
    // animating them.
    arrived_ = moment_.arrived();
    ticked_ = moment_.ticked();
    done_ = moment_.done();
    // height_ is set by lay, so the size can only be fixed after it. Rounding up keeps a
    // fractional last pixel inside the widget.
    setFixedSize(static_cast<int>(std::ceil(width_)), static_cast<int>(std::ceil(height_)));
}

// The pointer is cleared before the members go, so a change reported during destruction finds
// null. onChanged itself stays as it is: clearing it here could remove the callback of a later
// view.
WritingMomentView::~WritingMomentView() { *alive_ = nullptr; }

void WritingMomentView::lay() {
    titleLines_ = kit::WrappingLabel::wrap(QString::fromUtf8("Writing your rules…"), titleFont(), width_, 0);
    // The heading keeps the height of its first text, so "Done." does not pull the list up.
    titleY_ = kRing + kGap;
    // kRing and kGap put the heading at 64 + 16 = 80. A one-line heading 32 high would put the
    // first row at 80 + 32 + 26 = 138.
    double y = titleY_ + titleLines_.size() * kit::Fonts::lineHeight(titleFont()) + kAfterTitle;
    const double line = kit::Fonts::lineHeight(rowFont());
    rows_.clear();
    for (std::size_t i = 0; i < moment_.steps().size(); ++i) {
        Row row;
        // Text starts at kTextIndent, 28, so a wrap width of width_ - 40 leaves 12 points free at
        // the right edge.
        row.lines = kit::WrappingLabel::wrap(QString::fromStdString(moment_.steps()[i]), rowFont(), width_ - 40, 0);
        // The minimum of 16 leaves room for the 13-point bullet when the text is lower than that.
        row.height = std::max(16.0, row.lines.size() * line);
        row.y = y;
        y += row.height + kRowGap;
        rows_.push_back(row);
    }
    // The loop adds a gap after each row, and the one after the last row is taken back here.
    // Without rows there is no gap to remove.
    if (!rows_.empty()) y -= kRowGap;
    height_ = y;
}

QSize WritingMomentView::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(width_)), static_cast<int>(std::ceil(height_)));
}

void WritingMomentView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Starts once, the first time it stands in a window; a started moment ignores this.
    if (window()) moment_.start();
}

void WritingMomentView::follow() {
    const kit::Spring s = spring();
    if (moment_.playing() && !filling_) {
        filling_ = true;
        animations_.add("fill", kit::Animation::basic("strokeEnd", 0, 1, kFillLength, kFillTiming));
    }
    // One change may cover several steps. Going from 1 to 3 animates rows 1 and 2, each under its
    // own keys, and leaves arrived_ at 3.
    for (; arrived_ < moment_.arrived(); ++arrived_) {
        const int i = arrived_;
        // The first key names the animation, the second the value that it drives: "arrive.2"
        // drives "opacity.2", which rowOpacity reads back. The two spellings must stay in step.
        animations_.add(key("arrive", i), kit::Animation::basic(key("opacity", i), 0, 1, reduce_ ? 0.3 : 0.25, kit::kEaseOut));
        if (!reduce_) animations_.add(key("rise", i), kit::Animation::springy(key("translation", i), -8, 0, s));
    }
    for (; ticked_ < moment_.ticked(); ++ticked_) {
        if (!reduce_) animations_.add(key("tick", ticked_), kit::Animation::springy(key("scale", ticked_), 0.6, 1, s));
    }
    // done_ makes this happen once, however many changes are reported after the end.
    if (moment_.done() && !done_) {
        done_ = true;
        if (!reduce_) animations_.add("done", kit::Animation::springy("transform.scale", 0.5, 1, s));
    }
    // With reduced motion a tick or the end adds no animation, so this call is what gets the new
    // state painted.
    update();
}

double WritingMomentView::strokeEnd() const { return animations_.value("strokeEnd", filling_ ? 1 : 0); }
std::string WritingMomentView::centerSymbol() const { return done_ ? "checkmark" : "wand.and.stars"; }
QString WritingMomentView::heading() const { return done_ ? QStringLiteral("Done.") : QString::fromUtf8("Writing your rules…"); }

double WritingMomentView::rowOpacity(int i) const {
    // A row that has not arrived settles at 0 and is skipped by paintEvent. The clamp keeps the
    // result within the range an opacity may have.
    return std::clamp(animations_.value(key("opacity", i), i < arrived_ ? 1 : 0), 0.0, 1.0);
}

std::string WritingMomentView::bullet(int i) const { return i < ticked_ ? "checkmark.circle.fill" : "circle"; }

void WritingMomentView::changeEvent(QEvent* e) {
    // Colours are resolved at each paint and none are stored, so a repaint is enough to take up a
    // new palette.
    if (e->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(e);
}

void WritingMomentView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor label = kit::SystemColor::label().resolve(this);
    const QColor marigold = kit::Brand::marigold();

    // The ring: a faint full track, and over it the marigold stroke from the top, clockwise.
    const QRectF ringBox(4, 4, 56, 56);
    // The box runs from 4 to 60 and half the pen's width lies outside it, so the ring covers 1.5
    // to 62.5 and stays within kRing.
    QPen track(kit::withAlpha(label, 0.09), 5);
    p.setPen(track);
    p.drawEllipse(ringBox);
    const double end = std::clamp(strokeEnd(), 0.0, 1.0);
    // At zero the round cap could still leave a dot at the top.
    if (end > 0) {
        QPen ring(marigold, 5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(ring);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The start at
        // 90 * 16 is the top and the minus sign turns clockwise: an end of 0.25 gives -1440, a
        // quarter circle.
        p.drawArc(ringBox, 90 * 16, -static_cast<int>(std::round(end * 360 * 16)));
    }
    // The centre symbol, popping in when it turns into the check mark.
    {
        const double scale = animations_.value("transform.scale", 1);
        p.save();
        // Moving the origin to the ring's centre before scaling makes the symbol grow about its
        // own middle.
        p.translate(kRing / 2, kRing / 2);
        p.scale(scale, scale);
        kit::Symbols::drawCentered(p, centerSymbol(), QPointF(0, 0), 24, marigold, Weight::semibold);
        p.restore();
    }

    // The heading.
    const QFont tf = titleFont();
    p.setFont(tf);
    p.setPen(label);
    const QFontMetricsF tm(tf);
    const QStringList title = done_ ? QStringList{QStringLiteral("Done.")} : titleLines_;
    double y = titleY_;
    for (const QString& line : title) {
        // drawText takes the baseline, so the ascent is added to the top of the line.
        p.drawText(QPointF(0, y + tm.ascent()), line);
        y += kit::Fonts::lineHeight(tf);
    }

    // The steps.
    const QFont rf = rowFont();
    const QFontMetricsF rm(rf);
    const double line = kit::Fonts::lineHeight(rf);
    const QColor bulletInk = kit::withAlpha(label, 0.25);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int at = static_cast<int>(i);
        const double opacity = rowOpacity(at);
        if (opacity <= 0) continue;
        const Row& row = rows_[i];
        p.save();
        p.setOpacity(opacity);
        // y grows downwards here: the row comes up from 8 points below its place.
        p.translate(0, -animations_.value(key("translation", at), 0));
        const double firstMiddle = row.y + std::min(row.height, line) / 2;
        const bool ticked = at < ticked_;
        const double scale = ticked ? animations_.value(key("scale", at), 1) : 1;
        // The inner save confines the bullet's shift and scale, so the text moves only with the
        // row.
        p.save();
        p.translate(kDotWidth / 2, firstMiddle);
        p.scale(scale, scale);
        kit::Symbols::drawCentered(p, bullet(at), QPointF(0, 0), 13, ticked ? marigold : bulletInk, Weight::semibold);
        p.restore();
        p.setFont(rf);
        p.setPen(label);
        double ly = row.y;
        for (const QString& text : row.lines) {
            p.drawText(QPointF(kTextIndent, ly + rm.ascent()), text);
            ly += line;
        }
        p.restore();
    }
}

}  // namespace scrivlet::rules
