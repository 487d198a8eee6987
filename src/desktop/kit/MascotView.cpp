#include "desktop/kit/MascotView.h"

#include <QEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <numbers>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"

namespace scrivlet::kit {

MascotView::MascotView(double size, std::optional<double> width, const Mascot::Pose& pose, QWidget* parent)
    : QWidget(parent), pose_(pose), resting_(pose), started_(platform::Clock::current().monotonic()),
      frames_([this] { sharedFrame(); }) {
    setFixedSize(static_cast<int>(std::lround(width.value_or(size))), static_cast<int>(std::lround(size)));
    Accessibility::expose(this, QAccessible::Graphic, QStringLiteral("Lumeno"));
}

MascotView::~MascotView() {
    stopTimer();
    if (window_) window_->removeEventFilter(this);
}

void MascotView::setWidthConstant(double width) { setFixedWidth(static_cast<int>(std::lround(width))); }

void MascotView::stopTimer() {
    if (timer_) timer_->cancel();
    timer_.reset();
    sharedDue_.reset();
    frames_.stop();
}

void MascotView::play(Mascot::Motion motion, std::optional<Mascot::Pose> resting) {
    if (resting) resting_ = *resting;
    motion_ = motion;
    started_ = platform::Clock::current().monotonic();
    stopTimer();
    pose_ = Mascot::frame(motion, 0, resting_);
    update();
    if (motion == Mascot::Motion::none || Motion::reduced()) {
        pose_ = Mascot::rest(motion, resting_);
        update();
        return;
    }
    // Off screen or paused the motion waits: showing or resuming the view plays it from its start.
    if (isOffScreen() || paused_) return;
    drawn_ = drawingKey(pose_, pixelHeight());
    scheduleAfter(0);
}

void MascotView::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused_) stopTimer();
    else if (motion_ != Mascot::Motion::none && !isPlaying() && !isOffScreen()) play(motion_);
}

double MascotView::pixelHeight() const { return std::max(1.0, double(height()) * devicePixelRatioF()); }

namespace {
// Frames are counted from the motion's start; a frame's time may come a hair early or late.
constexpr double kSlack = 1e-6;

std::size_t gPosesDrawn = 0;

// The drawn poses, by drawing key and device size, the least recently used dropped past the
// budget. A pose takes dozens of antialiased gradient fills, which the raster engine spreads over
// its thread pool (waking every thread of it for each fill); a kept premultiplied picture at
// device size is copied in one blend on the painting thread.
class PoseImages {
public:
    static constexpr qsizetype kBudget = 8 << 20;     // bytes, over all kept pictures
    static constexpr qsizetype kLargest = 256 << 10;  // bigger pictures are drawn each time

    static PoseImages& shared() {
        static PoseImages kept;
        return kept;
    }

    // The picture of `pose` in a view of `size` points at `scale` device pixels per point.
    const QImage* get(const Mascot::Pose& pose, QSizeF size, double scale) {
        const QSize pixels(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)));
        if (pixels.isEmpty() || qsizetype(pixels.width()) * pixels.height() * 4 > kLargest) return nullptr;
        // The typing dots are drawn over the picture, not kept in it.
        Mascot::Pose body = pose;
        body.dots.reset();
        Key key = MascotView::drawingKey(body, pixels.height());
        key.push_back(pixels.width());
        key.push_back(pixels.height());
        if (auto it = index_.find(key); it != index_.end()) {
            order_.splice(order_.begin(), order_, it->second);
            return &it->second->second;
        }
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            Mascot::draw(body, QRectF(0, 0, size.height(), size.height()), p);
        }
        ++gPosesDrawn;
        bytes_ += image.sizeInBytes();
        order_.emplace_front(key, std::move(image));
        index_.emplace(std::move(key), order_.begin());
        while (bytes_ > kBudget && order_.size() > 1) {
            bytes_ -= order_.back().second.sizeInBytes();
            index_.erase(order_.back().first);
            order_.pop_back();
        }
        return &order_.front().second;
    }

    void clear() {
        order_.clear();
        index_.clear();
        bytes_ = 0;
    }

private:
    using Key = std::vector<long>;
    std::list<std::pair<Key, QImage>> order_;  // the most recently used first
    std::map<Key, std::list<std::pair<Key, QImage>>::iterator> index_;
    qsizetype bytes_ = 0;
};
}  // namespace

std::size_t MascotView::posesDrawn() { return gPosesDrawn; }

void MascotView::forgetKeptPictures() { PoseImages::shared().clear(); }

