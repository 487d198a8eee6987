/*
 * Photographs the live caret panel over a grey window. `run` reads the arguments into a pose and a
 * grey level, shows both windows, and lets `WhenExposed` wait for the display before a delayed
 * `shoot`. That calls `frame`, which corrects the window positions and passes them to `capture` to
 * choose one and grab its pixels. The windows and the callbacks' captured variables are locals of
 * `run`, kept alive by the event loop running inside it.
 */
#include "modes/PanelShot.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "desktop/panel/CaretPopover.h"
#include "platform/MainQueue.h"
#include "platform/Screens.h"
#include "desktop/render/RenderHarness.h"
#include "tools/CheckPrinter.h"

namespace scrivlet::modes {

Backdrop::Backdrop(double white)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint),
      grey_(grey(white)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt skips clearing the background with this attribute, so `paintEvent` has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    declareLevel(*this, kBackdropLevel);
    const Rect f = visibleFrame();
    // Half of 1200 and half of 600 are taken off the centre: a visible frame of 1440 x 900 at the
    // origin gives x = 720 - 600 = 120 and y = 450 - 300 = 150.
    setGeometry(topLeft({f.x + f.width / 2 - 600, f.y + f.height / 2 - 300, 1200, 600}));
}

QColor Backdrop::grey(double white) {
    // Keeps the level in the range `fromRgbF` takes: 3 paints as 1, and -0.5 as 0.
    const double w = std::clamp(white, 0.0, 1.0);
    return QColor::fromRgbF(float(w), float(w), float(w));
}

void Backdrop::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), grey_); }

