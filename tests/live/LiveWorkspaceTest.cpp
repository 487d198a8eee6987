// The workspace, windows, captures and icons of a private desktop with both test applications.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "LiveApps.h"
#include "desktop/kit/Workspace.h"
#include "platform/Graphics.h"
#include "platform/Notifications.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "backends/x11/Install.h"
#include "backends/x11/QtMainQueue.h"
#include "backends/x11/X11Desktop.h"
#include "backends/x11/X11Props.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace scrivlet::live {
namespace {

namespace fs = std::filesystem;
namespace A = platform::AXAttribute;

std::optional<std::uint32_t> windowOf(std::int32_t pid) {
    for (const auto& w : platform::Screens::current()->windows())
        if (w.ownerPid == pid && w.layer == 0) return w.number;
    return std::nullopt;
}

// Whether the window manager has handed a window back: withdrawn, it stands on the root again.
bool letGo(Display* d, Window w) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    return parent == root;
}

// Takes a window of the test's own connection off the desktop as a client should, then closes the
// connection. The server gives the next connection's first window the same number, so a window
// destroyed while the window manager still holds it would be released late onto that new window
// (put back on the root at the old window's size): withdrawn first, destroyed once let go.
void leave(Display* d, Window w) {
    XWithdrawWindow(d, w, DefaultScreen(d));
    XSync(d, False);
    EXPECT_TRUE(waitUntil([&] { return letGo(d, w); }, 10)) << "the window manager kept the window";
    XDestroyWindow(d, w);
    XCloseDisplay(d);
}

class LiveWorkspace : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A desktop entry with a PNG icon in the desktop's own data folder, before the index is read.
        fs::path data = std::getenv("XDG_DATA_HOME");
        fs::create_directories(data / "applications");
        fs::create_directories(data / "icons/hicolor/32x32/apps");
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::green);
        ASSERT_TRUE(icon.save(QString::fromStdString((data / "icons/hicolor/32x32/apps/live-writer.png").string())));
        std::ofstream(data / "applications/org.example.LiveWriter.desktop")
            << "[Desktop Entry]\nType=Application\nName=Live Writer\nIcon=live-writer\nExec=false\n";
        accessibility();  // installs the backend
        kit::Workspace::install(x11::iconLookups());
        gtk_ = LiveApp::start(AppKind::gtk);
        // The Qt program under a window class the alias table knows.
        AppOptions slack;
        slack.extraArgs = {"-name", "slack"};
        qt_ = LiveApp::start(AppKind::qt, slack);
        ASSERT_TRUE(gtk_ && qt_);
        // Generous: on a machine busy with builds the programs can take long to show their windows.
        ASSERT_TRUE(waitUntil([] { return windowOf(gtk_->pid()) && windowOf(qt_->pid()); }, 90));
    }
    static void TearDownTestSuite() {
        gtk_.reset();
        qt_.reset();
    }
    static std::unique_ptr<LiveApp> gtk_, qt_;
};
std::unique_ptr<LiveApp> LiveWorkspace::gtk_, LiveWorkspace::qt_;

TEST_F(LiveWorkspace, FrontmostFollowsActivation) {
    auto workspace = platform::Workspace::current();
    ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", std::to_string(*windowOf(gtk_->pid()))}), 0);
    ASSERT_TRUE(waitUntil([&] { return workspace->frontmost() && workspace->frontmost()->pid == gtk_->pid(); }, 10));
    auto gtk = workspace->frontmost();
    EXPECT_EQ(gtk->name, "Live_gtk_app");  // no desktop entry: its window class
    EXPECT_FALSE(gtk->isSelf);

    ASSERT_TRUE(workspace->activate(qt_->pid()));
    ASSERT_TRUE(waitUntil([&] { return workspace->frontmost() && workspace->frontmost()->pid == qt_->pid(); }, 10));
    auto qt = workspace->frontmost();
    EXPECT_EQ(qt->bundleID, "com.tinyspeck.slackmacgap");
    // The window title, as the identity reads it: the focused window's title.
    auto app = accessibility()->application(qt_->pid());
    ASSERT_TRUE(app);
    auto window = accessibility()->focusedWindow(app);
    ASSERT_TRUE(window);
    EXPECT_EQ(accessibility()->string(*window, A::title), "Live Qt");

    auto running = workspace->running();
    std::vector<std::int32_t> pids;
    for (const auto& r : running) pids.push_back(r.pid);
    EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
    EXPECT_NE(std::find(pids.begin(), pids.end(), gtk_->pid()), pids.end());
    EXPECT_NE(std::find(pids.begin(), pids.end(), qt_->pid()), pids.end());
    EXPECT_EQ(workspace->ownPid(), static_cast<std::int32_t>(getpid()));

    // One application asked for alone is told as the whole list tells it; a pid with no window is none.
    for (const auto& r : running) EXPECT_EQ(workspace->application(r.pid), r) << r.pid;
    EXPECT_FALSE(workspace->application(static_cast<std::int32_t>(getpid()) + 1000000));
}