namespace {
// A lively loop on its own timer shows a fixed number of phases each period, each phase at the same
// time within it, so its second period on copies the pictures its first one drew.
struct PhaseGrid {
    double step = 0;  // seconds between the phases
    long phases = 0;  // a period's
};
std::optional<PhaseGrid> phaseGrid(Mascot::Motion motion) {
    const auto period = Mascot::loopPeriod(motion);
    if (!period) return std::nullopt;
    const long phases = std::max(1L, std::lround(*period / (double(MascotView::kLoopFrameStride) * MascotView::kFrameInterval)));
    return PhaseGrid{*period / double(phases), phases};
}
}  // namespace

double MascotView::shownTime(double elapsed) const {
    const auto grid = phaseGrid(motion_);
    if (!grid) return elapsed;
    const long k = long(std::floor(elapsed / grid->step + kSlack));
    return double(k % grid->phases) * grid->step;
}

void MascotView::scheduleAfter(double elapsed) {
    const auto frameAt = [](long k) { return double(k) * kFrameInterval; };
    const double pixels = pixelHeight();
    if (const auto grid = phaseGrid(motion_); grid && !othersKeepFrames()) {
        // The next phase that draws differently, a period ahead at most.
        long next = long(std::floor(elapsed / grid->step + kSlack)) + 1;
        for (long tried = 0; tried < grid->phases &&
                             drawingKey(Mascot::frame(motion_, double(next % grid->phases) * grid->step, resting_), pixels) == drawn_;
             ++tried)
            ++next;
        const double now =
            std::chrono::duration_cast<platform::Seconds>(platform::Clock::current().monotonic() - started_).count();
        timer_ = platform::MainQueue::current().postAfter(platform::Seconds(std::max(0.0, double(next) * grid->step - now)), [this] {
            timer_.reset();
            tick();
        });
        return;
    }
    // Other layers keep the shared frames coming (this view's own wait aside): the view waits for
    // its frame on them rather than waking the program between them. On its own timer it wakes at
    // most every other frame of the grid.
    const bool othersAnimate = othersKeepFrames();
    const long current = long(std::floor(elapsed / kFrameInterval + kSlack));
    const auto length = Mascot::oneShotDuration(motion_);
    long next = current + (othersAnimate ? 1 : length ? kOwnFrameStride : kLoopFrameStride);
    // The first frame ahead that draws differently, up to a one-shot's last frame (the first at or
    // after its length, which settles it) or, for a loop, the look-ahead (it looks again then).
    const long last = length ? std::max(current + 1, long(std::ceil(*length / kFrameInterval - kSlack)))
                             : next + long(std::lround(kLookAhead / kFrameInterval));
    next = std::min(next, last);
    while (next < last && drawingKey(Mascot::frame(motion_, frameAt(next), resting_), pixels) == drawn_) ++next;
    const double now =
        std::chrono::duration_cast<platform::Seconds>(platform::Clock::current().monotonic() - started_).count();
    const double wait = std::max(0.0, frameAt(next) - now);
    if (othersAnimate) {
        sharedDue_ = frameAt(next);
        // The wait lasts a little past the frame, so the layer is still driven when it comes.
        frames_.add("frame", Animation::basic("wait", 0, 1, wait + kFrameInterval / 2));
        return;
    }
    // A single-shot per frame; it is cancelled when the view goes away, so it never outlives it.
    timer_ = platform::MainQueue::current().postAfter(platform::Seconds(wait), [this] {
        timer_.reset();
        tick();
    });
}

bool MascotView::othersKeepFrames() const {
    return FrameDriver::isRunning() && FrameDriver::activeLayers() > (frames_.isDriven() ? 1u : 0u);
}

void MascotView::sharedFrame() {
    if (!sharedDue_) return;
    const double elapsed =
        std::chrono::duration_cast<platform::Seconds>(platform::Clock::current().monotonic() - started_).count();
    if (elapsed + kSlack < *sharedDue_) {
        // Still waiting for its frame, and the other layers ended: its own timer takes over rather
        // than keeping the frames coming for this wait alone.
        if (!othersKeepFrames()) {
            sharedDue_.reset();
            frames_.stop();
            scheduleAfter(elapsed);
        }
        return;
    }
    sharedDue_.reset();
    tick();
}

void MascotView::tick() {
    const double elapsed =
        std::chrono::duration_cast<platform::Seconds>(platform::Clock::current().monotonic() - started_).count();
    pose_ = Mascot::frame(motion_, shownTime(elapsed), resting_);
    auto key = drawingKey(pose_, pixelHeight());
    if (key != drawn_) {
        drawn_ = std::move(key);
        update();
    }
    const auto length = Mascot::oneShotDuration(motion_);
    if (length && elapsed + kSlack >= *length) {
        stopTimer();
        pose_ = Mascot::rest(motion_, resting_);
        update();
        return;
    }
    scheduleAfter(elapsed);
}

