/*
 * Turns elapsed time into animated values and asks views to redraw while values are changing. An
 * animation maps seconds to progress through a cubic curve or a spring, then maps progress to a
 * value between two ends or along keyframes. A layer holds its animations by key and reads the
 * clock afresh at each lookup, so a late or skipped frame changes smoothness, not timing. Layers
 * with work register in one shared driver, whose single timer runs only while some registered
 * layer is on screen. Each tick drops completed animations, unregisters a layer with nothing left
 * to run, and then calls its frame callback.
 */
#include "desktop/kit/Animation.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "platform/MainQueue.h"

namespace scrivlet::kit {

// --- Timing curves ---------------------------------------------------------------------------

double CubicTiming::operator()(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    // With both control points on the diagonal, y equals x everywhere, so no solving is needed.
    if (x1 == y1 && x2 == y2) return x;  // the straight line
    // B(t) = 3(1−t)²t·p1 + 3(1−t)t²·p2 + t³, solved for t with B_x(t) = x.
    auto bx = [&](double t) { return ((1 - 3 * x2 + 3 * x1) * t + (3 * x2 - 6 * x1)) * t * t + 3 * x1 * t; };
    auto by = [&](double t) { return ((1 - 3 * y2 + 3 * y1) * t + (3 * y2 - 6 * y1)) * t * t + 3 * y1 * t; };
    auto dbx = [&](double t) { return 3 * (1 - 3 * x2 + 3 * x1) * t * t + 2 * (3 * x2 - 6 * x1) * t + 3 * x1; };
    // x itself is the first guess, since these curves stay near the diagonal closely enough for
    // Newton's method to converge in a few rounds as a rule.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bx(t) - x;
        // The result is not clamped: control points with y outside 0 to 1 can carry it past either
        // end.
        if (std::abs(err) < 1e-9) return by(t);
        const double d = dbx(t);
        // A nearly flat slope would throw the next step far away, so the bisection below takes
        // over.
        if (std::abs(d) < 1e-9) break;
        t -= err / d;
    }
    // Newton's method left the interval or stalled: bisect (x(t) rises monotonically on [0, 1]).
    double lo = 0, hi = 1;
    // Newton's last t may lie outside 0 to 1, so the search starts again from x, which is inside
    // the bracket.
    t = x;
    for (int i = 0; i < 60; ++i) {
        const double v = bx(t);
        if (std::abs(v - x) < 1e-9) break;
        (v < x ? lo : hi) = t;
        t = (lo + hi) / 2;
    }
    return by(t);
}

// --- Springs ---------------------------------------------------------------------------------