// The front application is remembered between asks and read again when the workspace's watch tells
// of a change: another window brought forward, or the front window's identity changed.
TEST_F(LiveWorkspace, FrontmostIsReadAgainWhenItsWindowChanges) {
    Display* other = XOpenDisplay(std::getenv("DISPLAY"));
    ASSERT_TRUE(other);
    Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 10, 10, 200, 100, 0, 0, 0);
    const auto pid = static_cast<unsigned long>(gtk_->pid()) + 1000000;  // a process of its own
    XChangeProperty(other, w, XInternAtom(other, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    auto setClass = [&](const char* name) {
        XClassHint hint{const_cast<char*>(name), const_cast<char*>(name)};
        XSetClassHint(other, w, &hint);
        XSync(other, False);
    };
    setClass("First");
    XMapWindow(other, w);
    XSync(other, False);
    auto workspace = platform::Workspace::current();
    ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", std::to_string(w)}), 0);
    ASSERT_TRUE(waitUntil([&] { return workspace->frontmost() && workspace->frontmost()->name == "First"; }, 10));
    EXPECT_EQ(workspace->frontmost()->pid, static_cast<std::int32_t>(pid));

    // A property the identity does not read leaves the answer as it was.
    XStoreName(other, w, "a title");
    XSync(other, False);
    EXPECT_EQ(workspace->frontmost()->name, "First");
    setClass("Second");
    EXPECT_TRUE(waitUntil([&] { return workspace->frontmost() && workspace->frontmost()->name == "Second"; }, 10));

    ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", std::to_string(*windowOf(qt_->pid()))}), 0);
    EXPECT_TRUE(waitUntil([&] { return workspace->frontmost() && workspace->frontmost()->pid == qt_->pid(); }, 10));

    leave(other, w);
}

// One window's entry, read in one trip, agrees with the list's, and follows the window's state.
TEST_F(LiveWorkspace, OneWindowsEntry) {
    auto screens = platform::Screens::current();
    auto number = windowOf(qt_->pid());
    ASSERT_TRUE(number);
    auto listed = screens->windows();
    auto it = std::find_if(listed.begin(), listed.end(), [&](const auto& w) { return w.number == number; });
    ASSERT_NE(it, listed.end());
    EXPECT_EQ(screens->window(*number), *it);
    EXPECT_FALSE(screens->window(0));

    Display* other = XOpenDisplay(std::getenv("DISPLAY"));
    ASSERT_TRUE(other);
    Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 10, 10, 120, 60, 0, 0, 0);
    const Atom dock = XInternAtom(other, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(other, w, XInternAtom(other, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    XMapWindow(other, w);
    XSync(other, False);
    const auto n = static_cast<std::uint32_t>(w);
    // Mapped by the window manager at the size it was made with (no earlier test's window of the
    // same number is still being let go: see `leave`).
    std::optional<platform::WindowInfo> seen;
    ASSERT_TRUE(waitUntil(
        [&] {
            seen = screens->window(n);
            return seen && seen->onScreen && seen->bounds && seen->bounds->width == 120;
        },
        10))
        << "last seen: " << (seen && seen->bounds ? std::to_string(seen->bounds->width) + " wide" : "no entry")
        << (seen && seen->onScreen ? ", on screen" : "");
    auto entry = screens->window(n);
    EXPECT_EQ(entry->layer, 1);  // not an ordinary window
    EXPECT_FALSE(entry->ownerPid);
    EXPECT_EQ(entry->bounds->width, 120);
    // The window manager may take a moment over each change.
    XMoveWindow(other, w, 40, 30);
    XSync(other, False);
    EXPECT_TRUE(waitUntil([&] { return screens->window(n) && screens->window(n)->bounds->x == 40; }, 10));
    XWithdrawWindow(other, w, DefaultScreen(other));
    XSync(other, False);
    EXPECT_TRUE(waitUntil([&] { return screens->window(n) && !screens->window(n)->onScreen; }, 10));
    EXPECT_TRUE(waitUntil([&] { return letGo(other, w); }, 10)) << "the window manager kept the window";
    XDestroyWindow(other, w);
    XSync(other, False);
    EXPECT_TRUE(waitUntil([&] { return !screens->window(n); }, 10));
    XCloseDisplay(other);
}

TEST_F(LiveWorkspace, ActivationIsPosted) {
    auto workspace = std::dynamic_pointer_cast<x11::X11Workspace>(platform::Workspace::current());
    ASSERT_TRUE(workspace);
    std::mutex mutex;
    std::vector<std::int32_t> activated;
    auto token = platform::NotificationCenter::standard().observe(
        std::string(platform::WorkspaceNotification::didActivateApplication), platform::Delivery::postingThread,
        [&](const platform::Notification& n) {
            std::lock_guard lock(mutex);
            activated.push_back(std::any_cast<platform::RunningApp>(n.payload).pid);
        });
    workspace->watch();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the watch is listening
    ASSERT_TRUE(workspace->activate(gtk_->pid()));
    EXPECT_TRUE(waitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return std::find(activated.begin(), activated.end(), gtk_->pid()) != activated.end();
        },
        10));
    ASSERT_TRUE(workspace->activate(qt_->pid()));
    EXPECT_TRUE(waitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return !activated.empty() && activated.back() == qt_->pid();
        },
        10));
}

