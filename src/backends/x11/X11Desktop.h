#pragma once
// The workspace, screens, window images and image codec of an X11 desktop with an EWMH window
// manager, and the icons the interface kit asks for.
#include <QImage>
#include <memory>
#include <optional>
#include <string>

#include "platform/Graphics.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

namespace scrivlet::x11 {

class X11Workspace final : public platform::Workspace {
public:
    X11Workspace();
    ~X11Workspace() override;
    std::optional<platform::RunningApp> frontmost() override;
    std::vector<platform::RunningApp> running() override;
    std::optional<platform::RunningApp> application(std::int32_t pid) override;
    std::int32_t ownPid() override;
    std::optional<std::string> userFullName() override;
    std::optional<std::string> openURLFailure(std::string_view address) override;
    std::optional<std::string> openPrivateURLFailure(std::string_view address) override;
    bool activate(std::int32_t pid) override;
    std::optional<std::string> installedApplicationName(std::string_view identifier) override;
    // From /proc: the foreground groups of the terminals its children run on.
    platform::TerminalForeground terminalForeground(std::int32_t pid) override;
    std::vector<platform::TerminalJob> terminalJobs(std::int32_t pid) override;
    std::optional<std::uint64_t> frontWindow() override;
    // Starts watching the active window (activation notifications); idempotent.
    void watch();

    struct Watcher;

private:
    std::shared_ptr<Watcher> watcher_;
};

class X11Screens final : public platform::Screens {
public:
    X11Screens();
    std::vector<platform::ScreenInfo> screens() override;
    std::optional<platform::ScreenInfo> primary() override;
    std::optional<Point> mouseLocation() override;
    std::vector<platform::WindowInfo> windows() override;
    // Reads the one window's attributes and state, without listing the clients.
    std::optional<platform::WindowInfo> window(std::uint32_t number) override;
    platform::Image windowImage(std::uint32_t number) override;
    bool capturePreflight() override;
    bool requestCapture() override;
    // Whether the screen's compositing-manager selection (_NET_WM_CM_S<n>) has an owner.
    bool hasCompositor() override;
    bool showsWindows() override;
    // On the main thread, whenever Qt reports a change: takes a new snapshot of Qt's screens.
    void refreshFromQt();

    struct Snapshot;

private:
    std::shared_ptr<Snapshot> snapshot_;
};

class QtGraphics final : public platform::Graphics {
public:
    std::optional<Size> pixelSize(const platform::Image& image) override;
    platform::Image crop(const platform::Image& image, Rect pixels) override;
    platform::Image scale(const platform::Image& image, Size pixels) override;
    std::optional<std::vector<std::uint8_t>> jpeg(const platform::Image& image, double quality) override;
    std::optional<std::vector<std::uint8_t>> png(const platform::Image& image) override;
    double textWidth(std::string_view text, double pointSize) override;
};

// An Image handle over a QImage, and back.
platform::Image imageFrom(QImage image);
std::optional<QImage> qimageOf(const platform::Image& image);

// The identity of the application that owns a window.
platform::RunningApp appOfWindow(unsigned long window, std::int32_t pid);

// Icons for the kit: a running application's window icon, else its desktop entry's icon.
std::optional<QImage> runningApplicationIcon(const std::string& name);
std::optional<QImage> installedApplicationIcon(const std::string& name);
std::optional<QImage> applicationIconForBundleID(const std::string& bundleID);

}  // namespace scrivlet::x11
