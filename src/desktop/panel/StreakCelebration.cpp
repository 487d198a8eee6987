/*
 * Draws a streak as a flame, a headline and a dot with a letter for each day, and can replay the
 * moment the last day was filled. set() stores the week, builds the layers of every day and
 * settles them; play() settles again, puts delayed animations on the last day and schedules the
 * headline's change. finish() drops all of that and leaves the final look. The paint code holds no
 * state: it asks look() for each day's values, where a running animation overrides the resting
 * value. All frames are in design box coordinates, which exclude the kBleed margin.
 */
#include "desktop/panel/StreakCelebration.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Symbols.h"
#include "desktop/panel/PanelControls.h"

namespace scrivlet::panel {

using kit::Animation;
using kit::AnimationLayer;
using kit::CubicTiming;
using kit::Spring;

namespace {

// Height of the design box: the 16-point dot with the 11-point letter row under it.
constexpr double kHeight = 27;
constexpr double kDot = 16;
constexpr double kDayPitch = 21;     // a dot and the 5 points after it
constexpr double kHeadLeft = 18;     // the flame, 13 wide, and a gap
constexpr double kDaysAfterHead = 9;
constexpr double kLineWidth = 1.5;
// Half the dot less half the line, 8 - 0.75, so the ring's outer edge meets the edge of the dot.
constexpr double kRingRadius = 7.25;
// With half the line width added, the halo reaches 3 points past the dot. Above the dots that is
// outside the design box, in the bleed.
constexpr double kHaloOutset = 2.25;

// The model value every "stroke end" and group progress animation leads to.
constexpr double kDrawn = 1;

// With no initial delay the celebration runs: ring 0 to 0.3 s, disc and headline change from 0.3,
// tick 0.38 to 0.58, halo 0.4 to 0.7.
constexpr CubicTiming kRingTiming{0.4, 0, 0.2, 1};
constexpr CubicTiming kRollTiming{0.2, 0.9, 0.3, 1.0};
constexpr double kRingDuration = 0.3;
constexpr double kAppearDuration = 0.08;
constexpr double kTickDuration = 0.2;
constexpr double kHaloDuration = 0.3;
constexpr double kRollDuration = 0.24;
// After the ring has drawn, the disc pops in; the tick and the halo follow.
constexpr double kPopAt = 0.3;
constexpr double kTickAt = 0.38;
constexpr double kHaloAt = 0.4;
constexpr double kSwapAt = 0.3;

const QFont& headFont() {
    // Digits of equal width keep the number steady while one headline replaces another.
    static const QFont font = kit::Fonts::monospacedDigits(11.5, kit::Weight::semibold);
    return font;
}

double textWidth(const std::string& text) { return kit::Fonts::textWidth(headFont(), QString::fromStdString(text)); }

// A stroke that draws itself from nothing to its full length. Its start value is held through the
// delay; otherwise the finished stroke would show until the animation began.
Animation drawing(double delay, double duration, CubicTiming timing) {
    Animation a = Animation::basic("strokeEnd", 0, kDrawn, duration, timing);
    a.delay = delay;
    a.fillBackwards = true;
    return a;
}

// The first `fraction` of the polyline's length.
QPainterPath partOf(const std::vector<QPointF>& points, double fraction) {
    QPainterPath path;
    if (points.empty() || fraction <= 0) return path;
    double total = 0;
    // For the tick in paintEvent the two strokes measure about 3.39 and 6.68, 10.08 in all. A
    // fraction of 0.5 leaves 5.04 to draw: the whole first stroke and about a quarter of the
    // second.
    for (std::size_t i = 1; i < points.size(); ++i) total += QLineF(points[i - 1], points[i]).length();
    double left = total * std::min(fraction, 1.0);
    path.moveTo(points[0]);
    for (std::size_t i = 1; i < points.size() && left > 0; ++i) {
        const QLineF segment(points[i - 1], points[i]);
        // A segment of zero length always takes this branch, since left is above 0 here, so the
        // division below never has a zero divisor.
        if (segment.length() <= left) {
            path.lineTo(points[i]);
            left -= segment.length();
        } else {
            path.lineTo(segment.pointAt(left / segment.length()));
            left = 0;
        }
    }
    return path;
}

// Scales what the painter draws next about a centre.
void scaleAbout(QPainter& p, QPointF centre, double scale) {
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
}

// Lays the burst out by its design box: the layout gives the box its room and the widget stands
// kBleed round it, over the spacing beside it.
class DesignBoxItem final : public QWidgetItem {
public:
    explicit DesignBoxItem(StreakBurst* burst) : QWidgetItem(burst), burst_(burst) {}