TEST_F(LiveWorkspace, FrontWindowIsFirstAndItsCaptureHasItsSize) {
    auto workspace = platform::Workspace::current();
    ASSERT_TRUE(workspace->activate(qt_->pid()));
    ASSERT_TRUE(waitUntil(
        [&] {
            auto list = platform::Screens::current()->windows();
            return !list.empty() && list.front().ownerPid == qt_->pid();
        },
        10));
    auto front = platform::Screens::current()->windows().front();
    EXPECT_EQ(front.layer, 0);
    EXPECT_TRUE(front.onScreen);
    std::optional<Rect> bounds(front.bounds);
    std::optional<std::uint32_t> number(front.number);
    ASSERT_TRUE(bounds && number);
    EXPECT_GE(bounds->width, 640);
    EXPECT_GE(bounds->height, 520);
    EXPECT_TRUE(platform::Screens::current()->capturePreflight());
    auto image = platform::Screens::current()->windowImage(*number);
    auto size = platform::Graphics::current()->pixelSize(image);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, (Size{640, 520}));  // the window's own area, without the frame
    auto jpeg = platform::Graphics::current()->jpeg(image, 0.62);
    ASSERT_TRUE(jpeg);
    EXPECT_GT(jpeg->size(), 100u);
}

TEST_F(LiveWorkspace, ScreensAndMouse) {
    auto screens = platform::Screens::current()->screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 800}));
    EXPECT_TRUE(platform::Screens::current()->mouseLocation());
}

TEST_F(LiveWorkspace, IconsComeThroughTheKitLookups) {
    auto lookups = kit::Workspace::current();
    auto gtkIcon = lookups.runningApplicationIcon("Live_gtk_app");
    ASSERT_TRUE(gtkIcon);
    EXPECT_EQ(gtkIcon->size(), QSize(48, 48));
    auto installed = lookups.installedApplicationIcon("Live Writer");
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->size(), QSize(32, 32));
    EXPECT_TRUE(lookups.applicationIconForBundleID("org.example.LiveWriter"));
    EXPECT_FALSE(lookups.installedApplicationIcon("No Such Program"));
    EXPECT_FALSE(lookups.installedApplicationIcon("../icons/hicolor/32x32/apps/live-writer"));
    EXPECT_FALSE(lookups.runningApplicationIcon("No Such Program"));
}

// With Qt's GUI on the desktop: the screens come from Qt's snapshot, and an activation observed for
// the main queue arrives through Qt's event loop.
TEST_F(LiveWorkspace, ScreensFromQtAndActivationOnTheQtMainQueue) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "live_workspace";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    (void)app;
    auto queue = std::make_shared<x11::QtMainQueue>();
    platform::MainQueue::install(queue);
    x11::connectToQt(/*watchSleep=*/false);
    auto screens = platform::Screens::current()->screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 800}));

    std::vector<std::int32_t> activated;
    auto token = platform::NotificationCenter::standard().observe(
        std::string(platform::WorkspaceNotification::didActivateApplication), platform::Delivery::mainQueue,
        [&](const platform::Notification& n) {
            EXPECT_TRUE(queue->isMainThread());
            activated.push_back(std::any_cast<platform::RunningApp>(n.payload).pid);
        });
    ASSERT_TRUE(platform::Workspace::current()->activate(gtk_->pid()));
    turnUntil([&] { return std::find(activated.begin(), activated.end(), gtk_->pid()) != activated.end(); }, 10);
    EXPECT_NE(std::find(activated.begin(), activated.end(), gtk_->pid()), activated.end());
    platform::MainQueue::install(nullptr);
}