namespace {
// A share of the whole distance: a move of 500 units counts as settled within 0.5 of its end.
constexpr double kSettleTolerance = 0.001;

// Damping ratios this close to 1 are treated as critical: the underdamped formula would divide by
// a vanishing damped frequency.
constexpr double kCriticalBand = 1e-6;

struct SpringTerms {
    double omega;  // undamped angular frequency
    double zeta;   // damping ratio
};

// A mass or stiffness of zero or less is replaced by 1, and negative damping by 0, so the root and
// the division stay defined.
SpringTerms termsOf(const Spring& s) {
    const double m = s.mass > 0 ? s.mass : 1;
    const double k = s.stiffness > 0 ? s.stiffness : 1;
    return {std::sqrt(k / m), std::max(0.0, s.damping) / (2 * std::sqrt(k * m))};
}

// Remaining distance (1 at the start, 0 at rest).
double remaining(const SpringTerms& st, double t) {
    const double w = st.omega, z = st.zeta;
    if (std::abs(z - 1) < kCriticalBand) return (1 + w * t) * std::exp(-w * t);
    if (z < 1) {
        const double wd = w * std::sqrt(1 - z * z);
        return std::exp(-z * w * t) * (std::cos(wd * t) + (z * w / wd) * std::sin(wd * t));
    }
    // Overdamped: two decaying exponentials without oscillation. At t = 0 both are 1 and the
    // quotient is exactly 1.
    const double root = std::sqrt(z * z - 1);
    const double r1 = -w * (z - root), r2 = -w * (z + root);
    return (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

// The first time the (monotonically falling) bound drops below the tolerance.
template <class F>
double firstBelow(F bound) {
    // Doubles the upper end until the bound is under the tolerance, then halves the bracket. The
    // cap on doubling ends the loop even for a spring that hardly moves; hi then stops at 16384.
    double hi = 1;
    while (bound(hi) >= kSettleTolerance && hi < 1e4) hi *= 2;
    double lo = 0;
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2;
        (bound(mid) >= kSettleTolerance ? lo : hi) = mid;
    }
    // hi is the side found below the tolerance, so the time returned is not a moment too early.
    return hi;
}
}  // namespace

// Mass is fixed at 1, so stiffness is the square of the angular frequency. A response of 0.5 with
// damping fraction 1 gives a frequency of about 12.57, stiffness 157.9 and damping 25.13, which
// termsOf() turns back into a ratio of 1. The response must not be zero, as it divides.
Spring Spring::withResponse(double response, double dampingFraction) {
    const double w = 2 * std::numbers::pi / response;
    return Spring{1, w * w, 4 * std::numbers::pi * dampingFraction / response};
}

double Spring::progress(double t) const { return 1 - remaining(termsOf(*this), std::max(0.0, t)); }

double Spring::settlingDuration() const {
    const SpringTerms st = termsOf(*this);
    const double w = st.omega, z = st.zeta;
    if (z <= 0) return 1e4;  // never settles; cap it
    if (std::abs(z - 1) < kCriticalBand || z > 1) return firstBelow([&](double t) { return std::abs(remaining(st, t)); });
    // Underdamped: bound the oscillation by its envelope, so a zero crossing does not count as
    // settled.
    const double wd = w * std::sqrt(1 - z * z);
    const double amplitude = std::sqrt(1 + (z * w / wd) * (z * w / wd));
    // Solves amplitude · e^(−zwt) = tolerance for t. With w = 10 and z = 0.5 the amplitude is
    // about 1.155, and ln(1155) / 5 gives about 1.41 seconds.
    return std::log(amplitude / kSettleTolerance) / (z * w);
}

// --- Animations ------------------------------------------------------------------------------

Animation Animation::basic(std::string keyPath, double from, double to, double duration, CubicTiming timing) {
    Animation a;
    a.keyPath = std::move(keyPath);
    a.from = from;
    a.to = to;
    a.duration = duration;
    a.timing = timing;
    return a;
}

Animation Animation::springy(std::string keyPath, double from, double to, Spring spring) {
    Animation a;
    a.keyPath = std::move(keyPath);
    a.from = from;
    a.to = to;
    a.spring = spring;
    // The settling time serves as the duration, so for a damped spring the final jump to the exact
    // end value is at most a thousandth of the distance.
    a.duration = spring.settlingDuration();
    return a;
}

Animation Animation::keyframed(std::string keyPath, std::vector<double> values, std::vector<double> keyTimes,
                               double duration) {
    Animation a;
    a.keyPath = std::move(keyPath);
    a.duration = duration;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A value without a key time is placed evenly by its index: three values and no times land
        // at 0, 0.5 and 1. A single value sits at 0, which avoids dividing by zero.
        const double at = i < keyTimes.size() ? keyTimes[i] : values.size() > 1 ? double(i) / double(values.size() - 1) : 0;
        a.keyframes.emplace_back(at, values[i]);
    }
    if (!values.empty()) a.from = values.front(), a.to = values.back();
    return a;
}

namespace {
// Frames must not be empty; valueAt() checks that first. Progress outside the frames' range holds
// the first or last value. Between frames (0, 10) and (0.5, 20), progress 0.25 gives 15.
double keyframeValue(const std::vector<std::pair<double, double>>& frames, double p) {
    if (p <= frames.front().first) return frames.front().second;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const auto& [t0, v0] = frames[i - 1];
        const auto& [t1, v1] = frames[i];
        if (p <= t1) return t1 > t0 ? v0 + (v1 - v0) * (p - t0) / (t1 - t0) : v1;
    }
    return frames.back().second;
}
}  // namespace