    // A hidden burst takes no room, as a hidden widget's item does.
    QSize sizeHint() const override { return isEmpty() ? QSize(0, 0) : box(); }
    // Minimum, maximum and hint are equal, so the layout neither stretches nor squeezes the box.
    QSize minimumSize() const override { return sizeHint(); }
    QSize maximumSize() const override { return sizeHint(); }
    void setGeometry(const QRect& rect) override {
        if (isEmpty()) return;
        const QSize s = box();
        // Centred on each axis unless the alignment names a side. A 27-point box in a row 40 high
        // is put 6 points down.
        const Qt::Alignment a = alignment();
        int x = rect.x() + (rect.width() - s.width()) / 2;
        // The + 1 in the right and bottom cases is needed because QRect's right() and bottom()
        // name the last pixel inside the rectangle.
        if (a & Qt::AlignLeft) x = rect.x();
        else if (a & Qt::AlignRight) x = rect.right() + 1 - s.width();
        int y = rect.y() + (rect.height() - s.height()) / 2;
        if (a & Qt::AlignTop) y = rect.y();
        else if (a & Qt::AlignBottom) y = rect.bottom() + 1 - s.height();
        const int b = static_cast<int>(StreakBurst::kBleed);
        // The widget is made larger than its place by the bleed on every side, so the halo is not
        // clipped; geometry() takes the bleed off again for the layout.
        burst_->setGeometry(QRect(QPoint(x, y), s).adjusted(-b, -b, b, b));
    }
    QRect geometry() const override {
        const int b = static_cast<int>(StreakBurst::kBleed);
        return burst_->geometry().adjusted(b, b, -b, -b);
    }

private:
    QSize box() const {
        const QSizeF design = burst_->intrinsicContentSize();
        // Rounded up, so a fractional headline width does not cut the last day.
        return QSize(static_cast<int>(std::ceil(design.width())), static_cast<int>(std::ceil(design.height())));
    }
    StreakBurst* burst_;
};

}  // namespace

// One day's layers: the model values each shows when nothing animates, and the animations of
// those that celebrate. Only today has a ring and a halo.
struct StreakBurst::DayLayers {
    // Tick and disc scale have no field here: at rest they are complete, and the tick is drawn
    // only along with the disc.
    double trackOpacity = 1;
    double fillOpacity = 0;
    double ringEnd = 0;
    double ringOpacity = 0;
    double haloOpacity = 0;
    AnimationLayer fill;
    AnimationLayer tick;
    std::unique_ptr<AnimationLayer> ring;
    std::unique_ptr<AnimationLayer> halo;
};

StreakBurst::StreakBurst(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    headAnimations_.setFrameCallback([this] { update(); });
    flameAnimations_.setFrameCallback([this] { update(); });
}

StreakBurst::~StreakBurst() { cancelSwap(); }

// Replaces the whole content and shows it settled, with no animation; call play() afterwards to
// celebrate. The pending headline change is cancelled first, as it belongs to the old week.
void StreakBurst::set(std::vector<Streak::Day> week, int streak, std::string headline) {
    cancelSwap();
    days_ = std::move(week);
    finalHead_ = std::move(headline);
    beforeHead_ = Streak::headlineBefore(streak);
    double widest = 0;
    bool anyText = false;
    // Room is kept for the wider of the two headlines, so the days do not shift when one gives way
    // to the other. Widths of 41.2 and 43.6 become 42 and 44, and the head is 48 wide with the 4
    // points of slack. With no text it takes none.
    for (const std::string* text : {&finalHead_, beforeHead_ ? &*beforeHead_ : nullptr}) {
        if (!text || text->empty()) continue;
        anyText = true;
        widest = std::max(widest, std::ceil(textWidth(*text)));
    }
    headWidth_ = anyText ? widest + 4 : 0;
    build();
    updateGeometry();
    finish();
    // A screen reader gets the final headline from the start, even while the old one is still
    // drawn.
    kit::Accessibility::expose(this, QAccessible::StaticText, QString::fromStdString(finalHead_));
}

void StreakBurst::build() {
    // layers_ runs parallel to days_: the same index means the same day.
    layers_.clear();
    for (const Streak::Day& day : days_) {
        auto layers = std::make_unique<DayLayers>();
        layers->fill.setFrameCallback([this] { update(); });
        layers->tick.setFrameCallback([this] { update(); });
        if (day.today) {
            layers->ring = std::make_unique<AnimationLayer>([this] { update(); });
            layers->halo = std::make_unique<AnimationLayer>([this] { update(); });
        }
        layers_.push_back(std::move(layers));
    }
}

// Jumps to the end state from any point of the celebration and may be called repeatedly. A filled
// day shows its disc, plus ring and halo if it is today; an unfilled one shows only the grey
// track.
void StreakBurst::finish() {
    cancelSwap();
    for (std::size_t i = 0; i < layers_.size() && i < days_.size(); ++i) {
        DayLayers& l = *layers_[i];
        const bool filled = days_[i].filled;
        l.fill.removeAll();
        l.tick.removeAll();
        if (l.ring) l.ring->removeAll();
        if (l.halo) l.halo->removeAll();
        l.fillOpacity = filled ? 1 : 0;
        l.trackOpacity = filled ? 0 : 1;
        l.ringEnd = filled ? 1 : 0;
        l.ringOpacity = filled ? 1 : 0;
        l.haloOpacity = filled ? 1 : 0;
    }
    headAnimations_.removeAll();
    flameAnimations_.removeAll();
    shown_ = finalHead_;
    // An old headline left here would be drawn again by the next roll's first frames if that roll
    // did not set its own.
    rollingOut_.clear();
    update();
}

// after is the delay in seconds before the first stroke. If charts may not animate, there are no
// days, or the last day is not filled, the final look is shown at once.
void StreakBurst::play(double after) {
    if (!kit::Charts::mayAnimate() || days_.empty() || !days_.back().filled) {
        finish();
        return;
    }
    // Clears what an earlier play() left running, so a replay starts from the resting values.
    finish();
    DayLayers& today = *layers_.back();
    // Today as it looked before this rewrite; the track stays under the disc afterwards.
    today.trackOpacity = 1;
    // Without an earlier headline the final one stays up throughout and later only the flame
    // jumps.
    if (beforeHead_) shown_ = *beforeHead_;

    // The last day has a ring and a halo only when it is marked as today; otherwise just its disc
    // and tick animate.
    if (today.ring) today.ring->add("draw", drawing(after, kRingDuration, kRingTiming));
    Animation pop = Animation::springy("transform.scale", 0.35, 1, Spring::withResponse(0.4, 0.62));
    pop.delay = after + kPopAt;
    // Both disc animations hold their start values. finish() has set the resting opacity to 1, so
    // without that the day would look filled while its ring is still being drawn.
    pop.fillBackwards = true;
    today.fill.add("pop", pop);
    Animation appear = Animation::basic("opacity", 0, 1, kAppearDuration);
    appear.delay = after + kPopAt;
    appear.fillBackwards = true;
    today.fill.add("appear", appear);
    today.tick.add("draw", drawing(after + kTickAt, kTickDuration, kit::kEaseOut));
    // The halo's scale and opacity run as one group: both follow this progress.
    if (today.halo) today.halo->add("halo", [&] {
        Animation group = Animation::basic("progress", 0, kDrawn, kHaloDuration, kit::kEaseOut);
        group.delay = after + kHaloAt;
        group.fillBackwards = true;
        return group;
    }());

    // The change of text is a queued task and not an animation. It is kept in swap_ so that
    // finish(), set() and the destructor can call it off.
    QPointer<StreakBurst> self(this);
    swap_ = platform::MainQueue::current().postAfter(platform::Seconds(after + kSwapAt), [self] {
        if (self) self->swapHeadline();
    });
    update();
}

void StreakBurst::hideEvent(QHideEvent* e) {
    // Hiding ends the celebration: no headline change fires on a hidden row, and it is settled
    // when shown again.
    finish();
    QWidget::hideEvent(e);
}

void StreakBurst::swapHeadline() {
    // The task has run, so its handle is let go.
    swap_.reset();
    if (beforeHead_) {
        // Taken before shown_ is overwritten below; paintEvent needs both texts during the roll.
        rollingOut_ = shown_;
        headAnimations_.add("tick", Animation::basic("progress", 0, kDrawn, kRollDuration, kRollTiming));
    }
    shown_ = finalHead_;
    // Starts enlarged at 1.35 and springs back to its resting size.
    flameAnimations_.add("jump", Animation::springy("transform.scale", 1.35, 1, Spring::withResponse(0.35, 0.5)));
    update();
}

void StreakBurst::cancelSwap() {
    if (swap_) swap_->cancel();
    swap_.reset();
}

StreakBurst::Look StreakBurst::look(std::size_t day) const {
    Look out;
    // An index past the end gives a default Look, whereas the four accessors below use at() and
    // throw.
    if (day >= layers_.size()) return out;
    const DayLayers& l = *layers_[day];
    out.track = l.trackOpacity;
    out.fill = l.fill.value("opacity", l.fillOpacity);
    out.fillScale = l.fill.value("transform.scale", 1);
    out.tick = l.tick.value("strokeEnd", kDrawn);
    if (l.ring) {
        out.ring = l.ring->value("strokeEnd", l.ringEnd);
        out.ringOpacity = l.ringOpacity;
    }
    if (l.halo) {
        // One progress drives both values: at 0.5 the halo has half its opacity and a scale of
        // 0.9. At rest progress is 1, so haloOpacity alone decides.
        const double progress = l.halo->value("progress", kDrawn);
        out.halo = l.haloOpacity * progress;
        out.haloScale = 0.8 + 0.2 * progress;
    }
    return out;
}

const AnimationLayer& StreakBurst::fillAnimations(std::size_t day) const { return layers_.at(day)->fill; }
const AnimationLayer& StreakBurst::tickAnimations(std::size_t day) const { return layers_.at(day)->tick; }
const AnimationLayer* StreakBurst::ringAnimations(std::size_t day) const { return layers_.at(day)->ring.get(); }
const AnimationLayer* StreakBurst::haloAnimations(std::size_t day) const { return layers_.at(day)->halo.get(); }

QSizeF StreakBurst::intrinsicContentSize() const {
    const double n = static_cast<double>(days_.size());
    // Gaps stand only between dots: seven days take 16 * 7 + 5 * 6 = 142. With a 48-point head the
    // box is 48 + 18 + 9 + 142 = 217 wide, which is where dayFrame(6) ends.
    const double days = n > 0 ? kDot * n + (kDayPitch - kDot) * (n - 1) : 0;
    return QSizeF(headWidth_ + kHeadLeft + kDaysAfterHead + days, kHeight);
}

// The hint for ordinary layouts includes the bleed; addTo() uses DesignBoxItem to leave it out.
QSize StreakBurst::sizeHint() const {
    const QSizeF box = intrinsicContentSize();
    return QSize(static_cast<int>(std::ceil(box.width() + 2 * kBleed)), static_cast<int>(std::ceil(box.height() + 2 * kBleed)));
}

QSize StreakBurst::minimumSizeHint() const { return sizeHint(); }

void StreakBurst::addTo(QBoxLayout& row, Qt::Alignment alignment) {
    // addItem() does not reparent the widget as addWidget() would, so that is done here.
    if (QWidget* host = row.parentWidget(); host && parentWidget() != host) {
        // As adding a widget does: it shows with the row unless it was hidden on purpose.
        const bool hiddenOnPurpose = testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden);
        // setParent() hides the widget, which is why the hidden state was read beforehand and
        // show() may be needed after it.
        setParent(host);
        if (!hiddenOnPurpose && host->isVisible()) show();
    }
    auto* item = new DesignBoxItem(this);
    item->setAlignment(alignment);
    row.addItem(item);
}

