#pragma once
// The kit's own small animation engine: keyed animations of numbers with a timing curve or a
// spring, read at drawing time. Time comes from platform::Clock (the fixture clock in tests), so a
// test moves the clock and reads or renders the value at that instant without sleeping.
//
// A view keeps one AnimationLayer per animated part. It adds animations under fixed keys (adding
// under a key that is in use replaces that animation instead of stacking a copy) and, while it
// paints or lays out, asks the layer for the current value of a property ("key path") given the
// property's own value. While a layer has running animations, the frame driver calls the layer's
// frame callback sixty times a second on the main queue (the view repaints there). A layer given
// the widget that shows it (`setHost`) asks for no frames while that widget is off screen: hidden,
// in a hidden or minimised window, or in a window the display does not show.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"

class QWidget;

namespace scrivlet::kit {

// A cubic Bézier timing curve from (0, 0) to (1, 1) with two control points.
struct CubicTiming {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    // The eased progress for a linear progress x in [0, 1] (clamped).
    double operator()(double x) const;
};
inline constexpr CubicTiming kLinear{0, 0, 1, 1};
inline constexpr CubicTiming kEaseInEaseOut{0.42, 0, 0.58, 1};
inline constexpr CubicTiming kEaseIn{0.42, 0, 1, 1};
inline constexpr CubicTiming kEaseOut{0, 0, 0.58, 1};
// The curve shared by the figures and the sliding controls.
inline constexpr CubicTiming kKitEase{0.2, 0.9, 0.25, 1.0};

// A damped spring from rest at the start value to the end value (initial velocity 0).
struct Spring {
    double mass = 1;
    double stiffness = 100;
    double damping = 10;

    // The spring of a response time and a damping fraction: stiffness (2π/response)²·mass,
    // damping 4π·fraction·mass/response.
    static Spring withResponse(double response, double dampingFraction);

    // Progress from 0 (start) towards 1 (end) after t seconds; may overshoot 1.
    double progress(double t) const;
    // The time after which the remaining distance stays below 0.1 % of the travel for good.
    double settlingDuration() const;
};

struct Animation {
    std::string keyPath;  // the property animated ("transform.rotation.z", "opacity", …)
    double from = 0;
    double to = 0;
    double duration = 0;  // seconds; a spring's is its settling duration
    double delay = 0;     // seconds from the moment it is added to the moment it begins
    CubicTiming timing = kLinear;
    std::optional<Spring> spring;
    bool repeatForever = false;
    bool autoreverses = false;         // each cycle runs back from `to` to `from` after running there
    bool fillBackwards = false;        // before it begins it shows `from` instead of the model value
    bool removedOnCompletion = true;   // otherwise it keeps showing `to` once it has finished
    // Keyframes: values at fractions of the duration (rising, from 0 to 1), straight lines between
    // them; when set they replace `from` and `to`.
    std::vector<std::pair<double, double>> keyframes;

    static Animation basic(std::string keyPath, double from, double to, double duration,
                           CubicTiming timing = kLinear);
    static Animation springy(std::string keyPath, double from, double to, Spring spring);
    // Values at key times (fractions of the duration); evenly timed when `keyTimes` is empty.
    static Animation keyframed(std::string keyPath, std::vector<double> values, std::vector<double> keyTimes,
                               double duration);

    // The value `t` seconds after the animation began (t ≥ 0).
    double valueAt(double t) const;
    // How long one cycle lasts: the duration, twice over when it reverses.
    double cycle() const { return autoreverses ? 2 * duration : duration; }
};

class AnimationLayer {
public:
    explicit AnimationLayer(std::function<void()> onFrame = {});
    ~AnimationLayer();
    AnimationLayer(const AnimationLayer&) = delete;
    AnimationLayer& operator=(const AnimationLayer&) = delete;

    void setFrameCallback(std::function<void()> onFrame);

    // Adds (or replaces) the animation under `key`; it begins `delay` seconds from now.
    void add(const std::string& key, Animation animation);
    void remove(const std::string& key);
    void removeAll();
    // Removes every animation and leaves the frame driver at once: no frame follows, not even the
    // last one a finished animation gets (the owner has drawn what stays).
    void stop();
    // Whether an animation is kept under the key (finished animations that are removed on
    // completion no longer count).
    bool has(const std::string& key) const;
    const Animation* animation(const std::string& key) const;
    std::vector<std::string> keys() const;

    // The value of `keyPath` now: the latest animation of that key path that is in effect, else
    // the model value.
    double value(std::string_view keyPath, double model) const;
    // The key of the animation that gives `keyPath` its value now, with that value; none when the
    // model value shows.
    struct InEffect {
        std::string key;
        double value;
    };
    std::optional<InEffect> inEffect(std::string_view keyPath) const;
    // True while any kept animation has not finished.
    bool isAnimating() const;
    // Whether the frame driver steps the layer: from the first animation added until the frame
    // that finds none running.
    bool isDriven() const { return registered_; }

    // The frame driver's step: forgets finished animations and calls the frame callback.
    void frame();

    // The widget that shows the layer. Until its first show, and whenever it is off screen after
    // that, the layer needs no frames; the animations keep their times (a layer shown again shows
    // each animation where it would be by now).
    void setHost(QWidget* host);
    // Whether the layer's frames can be seen: it has no host, or its host is on screen.
    bool onScreen() const;

    struct HostWatch;

private:
    struct Entry {
        std::string key;
        Animation animation;
        platform::MonoTime begin;
    };
    static double secondsSince(platform::MonoTime begin);
    bool finished(const Entry& e) const;
    // Finished and removed on completion: no longer kept, whether or not prune() has run.
    bool gone(const Entry& e) const;
    void prune();

    std::function<void()> onFrame_;
    std::vector<Entry> entries_;
    bool registered_ = false;
    std::unique_ptr<HostWatch> host_;
};

// Drives every layer with running animations: one repeating 1/60 s task on the main queue while
// any layer that animates is on screen, none otherwise.
namespace FrameDriver {
inline constexpr double kInterval = 1.0 / 60.0;
// Runs one frame now (the repeating task calls it; tests may too): every layer with running
// animations takes its step, on screen or not.
void tick();
// Number of layers with running animations.
std::size_t activeLayers();
// Whether the repeating task runs (some layer with running animations is on screen).
bool isRunning();
}  // namespace FrameDriver

}  // namespace scrivlet::kit