double Animation::valueAt(double t) const {
    t = std::max(0.0, t);
    // Must come before the code below, which divides by the duration.
    if (duration <= 0) return to;
    if (repeatForever) t = std::fmod(t, cycle());
    else if (t >= cycle()) return autoreverses ? from : to;
    // Only a cycle longer than the duration gets here. With a duration of 2, time 3 is read as
    // time 1, so the way back retraces the way out.
    if (t > duration) t = 2 * duration - t;  // running back
    // A spring takes seconds, a timing curve takes the fraction of the duration.
    const double p = spring ? spring->progress(t) : timing(t / duration);
    if (!keyframes.empty()) return keyframeValue(keyframes, p);
    return from + (to - from) * p;
}

// --- Layers and the frame driver -------------------------------------------------------------

namespace {
struct Driver {
    std::set<AnimationLayer*> layers;
    platform::CancelHandle timer;
    const platform::MainQueue* queue = nullptr;  // the queue the timer runs on
};
Driver& driver() {
    static Driver d;
    return d;
}

// The repeating task runs while some driven layer is on screen; a layer off screen is stepped by
// it only alongside one that is not.
void reconsider() {
    Driver& d = driver();
    const bool wanted = std::any_of(d.layers.begin(), d.layers.end(), [](const AnimationLayer* l) { return l->onScreen(); });
    // A test that installs another main queue leaves the old queue's timer behind; start anew on
    // the current one.
    platform::MainQueue& queue = platform::MainQueue::current();
    // Cancelling before the handle is dropped stops the old task; the next step then starts one on
    // the current queue if it is still wanted.
    if (d.timer && (!wanted || d.queue != &queue)) {
        d.timer->cancel();
        d.timer.reset();
    }
    if (wanted && !d.timer) {
        d.queue = &queue;
        d.timer = queue.repeating(platform::Seconds(FrameDriver::kInterval), [] { FrameDriver::tick(); });
    }
}

void startDriving(AnimationLayer* layer) {
    driver().layers.insert(layer);
    reconsider();
}

void stopDriving(AnimationLayer* layer) {
    driver().layers.erase(layer);
    reconsider();
}
}  // namespace

// Follows the host's show and hide events (a minimised window's widgets get them too) and the
// exposure of its window.
struct AnimationLayer::HostWatch final : QObject {
    AnimationLayer* layer = nullptr;
    QPointer<QWidget> host;
    QPointer<QWindow> window;
    bool shown = false;
    bool exposed = true;

    void watchWindow() {
        // A widget's window may have no native handle until it is first shown, so this is asked
        // again at each show of the host.
        QWindow* w = host ? host->window()->windowHandle() : nullptr;
        if (w == window.data()) return;
        if (window) window->removeEventFilter(this);
        window = w;
        // A newly watched window counts as exposed until its first expose event says otherwise.
        exposed = true;
        if (window) window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        const bool before = shown && exposed;
        if (watched == host.data() && e->type() == QEvent::Show) {
            shown = true;
            watchWindow();
        } else if (watched == host.data() && e->type() == QEvent::Hide) {
            shown = false;
        } else if (watched == window.data() && e->type() == QEvent::Expose) {
            exposed = window->isExposed();
        }
        // Only a change in the combined state matters, and only for a registered layer. The event
        // itself is passed on untouched.
        if (before != (shown && exposed) && layer->registered_) reconsider();
        return false;
    }
};

AnimationLayer::AnimationLayer(std::function<void()> onFrame) : onFrame_(std::move(onFrame)) {}

AnimationLayer::~AnimationLayer() {
    if (host_) {
        if (host_->host) host_->host->removeEventFilter(host_.get());
        if (host_->window) host_->window->removeEventFilter(host_.get());
    }
    // The driver holds bare pointers, so a registered layer must leave it before its memory goes.
    if (registered_) stopDriving(this);
}

void AnimationLayer::setHost(QWidget* host) {
    if (host_ && host_->host) host_->host->removeEventFilter(host_.get());
    host_.reset();
    if (host) {
        host_ = std::make_unique<HostWatch>();
        host_->layer = this;
        host_->host = host;
        host_->shown = host->isVisible();
        // A host not yet shown gets its window watched by the show event instead.
        if (host_->shown) host_->watchWindow();
        host->installEventFilter(host_.get());
    }
    if (registered_) reconsider();
}