QRectF StreakBurst::flameFrame() { return QRectF(0, 5.5, 13, 16); }

QRectF StreakBurst::headFrame() const { return QRectF(kHeadLeft, 5.5, headWidth_, 16); }

QRectF StreakBurst::dayFrame(std::size_t day) const {
    return QRectF(headWidth_ + kHeadLeft + kDaysAfterHead + kDayPitch * static_cast<double>(day), 0, kDot, kDot);
}

QRectF StreakBurst::letterFrame(std::size_t day) const {
    const QRectF dot = dayFrame(day);
    // The letter's box is 24 wide, 4 points past the dot on each side, so a wide letter stays
    // centred and uncut. It ends at 16 + 11 = 27, the full height.
    return QRectF(dot.x() - 4, 16, 24, 11);
}

void StreakBurst::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // From here on, painting uses the same coordinates as the frame methods.
    p.translate(kBleed, kBleed);
    const QColor accent = kit::Brand::marigold();
    const QColor label = kit::SystemColor::label().resolve(this);

    {
        const QRectF flame = flameFrame();
        p.save();
        scaleAbout(p, flame.center(), flameAnimations_.value("transform.scale", 1));
        kit::Symbols::drawCentered(p, "flame.fill", flame.center(), 13, accent, kit::Weight::semibold);
        p.restore();
    }

    if (headWidth_ > 0) {
        const QRectF box = headFrame();
        p.save();
        // Keeps the two rolling lines inside the headline's box.
        p.setClipRect(box);
        p.setFont(headFont());
        p.setPen(label);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        // At a quarter of the roll the old line stands 4 points down and the new one 12 points up,
        // so together they always cover the 16-point box.
        const double progress = headAnimations_.value("progress", kDrawn);
        // The new headline slides in from above and pushes the old one out below.
        if (progress < kDrawn && !rollingOut_.empty()) {
            p.drawText(box.translated(0, box.height() * progress), flags, QString::fromStdString(rollingOut_));
            p.drawText(box.translated(0, -box.height() * (1 - progress)), flags, QString::fromStdString(shown_));
        } else {
            p.drawText(box, flags, QString::fromStdString(shown_));
        }
        p.restore();
    }

    // Corners of the tick, measured from the top left of a 16-point dot.
    static const std::vector<QPointF> kTick = {{4.64, 8.32}, {7.04, 10.72}, {11.52, 5.76}};
    for (std::size_t i = 0; i < days_.size() && i < layers_.size(); ++i) {
        const QRectF box = dayFrame(i);
        const QPointF centre = box.center();
        const Look now = look(i);
        p.save();
        p.setBrush(Qt::NoBrush);
        if (now.track > 0) {
            p.setOpacity(now.track);
            p.setPen(QPen(kit::withAlpha(label, 0.24), kLineWidth));
            // A translucent circle: drawn in halves, each few enough spans to blend in this thread.
            paintInBands(p, QRectF(box.toAlignedRect()), kDot / 2, [&] { p.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75)); });
        }
        if (now.halo > 0) {
            p.save();
            p.setOpacity(std::min(now.halo, 1.0));
            scaleAbout(p, centre, now.haloScale);
            p.setPen(QPen(kit::withAlpha(accent, 0.35), kLineWidth));
            p.drawEllipse(box.adjusted(-kHaloOutset, -kHaloOutset, kHaloOutset, kHaloOutset));
            p.restore();
        }
        if (now.ringOpacity > 0 && now.ring > 0) {
            p.setOpacity(now.ringOpacity);
            p.setPen(QPen(accent, kLineWidth, Qt::SolidLine, Qt::RoundCap));
            // From twelve o'clock, clockwise (Qt's angles run counter-clockwise).
            const QRectF circle(centre.x() - kRingRadius, centre.y() - kRingRadius, 2 * kRingRadius, 2 * kRingRadius);
            // drawArc counts in sixteenths of a degree, so the start is 1440 and a ring half drawn
            // spans -2880. The cap keeps it at one full turn.
            p.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(std::min(now.ring, 1.0) * 360 * 16)));
        }
        if (now.fill > 0) {
            p.setOpacity(std::clamp(now.fill, 0.0, 1.0));
            // Scaled while the origin is still that of the design box, as centre is given there;
            // the move to the dot's corner for the tick comes after.
            scaleAbout(p, centre, now.fillScale);
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(box);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::white, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.translate(box.topLeft());
            p.drawPath(partOf(kTick, now.tick));
        }
        // Drops this day's opacity and scale, so the letter is drawn at full strength and does not
        // pop with the disc.
        p.restore();

        const bool today = days_[i].today;
        p.setFont(kit::Fonts::system(8, today ? kit::Weight::bold : kit::Weight::medium));
        p.setPen(today ? label : kit::SystemColor::secondaryLabel().resolve(this));
        p.drawText(letterFrame(i), Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(days_[i].letter));
    }
}

}  // namespace scrivlet::panel
