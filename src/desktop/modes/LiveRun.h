#pragma once
// What the modes that put real windows on the desktop share: the application object on the X
// display the mode was given, the main queue on Qt's event loop, the settling delay before a
// shot, the capture of one window's own pixels and the writing of the picture.
//
// There is no activation policy on this desktop: a mode that would show no window shows none,
// and the windows a live mode shows are tool windows with no taskbar entry where it makes them.
#include <QApplication>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The application object on the desktop's display, the main queue on its event loop and the
// screens connected. None, after one line on standard error, when this process has no desktop to
// put windows on (no display, a Wayland session).
std::unique_ptr<QApplication> startLive();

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

// Writes the data as the file at `path`, whole or not at all; the reason when it cannot.
std::optional<std::string> writeFile(const std::vector<std::uint8_t>& data, const std::string& path);
// The line a shot prints when its picture cannot be written.
std::string couldNotWrite(const std::string& path, const std::string& reason);

// The object's class name without its namespaces ("PillButton").
std::string className(const QObject& object);

}  // namespace scrivlet::modes