std::vector<long> MascotView::drawingKey(const Mascot::Pose& pose, double pixels) {
    // Device pixels per design unit (the drawing box is 120 units; without limbs the body is drawn
    // a quarter larger), and the reach of each number: how many units a change of 1 moves the
    // farthest point it moves (the squash scales about the feet, 66 units below the body's top;
    // angles turn points up to 45 units from their centre; the arm is 30 long).
    const double unit = pixels / 120 * (pose.limbs ? 1 : 1.25);
    const auto at = [&](double value, double reach) { return std::lround(value * reach * unit / kLoopPixelStep); };
    const double degree = std::numbers::pi / 180;
    std::vector<long> key{long(pose.eyes), long(pose.mouth), long(pose.left), long(pose.right), long(pose.outfit),
                          long(pose.shadow), long(pose.limbs), at(pose.tilt, 45 * degree), at(pose.swing, 45 * degree),
                          at(pose.leftSwing, 45 * degree), at(pose.lift, 1), at(pose.squash, 66), at(pose.lookX, 1),
                          at(pose.lookY, 1), at(pose.leftFoot, 1), at(pose.rightFoot, 1), at(pose.armReach, 30),
                          // Alphas by 64ths.
                          std::lround(std::max(pose.twinkle, 0.0) * 64), pose.run ? 1 : 0, pose.armReach > 0.02 ? 1 : 0};
    if (pose.run) {
        // The run's phase by what it moves: the arms swing 28 degrees each way (the hand 32 units
        // out; the feet, 32 degrees at 23, move less), and each sweat drop's place and fade.
        key.push_back(at(28 * std::sin(2 * std::numbers::pi * *pose.run), 32 * degree));
        for (const auto& drop : Mascot::sweatDrops(*pose.run)) {
            key.push_back(at(drop.x, 1));
            key.push_back(at(drop.y, 1));
            key.push_back(std::lround(drop.alpha * 8));
        }
    }
    if (pose.dots) {
        key.push_back(long(pose.dots->size()));
        for (double d : *pose.dots) key.push_back(std::lround(d * 64));
    }
    return key;
}

void MascotView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    hidden_ = false;
    watchWindow();
    // Back on screen: the last motion starts again from its beginning, one-shot motions included.
    if (motion_ != Mascot::Motion::none && !isPlaying() && !isOffScreen() && !paused_) play(motion_);
}

void MascotView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Also sent when the window is minimised.
    hidden_ = true;
    stopTimer();
}

void MascotView::watchWindow() {
    QWindow* w = window()->windowHandle();
    if (w == window_.data()) return;
    if (window_) window_->removeEventFilter(this);
    window_ = w;
    unexposed_ = false;
    if (w) w->installEventFilter(this);
}

bool MascotView::eventFilter(QObject* watched, QEvent* e) {
    if (watched == window_.data() && e->type() == QEvent::Expose) {
        const bool was = unexposed_;
        unexposed_ = !static_cast<QWindow*>(window_.data())->isExposed();
        if (unexposed_ && !was) {
            stopTimer();
        } else if (!unexposed_ && was && !hidden_ && !paused_ && motion_ != Mascot::Motion::none && !isPlaying()) {
            play(motion_);
        }
    }
    return QWidget::eventFilter(watched, e);
}

void MascotView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = height(), W = width();
    // The kept picture serves a painter that only moves and scales evenly (a window, a render at
    // the kit's scale); any other transform draws the pose itself.
    const QTransform t = p.deviceTransform();
    const double scale = t.m11();
    const QImage* kept = t.type() <= QTransform::TxScale && scale > 0 && std::abs(t.m22() - scale) < 1e-9
                             ? PoseImages::shared().get(pose_, QSizeF(W, h), scale)
                             : nullptr;
    if (kept) {
        p.drawImage(QPointF(0, 0), *kept);
    } else {
        ++gPosesDrawn;
        Mascot::draw(pose_, QRectF(0, 0, h, h), p);
    }
    if (!pose_.dots || W <= h + 6) return;
    const double r = std::max(0.075 * h, 1.8), d = 2 * r;
    const double gap = ((W - h) - 3 * d) / 3;  // always laid out for three dots
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColor::secondaryLabel().resolve(this));
    for (std::size_t i = 0; i < pose_.dots->size(); ++i) {
        const double a = std::sin(std::numbers::pi * (*pose_.dots)[i]);
        p.setOpacity(0.35 + 0.65 * a);
        p.drawEllipse(QRectF(h + 0.6 * gap + (d + gap) * static_cast<double>(i), (0.5 * h - r) - 0.9 * r * a, d, d));
    }
    p.setOpacity(1);
}

}  // namespace scrivlet::kit
