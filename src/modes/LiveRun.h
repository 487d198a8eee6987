#pragma once
// What the modes that put real windows on the desktop share: the application object on the X
// display the mode was given, the main queue on Qt's event loop, the user's settings shielded for
// the run, the settling delay before a shot, the capture of one window's own pixels and the
// writing of the picture, and for the caret panel's shots the place they show it at and the
// program's own windows as the desktop shows them.
//
// There is no activation policy on this desktop: a mode that would show no window shows none,
// and the windows a live mode shows are tool windows with no taskbar entry where it makes them.
#include <QApplication>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/Models.h"
#include "modes/PinnedSettings.h"
#include "platform/Graphics.h"
#include "platform/MainQueue.h"

class QObject;
class QWidget;

namespace scrivlet::modes {

// The backend's parts a live mode needs and cannot include itself; the entry point hands them
// over with `install`.
struct LiveBackend {
    std::function<std::shared_ptr<platform::MainQueue>()> makeMainQueue;
    // Keeps the screens in step with Qt (after the application object exists).
    std::function<void()> connectToQt;
};

void setLiveBackend(LiveBackend backend);

// The application of one live mode. While it lives, the volatile overlay is laid over the standard
// settings: whatever the real windows write as they open and close (onboarding's seen flags, a
// challenge celebrated) stays in memory, and the overlay is put back as it was at the end.
class LiveApplication {
public:
    LiveApplication();
    ~LiveApplication();
    LiveApplication(const LiveApplication&) = delete;
    LiveApplication& operator=(const LiveApplication&) = delete;

private:
    // Laid before the application exists and put back after it is gone.
    PinnedSettings settings_;
    std::unique_ptr<QApplication> app_;
};

// The application object on the desktop's display (closing or hiding the last window does not
// end its loop), the main queue on its event loop and the screens connected. None, after one line
// on standard error, when this process has no desktop to put windows on (no display, a Wayland
// session).
std::unique_ptr<LiveApplication> startLive();

// The delay before a live shot: SCRIVLET_SHOT_DELAY when its whole value reads as a decimal
// number of seconds (negative counts as none), else 1.2 s.
double shotDelay();
double shotDelay(const char* value);

// The window's own pixels: its client area, one pixel per point (a null image when the window
// cannot be read).
platform::Image windowPixels(QWidget& window);
// The picture as PNG data and its size in pixels; none when it cannot be encoded.
struct Png {
    std::vector<std::uint8_t> data;
    int width = 0;
    int height = 0;
};
std::optional<Png> encodePng(const platform::Image& image);
// Both: none when the window cannot be photographed.
std::optional<Png> photograph(QWidget& window);

// Writes the picture as the file at `path`, whole or not at all; the reason when it cannot.
std::optional<std::string> writePicture(const Png& png, const std::string& path);
// The line a shot prints when its picture cannot be written.
std::string couldNotWrite(const std::string& path, const std::string& reason);

// The object's class name without its namespaces ("PillButton").
std::string className(const QObject& object);

// The levels the program's windows float at: the caret panel above the backdrop the shots lay
// under it. Ordinary windows are at 0.
inline constexpr int kPanelLevel = 101;
inline constexpr int kBackdropLevel = 100;
void declareLevel(QWidget& window, int level);

// The main screen's visible frame in the desktop's bottom-left points; 1440 x 900 at the origin
// when there is no screen.
Rect visibleFrame();
// A rectangle of the desktop's bottom-left points in Qt's top-left ones.
QRect topLeft(const Rect& r);
// Where the shots show the caret panel: no caret, and a field of 2 x 1 points at the centre of the
// main screen's visible frame.
PanelAnchor panelAnchor();

// A window of this program, as the desktop shows it.
struct OwnWindow {
    unsigned long number = 0;  // the X window
    QRect bounds;              // top-left points
    bool onScreen = false;     // shown, and on one of the screens
    double alpha = 1;
    int level = 0;
};
// Every top-level window of this program that has a window on the display, shown or not, front
// first as far as the levels tell.
std::vector<OwnWindow> ownWindows();

}  // namespace scrivlet::modes