bool AnimationLayer::onScreen() const {
    // A layer without a host counts as on screen and keeps the timer running while registered; one
    // whose host was destroyed counts as off screen.
    if (!host_) return true;
    return host_->host && host_->shown && host_->exposed;
}

void AnimationLayer::setFrameCallback(std::function<void()> onFrame) { onFrame_ = std::move(onFrame); }

// Negative while an animation's delay is still running, since its begin time lies ahead.
double AnimationLayer::secondsSince(platform::MonoTime begin) {
    return std::chrono::duration_cast<platform::Seconds>(platform::Clock::current().monotonic() - begin).count();
}

bool AnimationLayer::finished(const Entry& e) const {
    if (e.animation.repeatForever) return false;
    return secondsSince(e.begin) >= e.animation.cycle();
}

bool AnimationLayer::gone(const Entry& e) const { return e.animation.removedOnCompletion && finished(e); }

void AnimationLayer::add(const std::string& key, Animation animation) {
    // Keys stay unique, and the replacement goes to the end of the list, where inEffect() looks
    // first.
    remove(key);
    const auto begin = platform::Clock::current().monotonic() +
                       std::chrono::duration_cast<platform::MonoTime::duration>(platform::Seconds(animation.delay));
    entries_.push_back(Entry{key, std::move(animation), begin});
    if (!registered_) {
        registered_ = true;
        startDriving(this);
    }
}

// Leaves the layer registered even when nothing remains, so the next frame() still calls the
// callback once before unregistering; stop() unregisters at once without that call.
void AnimationLayer::remove(const std::string& key) {
    std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
}

void AnimationLayer::removeAll() { entries_.clear(); }

void AnimationLayer::stop() {
    entries_.clear();
    if (!registered_) return;
    registered_ = false;
    stopDriving(this);
}

bool AnimationLayer::has(const std::string& key) const { return animation(key) != nullptr; }

const Animation* AnimationLayer::animation(const std::string& key) const {
    for (const Entry& e : entries_)
        if (e.key == key && !gone(e)) return &e.animation;
    return nullptr;
}

std::vector<std::string> AnimationLayer::keys() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_)
        if (!gone(e)) out.push_back(e.key);
    return out;
}

double AnimationLayer::value(std::string_view keyPath, double model) const {
    const auto current = inEffect(keyPath);
    return current ? current->value : model;
}

std::optional<AnimationLayer::InEffect> AnimationLayer::inEffect(std::string_view keyPath) const {
    // Newest first: the latest animation added for a key path wins over earlier ones.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const Animation& a = it->animation;
        if (a.keyPath != keyPath) continue;
        const double t = secondsSince(it->begin);
        if (t < 0) {
            if (a.fillBackwards) return InEffect{it->key, a.from};
            // Still in its delay and not filling backwards, so an older animation of the same path
            // may supply the value.
            continue;
        }
        // A completed animation gives way even before prune() erases it. One kept on completion
        // goes on supplying its end value.
        if (!a.repeatForever && t >= a.cycle() && a.removedOnCompletion) continue;
        return InEffect{it->key, a.valueAt(t)};
    }
    return std::nullopt;
}

bool AnimationLayer::isAnimating() const {
    // An animation waiting out its delay counts as unfinished, which keeps the layer registered
    // until it starts.
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return !finished(e); });
}

void AnimationLayer::prune() {
    std::erase_if(entries_, [&](const Entry& e) { return gone(e); });
}

void AnimationLayer::frame() {
    prune();
    const bool stillRunning = isAnimating();
    // Unregistering before the callback lets an add() made inside it register the layer again.
    if (!stillRunning && registered_) {
        registered_ = false;
        stopDriving(this);
    }
    // The callback runs once more after the last animation ended, so the view shows its model.
    if (onFrame_) onFrame_();
}

namespace FrameDriver {
void tick() {
    // A frame callback may destroy other layers; only step layers that are still registered.
    const std::set<AnimationLayer*> snapshot = driver().layers;
    for (AnimationLayer* layer : snapshot)
        if (driver().layers.count(layer)) layer->frame();
}

// Counts layers that are off screen too, so it can be above zero while isRunning() is false.
std::size_t activeLayers() { return driver().layers.size(); }

bool isRunning() { return driver().timer != nullptr; }
}  // namespace FrameDriver

}  // namespace scrivlet::kit