// With every window minimised the window manager names no active window and the front application
// is the focus's. The answer is remembered between asks, so each move of the focus the window
// manager does not name must reach it: onto a window it does not manage, through a pid that
// window only gets later, on to the root, and back to a managed window.
TEST_F(LiveWorkspace, WithNoWindowNamedActiveTheFrontApplicationFollowsTheFocus) {
    auto workspace = std::dynamic_pointer_cast<x11::X11Workspace>(platform::Workspace::current());
    ASSERT_TRUE(workspace);
    workspace->watch();
    std::vector<std::string> windows;  // named before they are minimised: a minimised window is not found by its pid
    for (const auto* app : {qt_.get(), gtk_.get()}) windows.push_back(std::to_string(*windowOf(app->pid())));
    for (const auto& window : windows) ASSERT_EQ(runTool({"xdotool", "windowminimize", "--sync", window}), 0);
    Display* other = XOpenDisplay(std::getenv("DISPLAY"));
    ASSERT_TRUE(other);
    const auto named = [&] {
        auto now = x11::firstLong(other, DefaultRootWindow(other), "_NET_ACTIVE_WINDOW");
        return now && *now != 0;
    };
    ASSERT_TRUE(waitUntil([&] { return !named(); }, 10)) << "the window manager still names an active window";
    EXPECT_TRUE(waitUntil([&] { return !workspace->frontmost(); }, 10)) << "in front: " << workspace->frontmost()->pid;

    // A window of its own (left alone by the window manager) with a child the focus goes to.
    XSetWindowAttributes alone{};
    alone.override_redirect = True;
    Window w = XCreateWindow(other, DefaultRootWindow(other), 10, 10, 200, 100, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect, &alone);
    Window child = XCreateSimpleWindow(other, w, 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(other, child);
    XMapWindow(other, w);
    XSync(other, False);
    const auto focusOn = [&](Window to) {
        XSetInputFocus(other, to, RevertToParent, CurrentTime);
        XSync(other, False);
    };
    const auto front = [&]() -> std::int32_t {
        auto app = workspace->frontmost();
        return app ? app->pid : 0;
    };
    const auto pid = static_cast<unsigned long>(gtk_->pid()) + 1000000;  // a process of its own
    focusOn(child);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(front(), 0) << "a window naming no process is no application";
    XChangeProperty(other, w, XInternAtom(other, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSync(other, False);
    EXPECT_TRUE(waitUntil([&] { return front() == static_cast<std::int32_t>(pid); }, 10)) << "in front: " << front();
    focusOn(DefaultRootWindow(other));
    EXPECT_TRUE(waitUntil([&] { return front() == 0; }, 10)) << "in front: " << front();
    focusOn(child);
    EXPECT_TRUE(waitUntil([&] { return front() == static_cast<std::int32_t>(pid); }, 10)) << "in front: " << front();
    EXPECT_FALSE(named()) << "the window manager named a window: the focus was not what answered";
    XDestroyWindow(other, w);
    XSync(other, False);
    EXPECT_TRUE(waitUntil([&] { return front() == 0; }, 10)) << "in front: " << front();

    // Both come back, the GTK one last and so in front.
    for (const auto& window : windows) ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", window}), 0);
    EXPECT_TRUE(waitUntil([&] { return front() == gtk_->pid(); }, 10)) << "in front: " << front();
    XCloseDisplay(other);
}

// A window manager may go on naming the active window after its application was killed (openbox
// does): the front application remembered between asks is then read again, and is no longer the
// dead one (the typing pill would otherwise go on probing it).
TEST_F(LiveWorkspace, AKilledFrontApplicationIsNoLongerFrontmost) {
    auto workspace = std::dynamic_pointer_cast<x11::X11Workspace>(platform::Workspace::current());
    ASSERT_TRUE(workspace);
    workspace->watch();
    // The suite's applications are put away (this test runs last), so that the window manager has
    // no other window to make active when this one goes.
    for (const auto* other : {gtk_.get(), qt_.get()})
        ASSERT_EQ(runTool({"xdotool", "windowminimize", "--sync", std::to_string(*windowOf(other->pid()))}), 0);
    auto app = LiveApp::start(AppKind::gtk);
    ASSERT_TRUE(app);
    const auto pid = app->pid();
    ASSERT_TRUE(waitUntil([&] { return windowOf(pid).has_value(); }, 90)) << "the application showed no window";
    ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", std::to_string(*windowOf(pid))}), 0);
    ASSERT_TRUE(waitUntil([&] { return workspace->frontmost() && workspace->frontmost()->pid == pid; }, 10));
    ::kill(pid, SIGKILL);
    std::optional<platform::RunningApp> front;
    EXPECT_TRUE(waitUntil(
        [&] {
            front = workspace->frontmost();
            return !front || front->pid != pid;
        },
        10))
        << "the killed application is still the front one";
    app.reset();
}

}  // namespace
}  // namespace scrivlet::live