namespace PanelShot {

std::vector<std::string> notes(const CommandLine::Args& args) {
    if (CommandLine::has(args, "--added"))
        return {"specified a 16:9 aspect ratio and framing", "named the lighting and the time of day",
                "added a negative prompt for hands and text"};
    if (CommandLine::has(args, "--added-typical")) return kTypicalNotes;
    return {};
}

Pose pose(const CommandLine::Args& args) {
    const auto asking = CommandLine::valueAfter(args, "--asking");
    const auto failed = CommandLine::valueAfter(args, "--failed");
    const auto notice = CommandLine::valueAfter(args, "--notice");
    auto added = notes(args);
    // Layout and phase are chosen separately: "--working" together with "--notice" shows the
    // working phase in the prompt layout. The notes are tested here, before the last branch below
    // moves them away.
    const bool prompt = CommandLine::has(args, "--prompt") || failed || notice || !added.empty();
    Pose p;
    p.layout = prompt ? PanelLayout::prompt : PanelLayout::register_;
    if (CommandLine::has(args, "--working")) p.phase = PanelPhase::working();
    else if (asking) p.phase = PanelPhase::asking(*asking);
    else if (failed) p.phase = PanelPhase::failed(*failed);
    else if (notice) p.phase = PanelPhase::notice(*notice);
    else p.phase = PanelPhase::done(std::move(added));
    return p;
}

double backdrop(const CommandLine::Args& args) { return CommandLine::numberAfter(args, "--backdrop").value_or(1); }

std::string decimal(double value) {
    char buffer[64];
    // Without a format, `to_chars` gives the shortest text that reads back exactly, which fits
    // easily in 64 characters. It may pick an exponent: 1 gives "1" and gets ".0" added, while
    // 100000 gives "1e+05" and stays as it is.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string appearanceName(kit::Appearance appearance) {
    return appearance == kit::Appearance::dark ? "dark" : "light";
}

Capture capture(const std::vector<OwnWindow>& windows, const std::function<QImage(const QRect&)>& grab) {
    const OwnWindow* smallest = nullptr;
    // Widened before multiplying, so large bounds cannot overflow an int.
    auto area = [](const OwnWindow& w) { return qint64(w.bounds.width()) * w.bounds.height(); };
    // The strict comparison keeps the earlier window on a tie. A panel smaller than the backdrop's
    // 1200 x 600 = 720000 wins over it.
    for (const auto& w : windows)
        if (w.onScreen && (!smallest || area(w) < area(*smallest))) smallest = &w;
    if (!smallest || smallest->number == 0) return {{}, "✗ no on-screen window found for this process"};
    QImage image = grab(smallest->bounds);
    if (image.isNull()) return {{}, "✗ could not photograph window " + std::to_string(smallest->number)};
    return {std::move(image), {}};
}

// Calls `then` once, as soon as every one of the windows has been exposed on the display, or after
// half a minute when the display never says so. The windows must have been shown.
class WhenExposed : public QObject {
public:
    WhenExposed(const std::vector<QWidget*>& widgets, std::function<void()> then) : then_(std::move(then)) {
        for (QWidget* w : widgets)
            if (QWindow* window = w->windowHandle(); window && !window->isExposed()) {
                // Only windows not yet exposed are waited for; one without a native handle is
                // passed over.
                waiting_.insert(window);
                window->installEventFilter(this);
            }
        // The timer is never cancelled. It holds `this`, so the object must outlive it or the
        // event loop; if the windows were exposed in time, the late call finds `then_` empty and
        // does nothing.
        if (waiting_.empty()) fire();
        else platform::MainQueue::current().postAfter(platform::Seconds(30), [this] { fire(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // `erase` answers 1 only for a window still awaited, so repeated expose events do not
        // count twice.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && waiting_.erase(watched) &&
            waiting_.empty())
            fire();
        // The event is only observed; answering true would keep it from the window.
        return false;
    }

private:
    void fire() {
        // Posted rather than called, so the callback does not run inside the constructor or the
        // event filter. The exchange empties `then_`, which makes this happen once.
        if (then_) platform::MainQueue::current().post(std::exchange(then_, nullptr));
    }
    std::set<QObject*> waiting_;
    std::function<void()> then_;
};

// Where each window really is: a window moved since the toolkit last heard of it is photographed
// where the server has it.
std::vector<OwnWindow> placedWindows() {
    auto windows = ownWindows();
    const auto screens = platform::Screens::current();
    for (auto& w : windows) {
        // A window that has no number, or that the server gives no bounds for, keeps the toolkit's
        // rectangle.
        if (w.number == 0) continue;
        const auto info = screens->window(static_cast<std::uint32_t>(w.number));
        if (!info || !info->bounds) continue;
        const auto& b = *info->bounds;
        w.bounds = QRect(int(std::lround(b.x)), int(std::lround(b.y)), int(std::lround(b.width)), int(std::lround(b.height)));
    }
    return windows;
}

Capture frame() {
    return capture(placedWindows(), [](const QRect& r) -> QImage {
        // The root window holds pixels only where a screen shows them: a window reaching past the
        // screen cannot be photographed whole.
        QScreen* screen = QGuiApplication::screenAt(r.topLeft());
        // A null image here becomes the "could not photograph" line in `capture`.
        if (!screen || r.isEmpty() || !screen->geometry().contains(r)) return {};
        const QRect g = screen->geometry();
        // The offsets are relative to the screen: a window at x = 2000 on a screen starting at
        // 1920 is grabbed from x = 80.
        return screen->grabWindow(0, r.x() - g.x(), r.y() - g.y(), r.width(), r.height()).toImage();
    });
}

int run(const CommandLine::Args& args) {
    const auto path = CommandLine::valueAfter(args, "--shoot-panel");
    if (!path) return 1;
    const double white = backdrop(args);
    const kit::Appearance look = render::appearance(args);
    const Pose shown = pose(args);

    auto app = startLive();
    if (!app) return 1;
    render::useAppearance(look);
    Backdrop backdrop(white);
    panel::CaretPopover popover;
    // Keeps a click elsewhere from closing the panel during the wait; with it gone, `capture`
    // would settle on the backdrop.
    popover.dismissesOnOutsideClick = false;
    declareLevel(popover, kPanelLevel);
    backdrop.show();
    popover.show(panelAnchor(), shown.layout, shown.phase, Formality::neutral);

    const std::function<void()> shoot = [&] {
        const Capture shot = frame();
        if (!shot.failure.empty()) {
            tools::printLine(shot.failure);
        } else {
            const auto written = render::writePng(shot.image, *path);
            if (written.outcome == render::PngWrite::Outcome::notEncoded) {
                tools::printLine("✗ could not encode PNG");
            } else if (written.outcome == render::PngWrite::Outcome::notWritten) {
                tools::printLine(couldNotWrite(*path, written.reason));
            } else {
                tools::printLine("✓ " + *path + "  " + std::to_string(shot.image.width()) + "x" +
                                 std::to_string(shot.image.height()) + "  backdrop white " + decimal(white));
                tools::printLine("  panel appearance: " + appearanceName(kit::Theme::effective(&popover)));
                tools::printLine("  app appearance: " + appearanceName(kit::Theme::application()));
            }
        }
        // Reached after a failure too; this is what makes `exec` below return.
        QCoreApplication::exit(0);
    };
    // The picture is taken 1.4 s after both windows are on the display (the panel's entrance has
    // run by then), however long a busy desktop takes to show them.
    const WhenExposed exposed({&backdrop, &popover}, [&] { platform::MainQueue::current().postAfter(platform::Seconds(1.4), shoot); });
    return QApplication::exec();
}

}  // namespace PanelShot
}  // namespace scrivlet::modes
