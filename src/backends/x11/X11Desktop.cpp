/*
 * Answers questions about the running desktop by reading X window properties and Qt's screen and
 * image data, then returns the results in platform-neutral types. Window identity is gathered in
 * appOfWindow, which the front-application, application-list and running-icon lookups share. A
 * thread started by watch() follows the active window, or the input focus when none is named, and
 * bumps a generation counter; frontmost() compares that counter with its cached answer to decide
 * whether to read again. Screen geometry comes from a mutex-guarded snapshot taken from Qt, with
 * the root window as fallback, and y coordinates are flipped to a bottom-left origin. Images
 * travel as opaque handles that are unwrapped to QImage for each operation.
 */
#include "backends/x11/X11Desktop.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/TerminalJobs.h"
#include "platform/Notifications.h"
#include "platform/PlatformLog.h"
#include "backends/x11/AppAliases.h"
#include "backends/x11/DesktopEntries.h"
#include "backends/x11/Install.h"
#include "backends/x11/KonsoleTabs.h"
#include "backends/x11/Launch.h"
#include "backends/x11/PrivateOpen.h"
#include "backends/x11/WakeFd.h"
#include "backends/x11/WindowFacts.h"
#include "backends/x11/X11Props.h"

namespace scrivlet::x11 {

using platform::RunningApp;

// ---------------------------------------------------------------------------------------------
// Images

namespace {

// The payload behind the image handles made here. qimageOf asks a handle for exactly this type and
// treats a null answer as no image.
struct QtImageData final : platform::HandleData {
    QImage image;
    explicit QtImageData(QImage i) : image(std::move(i)) {}
};

// The property is a list of atoms, so the state's name is turned into an atom and searched for. A
// window without the property has no states.
bool hasWindowState(Display* d, Window w, const char* state) {
    auto states = longs(d, w, "_NET_WM_STATE");
    if (!states) return false;
    Atom want = atom(d, state);
    return std::find(states->begin(), states->end(), want) != states->end();
}

// A window that declares no type counts as normal. Otherwise the first listed type alone decides,
// so a list of dock followed by normal gives false.
bool isNormalWindow(Display* d, Window w) {
    auto types = longs(d, w, "_NET_WM_WINDOW_TYPE");
    if (!types || types->empty()) return true;
    return types->front() == atom(d, "_NET_WM_WINDOW_TYPE_NORMAL") || types->front() == atom(d, "_NET_WM_WINDOW_TYPE_DIALOG");
}

// The largest icon of _NET_WM_ICON (width, height, then ARGB pixels, repeated).
std::optional<QImage> windowIcon(Display* d, Window w) {
    auto data = longs(d, w, "_NET_WM_ICON", 4 * 1024 * 1024);
    if (!data) return std::nullopt;
    std::size_t best = 0, bestArea = 0, at = 0;
    bool found = false;
    // Both header words, width and height, must lie inside the data before they are read. A 16x16
    // icon at position 0 takes 2 + 256 words, so the next header is looked for at 258.
    while (at + 2 <= data->size()) {
        std::size_t width = (*data)[at], height = (*data)[at + 1];
        // The sides are limited to 1024 before they are multiplied, so the product stays at or
        // below 1048576 and cannot overflow. A bad header ends the walk, because the next icon's
        // position depends on this one's size; icons already found still count.
        if (width == 0 || height == 0 || width > 1024 || height > 1024 || at + 2 + width * height > data->size()) break;
        // Strictly larger, so of two icons with equal area the first one is kept.
        if (width * height > bestArea) {
            bestArea = width * height;
            best = at;
            found = true;
        }
        at += 2 + width * height;
    }
    if (!found) return std::nullopt;
    int width = static_cast<int>((*data)[best]), height = static_cast<int>((*data)[best + 1]);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Xlib delivers 32-bit property items in longs, which are 64 bits wide on many systems, so
        // the mask keeps the ARGB word. For a 16-wide icon, x 3 and y 2 read the item at best + 2
        // + 35.
        for (int x = 0; x < width; ++x) line[x] = static_cast<QRgb>((*data)[best + 2 + std::size_t(y) * width + x] & 0xFFFFFFFFu);
    }
    return image;
}

std::optional<QImage> loadImage(const std::string& path) {
    QImage image;
    if (!image.load(QString::fromStdString(path)) || image.isNull()) return std::nullopt;
    return image;
}

// An entry's icon: an absolute path, or a theme name looked up as a PNG of the hicolor theme (the
// largest size) or in pixmaps. A name is never made into a path of its own.
std::optional<QImage> entryIcon(const DesktopEntry& entry, const std::vector<std::string>& dataDirs) {
    namespace fs = std::filesystem;
    const std::string& icon = entry.icon;
    if (icon.empty()) return std::nullopt;
    if (icon.front() == '/') return loadImage(icon);
    if (icon.find('/') != std::string::npos || icon == "." || icon == "..") return std::nullopt;
    // Directories are tried in order, and the first to yield an image wins even if a later one
    // holds a larger icon.
    for (const auto& dir : dataDirs) {
        fs::path theme = fs::path(dir) / "icons" / "hicolor";
        std::error_code ec;
        if (!fs::is_directory(theme, ec)) continue;
        std::optional<QImage> best;
        for (const auto& size : fs::directory_iterator(theme, ec)) {
            fs::path candidate = size.path() / "apps" / (icon + ".png");
            if (!fs::is_regular_file(candidate, ec)) continue;
            auto image = loadImage(candidate.string());
            // Size is judged by the decoded image, not by the directory's name: with 48 and 256
            // pixel files present, the 256 one is returned whichever is visited first. A file that
            // fails to load is passed over.
            if (image && (!best || image->width() > best->width())) best = image;
        }
        if (best) return best;
        fs::path pixmap = fs::path(dir) / "pixmaps" / (icon + ".png");
        if (fs::is_regular_file(pixmap, ec))
            if (auto image = loadImage(pixmap.string())) return image;
    }
    return std::nullopt;
}

// Application ids set on the window are tried first, being more exact than WM_CLASS; then the
// second part of WM_CLASS, then the first. The returned entry belongs to the shared index, so the
// caller must not free it.
const DesktopEntry* entryOfWindow(Display* d, Window w, std::vector<std::string>* names) {
    const auto& index = DesktopEntries::system();
    std::vector<std::string> ids;
    if (auto gtk = textProperty(d, w, "_GTK_APPLICATION_ID")) ids.push_back(*gtk);
    if (auto kde = textProperty(d, w, "_KDE_NET_WM_DESKTOP_FILE")) ids.push_back(*kde);
    auto cls = wmClass(d, w);
    // Filled before the lookups, so the caller gets the names even when no entry matches;
    // appOfWindow still needs them for the alias and key tables.
    if (names) {
        *names = ids;
        if (cls) {
            names->push_back(cls->second);
            names->push_back(cls->first);
        }
    }
    for (const auto& id : ids)
        if (auto* e = index.byId(id)) return e;
    if (cls) {
        if (auto* e = index.byWMClass(cls->second)) return e;
        if (auto* e = index.byWMClass(cls->first)) return e;
    }
    return nullptr;
}

}  // namespace

// A null image becomes an empty handle, so a caller can pass on a failed result without checking
// it first.
platform::Image imageFrom(QImage image) {
    if (image.isNull()) return platform::Image();
    return platform::Image(std::make_shared<QtImageData>(std::move(image)));
}

// The copy shares its pixels with the handle through Qt's implicit sharing; writing to it detaches
// it and leaves the handle's image as it was.
std::optional<QImage> qimageOf(const platform::Image& image) {
    auto* d = image.as<QtImageData>();
    if (!d || d->image.isNull()) return std::nullopt;
    return d->image;
}

// ---------------------------------------------------------------------------------------------
// Identity

platform::RunningApp appOfWindow(unsigned long window, std::int32_t pid) {
    RunningApp app;
    app.pid = pid;
    app.isSelf = pid == static_cast<std::int32_t>(::getpid());
    Display* d = threadDisplay();
    // Without a display the caller still gets the pid and isSelf, with the other fields at their
    // defaults.
    if (!d) return app;
    Window w = static_cast<Window>(window);
    std::vector<std::string> names;
    const DesktopEntry* entry = entryOfWindow(d, w, &names);
    // The matched entry's id leads the list, ahead of the names read from the window.
    if (entry) names.insert(names.begin(), entry->id);
    // An alias takes precedence over the desktop entry's own id. The identifier has to be settled
    // before the clipboard and terminal lookups below, which take it as an argument.
    app.bundleID = aliasFor(names);
    if (!app.bundleID && entry) app.bundleID = entry->id;
    app.clipboardKeys = clipboardKeysFor(names, app.bundleID);
    app.terminalFamily = terminalFamilyFor(names, app.bundleID);
    const auto alone = copyKeyAloneFor(names);
    app.copyKeyPassesOn = alone == platform::CopyKeyAlone::passesOn;
    app.copyKeyUnknown = alone == platform::CopyKeyAlone::unknown;
    // The entry's localized name is preferred, then the WM_CLASS name; with neither, the name
    // keeps its default.
    if (entry)
        app.name = DesktopEntries::localizedName(*entry);
    else if (auto cls = wmClass(d, w); cls && !cls->second.empty())
        app.name = cls->second;
    // Both conditions must hold: a normal or dialog window that asks to be left off the taskbar
    // does not make its application regular.
    app.regular = isNormalWindow(d, w) && !hasWindowState(d, w, "_NET_WM_STATE_SKIP_TASKBAR");
    return app;
}

// ---------------------------------------------------------------------------------------------
// Workspace

struct X11Workspace::Watcher {
    // Lets watch() be called repeatedly, from several threads too, while starting a single thread.
    std::once_flag once;
    std::atomic<bool> stop{false};
    WakeFd wake;
    std::thread thread;
    // The flag is set before the wake, so the thread finds it when it returns to its loop test.
    // The join must finish before the members go away, because the thread works on them through a
    // raw pointer, and destroying a joinable std::thread ends the process.
    ~Watcher() {
        stop = true;
        wake.wake();
        if (thread.joinable()) thread.join();
    }
};

// No thread runs until watch() is called; without that call frontmost() reads the front
// application afresh each time.
X11Workspace::X11Workspace() : watcher_(std::make_shared<Watcher>()) {}
// Releasing the last reference to the Watcher runs its destructor, which blocks until the watch
// thread has ended.
X11Workspace::~X11Workspace() = default;

namespace {

// Bumped by the workspace's watch thread whenever the front application may have changed: the
// root's active window, or a property of that window its identity is read from; while no window is
// named active, the input focus, or a change of place or identity of a window it is read through.
// `frontWatched` holds while that thread follows one or the other; without the thread, or while the
// focus would not hold still long enough to be followed, every ask reads afresh.
std::atomic<std::uint64_t> frontGeneration{0};
std::atomic<bool> frontWatched{false};

// The properties an application's identity is read from (its user time, name and the like change
// often and tell nothing of it).
bool feedsIdentity(Display* d, Atom property) {
    // Keep this in step with what appOfWindow and the pid lookup depend on. An identity property
    // left out here would let frontmost() go on returning a cached answer after that property
    // changed.
    for (const char* name : {"_NET_WM_PID", "WM_CLASS", "_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE",
                             "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE"})
        if (property == atom(d, name)) return true;
    return false;
}

// Empty when no window is active or when the active one gives no pid, since an application is
// identified by its process here.
std::optional<RunningApp> readFront(Display* d) {
    auto w = activeWindow(d);
    if (!w) return std::nullopt;
    auto pid = windowPid(d, *w);
    if (!pid) return std::nullopt;
    return appOfWindow(*w, *pid);
}

}  // namespace

std::optional<RunningApp> X11Workspace::frontmost() {
    Display* d = threadDisplay();
    if (!d) return std::nullopt;
    // The answer holds until the watch thread tells of a change: the typing pill asks five times a
    // second, and each fresh read takes several round trips.
    struct Last {
        std::uint64_t generation = 0;
        std::optional<RunningApp> app;
    };
    // One cache per calling thread, so no lock is needed. An empty app inside it is a valid cached
    // answer too, meaning that nothing was in front.
    thread_local std::optional<Last> last;
    const bool watched = frontWatched.load();
    const std::uint64_t generation = frontGeneration.load();  // before reading: a change meanwhile bumps it
    // If the counter was 7 before a read and a change makes it 8 meanwhile, the answer is stored
    // under 7 and the next call, seeing 8, reads again.
    if (watched && last && last->generation == generation) return last->app;
    auto app = readFront(d);
    // An answer taken while nobody watches is not kept, because no bump would tell of its going
    // stale.
    if (watched) last = Last{generation, app};
    else last.reset();
    return app;
}

// Reads the active window on each call, past the cache of frontmost(), and does not need the
// window to have a pid.
std::optional<std::uint64_t> X11Workspace::frontWindow() {
    Display* d = threadDisplay();
    if (!d) return std::nullopt;
    const auto w = activeWindow(d);
    return w ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*w)) : std::nullopt;
}

namespace {

// The applications of the desktop's windows, one entry per pid (by ascending pid), read only for
// the windows of `only` when it is given: each identity read costs round trips, for every window.
// One regular window makes its application regular.
std::vector<RunningApp> applicationsOfWindows(Display* d, std::optional<std::int32_t> only) {
    auto list = longs(d, DefaultRootWindow(d), "_NET_CLIENT_LIST");
    std::vector<RunningApp> apps;
    if (!list) return apps;
    for (auto w : *list) {
        auto pid = windowPid(d, static_cast<Window>(w));
        // Windows without a pid are dropped. The filter comes before appOfWindow, so other
        // applications' windows cost just the pid lookup.
        if (!pid || (only && *pid != *only)) continue;
        auto app = appOfWindow(w, *pid);
        // An entry is replaced solely when it is not regular and the new window is. For one pid
        // with a taskbar-skipping window, then two normal ones, the second window's answer
        // replaces the first's and the third changes nothing.
        auto it = std::find_if(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.pid == *pid; });
        if (it == apps.end())
            apps.push_back(app);
        else if (app.regular && !it->regular)
            *it = app;
    }
    std::sort(apps.begin(), apps.end(), [](const RunningApp& a, const RunningApp& b) { return a.pid < b.pid; });
    return apps;
}

}  // namespace

std::vector<RunningApp> X11Workspace::running() {
    Display* d = threadDisplay();
    return d ? applicationsOfWindows(d, std::nullopt) : std::vector<RunningApp>{};
}

// Asked of the field's application on every write: only its own windows are read.
std::optional<RunningApp> X11Workspace::application(std::int32_t pid) {
    Display* d = threadDisplay();
    if (!d) return std::nullopt;
    auto apps = applicationsOfWindows(d, pid);
    // The pid filter and the merging per pid leave at most one entry, so the first is the whole
    // answer.
    if (apps.empty()) return std::nullopt;
    return std::move(apps.front());
}

std::int32_t X11Workspace::ownPid() { return static_cast<std::int32_t>(::getpid()); }

std::optional<std::string> X11Workspace::userFullName() {
    // Holds the strings that the passwd entry points into, so it must outlive their use. If it is
    // too small, getpwuid_r returns an error and the name is reported as absent.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    if (getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_gecos)
        return std::nullopt;
    std::string gecos(result->pw_gecos);
    // The full name is the part before the first comma: "Full Name,Room 12" gives "Full Name".
    // Without a comma find returns npos and the whole text is kept.
    gecos = gecos.substr(0, gecos.find(','));
    if (gecos.empty()) return std::nullopt;
    return gecos;
}

std::optional<std::string> X11Workspace::openURLFailure(std::string_view address) {
    // An empty result means success here, and text is the reason for failure: an exit status of 3
    // gives "xdg-open ended with status 3".
    auto opener = findProgram("xdg-open");
    if (!opener) {
        platform::logLine("workspace: xdg-open is not installed; cannot open an address");
        return std::string("xdg-open is not installed");
    }
    auto status = launchAndWait({*opener, std::string(address)}, 10.0);
    if (!status || *status == 0) return std::nullopt;  // still running: the handler took it
    return "xdg-open ended with status " + std::to_string(*status);
}

namespace {

// The shells of the tabs in front, where the terminal application says which they are.
std::vector<pid_t> frontTabShells(std::int32_t pid, const std::vector<platform::TerminalJobs::ProcessStat>& processes) {
    // The process name decides whether the tabs can be asked about. A pid missing from the list,
    // or a terminal other than konsole, gives an empty list of shells.
    const auto self = std::ranges::find(processes, static_cast<pid_t>(pid), &platform::TerminalJobs::ProcessStat::pid);
    if (self == processes.end() || self->name != "konsole") return {};
    return konsoleFrontShells(pid);
}

}  // namespace

platform::TerminalForeground X11Workspace::terminalForeground(std::int32_t pid) {
    // One process list serves both the tab check and the foreground search, so the two agree on
    // which processes exist.
    const auto processes = platform::TerminalJobs::processes();
    return platform::TerminalJobs::foregroundOf(pid, processes, frontTabShells(pid, processes));
}

std::vector<platform::TerminalJob> X11Workspace::terminalJobs(std::int32_t pid) {
    const auto processes = platform::TerminalJobs::processes();
    return platform::TerminalJobs::jobsOf(pid, processes, frontTabShells(pid, processes));
}

std::optional<std::string> X11Workspace::openPrivateURLFailure(std::string_view address) {
    return openPrivately(address);
}

std::optional<std::string> X11Workspace::installedApplicationName(std::string_view identifier) {
    // The identifier is resolved through the installed entries, so the application need not be
    // running.
    const DesktopEntry* entry = installedEntry(DesktopEntries::system(), identifier);
    if (!entry) return std::nullopt;
    return DesktopEntries::localizedName(*entry);
}

bool X11Workspace::activate(std::int32_t pid) {
    Display* d = threadDisplay();
    if (!d) return false;
    // Walking front to back picks the application's topmost window, and that one alone is raised.
    // True means a window was found and the request made, not that it has already come forward. A
    // window without a pid never equals the given one.
    for (Window w : clientsFrontToBack(d)) {
        if (windowPid(d, w) != pid) continue;
        bringForward(w);  // as a pager asks: the window manager obeys
        return true;
    }
    return false;
}

void X11Workspace::watch() {
    // The thread gets a raw pointer on purpose: a shared one would keep the Watcher alive from
    // within its own thread, and the destructor that stops the thread would not run.
    std::call_once(watcher_->once, [w = watcher_.get()] {
        w->thread = std::thread([w] {
            Display* d = threadDisplay();
            // Ending here leaves frontWatched false, so frontmost() keeps working by reading
            // afresh.
            if (!d) return;
            Window root = DefaultRootWindow(d);
            // The window manager publishes the active window as a root property, so its changes
            // arrive as PropertyNotify events on the root.
            XSelectInput(d, root, PropertyChangeMask);
            Atom active = atom(d, "_NET_ACTIVE_WINDOW");
            // The active window's own property changes are followed too, for the identity it gives.
            Window followed = None;
            // While no window is named active the front window is read from the focus: the focus's
            // windows up to that one are followed for the focus moving on, and for a change of place
            // or identity; the root for the focus leaving it or coming to it.
            std::vector<Window> focusFollowed;
            bool followingFocus = false;
            auto listen = [&](Window w, long mask) {
                // XSelectInput replaces this client's earlier mask for the window. The root
                // therefore ignores the mask passed in and keeps PropertyChangeMask, without which
                // changes of the active window would go unseen; listen(root, ...) just recomputes
                // it from followingFocus.
                XSelectInput(d, w, w == root ? PropertyChangeMask | (followingFocus ? FocusChangeMask : 0) : mask);
            };
            auto unfollowFocus = [&] {
                // Cleared first, because listen() reads it to work out the root's mask in the last
                // step.
                followingFocus = false;
                for (Window w : focusFollowed) listen(w, NoEventMask);
                focusFollowed.clear();
                listen(root, NoEventMask);
            };
            // Whether the focus's windows are followed: read, listened to, and read again, so that a
            // change before the listening is seen by the second read and one after it comes as an event.
            auto followFocus = [&] {
                followingFocus = true;
                listen(root, NoEventMask);
                // The focus may move between the two reads. Three tries bound the effort; after
                // that the result is false, which makes frontmost() read afresh, while the windows
                // of the last chain stay listened to so that a later event can start a new
                // attempt.
                for (int attempt = 0; attempt < 3; ++attempt) {
                    const auto chain = focusChain(d);
                    // Windows that left the chain are let go, so events from them no longer wake
                    // the thread.
                    for (Window w : focusFollowed)
                        if (std::ranges::find(chain, w) == chain.end()) listen(w, NoEventMask);
                    for (Window w : chain) listen(w, FocusChangeMask | StructureNotifyMask | PropertyChangeMask);
                    focusFollowed = chain;
                    if (focusChain(d) == chain) return true;
                }
                return false;
            };
            auto follow = [&] {
                auto named = firstLong(d, root, "_NET_ACTIVE_WINDOW");
                const Window now = named ? static_cast<Window>(*named) : None;
                if (now != None && followingFocus) unfollowFocus();  // ahead of listening to `now`, maybe one of them
                // When the same window is named again its event mask is already in place, and just
                // the bump below is needed.
                if (now != followed) {
                    if (followed != None) XSelectInput(d, followed, NoEventMask);
                    // Its end too: a window manager may go on naming a window that is gone.
                    if (now != None) XSelectInput(d, now, PropertyChangeMask | StructureNotifyMask);  // ahead of the bump
                    followed = now;
                }
                // The focus is followed only when no window is named. The bump comes after the
                // listening is set up, so whoever reads under the new generation can count on
                // later changes arriving as events.
                frontWatched = now != None || followFocus();
                ++frontGeneration;
            };
            // Covers the state at startup, which no event would report. It posts no notification
            // for the application already in front.
            follow();
            std::optional<std::int32_t> lastPid;
            while (!w->stop) {
                // Xlib may already have moved events from the socket into its own queue, where
                // poll() cannot see them. The queue is therefore emptied before sleeping, or those
                // events would wait for the next traffic. XPending also flushes pending requests
                // such as the event selections.
                while (XPending(d)) {
                    XEvent e;
                    XNextEvent(d, &e);
                    if (e.type == FocusIn || e.type == FocusOut) {
                        // A grab taken or let go leaves the focus where it was.
                        if (followingFocus && e.xfocus.mode != NotifyGrab && e.xfocus.mode != NotifyUngrab) follow();
                        continue;
                    }
                    // The root is left to the property check further down even when it is part of
                    // the focus chain. For the other windows a new WM_CLASS leads to a fresh
                    // follow(), while a change of user time does not.
                    if (followingFocus && e.xany.window != root && std::ranges::find(focusFollowed, e.xany.window) != focusFollowed.end()) {
                        if (e.type == PropertyNotify ? feedsIdentity(d, e.xproperty.atom)
                                                     : e.type == DestroyNotify || e.type == UnmapNotify || e.type == ReparentNotify)
                            follow();
                        continue;
                    }
                    // Clearing the followed window also keeps follow() from later deselecting
                    // events on a window that no longer exists. The bump makes frontmost() ask
                    // again.
                    if (e.type == DestroyNotify && e.xdestroywindow.window == followed) {
                        // Its application is no longer in front, whatever the root still names.
                        followed = None;
                        ++frontGeneration;
                        continue;
                    }
                    if (e.type != PropertyNotify) continue;
                    if (e.xproperty.window != root) {
                        // An identity change of the window already in front refreshes the cached
                        // answer but posts no activation.
                        if (e.xproperty.window == followed && feedsIdentity(d, e.xproperty.atom)) ++frontGeneration;
                        continue;
                    }
                    if (e.xproperty.atom != active) continue;
                    follow();
                    auto app = readFront(d);
                    // Activation is told per application, not per window: fronts with pids 40, 40,
                    // 52 post twice. A moment with no readable front application leaves lastPid
                    // alone, so returning to the same application posts nothing.
                    if (!app || app->pid == lastPid) continue;
                    lastPid = app->pid;
                    platform::NotificationCenter::standard().post(
                        std::string(platform::WorkspaceNotification::didActivateApplication), *app);
                }
                // Sleeps until the next event, or until the watcher stops.
                pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {w->wake.fd(), POLLIN, 0}};
                ::poll(fds, 2, w->wake.pollTimeoutMs());
                // Draining cannot lose a stop request, because the stop flag is set before the
                // wake and is tested next.
                w->wake.drain();
            }
            // With the thread gone nothing bumps the generation, so cached answers must no longer
            // be trusted.
            frontWatched = false;
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Screens and windows

struct X11Screens::Snapshot {
    // Guards the list between refreshFromQt() on the main thread and readers on other threads.
    std::mutex mutex;
    std::optional<std::vector<platform::ScreenInfo>> fromQt;  // bottom-left convention
};

X11Screens::X11Screens() : snapshot_(std::make_shared<Snapshot>()) {}

void X11Screens::refreshFromQt() {
    // Without a GUI application there are no Qt screens to ask, and the earlier snapshot, if there
    // is one, stays in place.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    auto* primary = QGuiApplication::primaryScreen();
    if (!primary) return;
    double height = primary->geometry().height();
    // Each rectangle is flipped against the primary screen's height, which puts them in one
    // coordinate space. With a primary 1080 high, a neighbour 1440 high at y 0 gets y 1080 - 0 -
    // 1440 = -360.
    auto flip = [height](QRect r) {
        return Rect{double(r.x()), height - r.y() - r.height(), double(r.width()), double(r.height())};
    };
    // The primary screen goes first, because primary() returns the front of this list.
    std::vector<platform::ScreenInfo> out{{flip(primary->geometry()), flip(primary->availableGeometry())}};
    for (auto* s : QGuiApplication::screens())
        if (s != primary) out.push_back({flip(s->geometry()), flip(s->availableGeometry())});
    // The list is built before locking, so readers wait for no more than the move.
    std::lock_guard lock(snapshot_->mutex);
    snapshot_->fromQt = std::move(out);
}

std::vector<platform::ScreenInfo> X11Screens::screens() {
    {
        // The inner block releases the lock before the X requests of the fallback below.
        std::lock_guard lock(snapshot_->mutex);
        if (snapshot_->fromQt) return *snapshot_->fromQt;
    }
    // Without Qt's screens: the root window, its work area as the visible frame.
    Display* d = threadDisplay();
    if (!d) return {};
    int s = DefaultScreen(d);
    double width = DisplayWidth(d, s), height = DisplayHeight(d, s);
    Rect frame{0, 0, width, height};
    Rect visible = frame;
    // The property holds x, y, width and height for each desktop, and the first four values are
    // used. On a screen 1080 high, 0, 0, 1920, 1050 gives y 1080 - 0 - 1050 = 30, the strip of a
    // bottom panel. With fewer than four values the whole frame counts as visible.
    if (auto area = longs(d, DefaultRootWindow(d), "_NET_WORKAREA", 4); area && area->size() >= 4) {
        double x = double((*area)[0]), y = double((*area)[1]), w = double((*area)[2]), h = double((*area)[3]);
        visible = Rect{x, height - y - h, w, h};
    }
    return {{frame, visible}};
}

bool X11Screens::showsWindows() {
    // These two Qt platforms render without putting windows on a display.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool X11Screens::hasCompositor() {
    Display* d = threadDisplay();
    if (!d) return false;
    // The selection is named per screen, so screen 0 is asked for as _NET_WM_CM_S0.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(d));
    return XGetSelectionOwner(d, atom(d, name.c_str())) != None;
}

std::optional<platform::ScreenInfo> X11Screens::primary() {
    auto all = screens();
    if (all.empty()) return std::nullopt;
    return all.front();
}

std::optional<Point> X11Screens::mouseLocation() {
    Display* d = threadDisplay();
    if (!d) return std::nullopt;
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // Fails when the pointer is on another X screen than this root window's, in which case there
    // is no location to give.
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return std::nullopt;
    // Flipped against the primary screen's height, as the screen rectangles are: pointer row 100
    // on a 1080 high screen becomes y 980.
    auto p = primary();
    double height = p ? p->frame.height : 0;
    return Point{double(rx), height - ry};
}

std::vector<platform::WindowInfo> X11Screens::windows() {
    Display* d = threadDisplay();
    if (!d) return {};
    std::vector<std::uint32_t> numbers;
    // X resource ids fit in 32 bits, so narrowing the Window type loses nothing.
    for (Window w : clientsFrontToBack(d)) numbers.push_back(static_cast<std::uint32_t>(w));
    std::vector<platform::WindowInfo> out;
    for (auto& info : windowFacts(numbers))
        if (info && info->onScreen) out.push_back(*info);
    return out;
}

std::optional<platform::WindowInfo> X11Screens::window(std::uint32_t number) {
    // Zero is X's None, which names no window.
    if (number == 0) return std::nullopt;
    return watchedWindowFacts(number);
}

platform::Image X11Screens::windowImage(std::uint32_t number) {
    Display* d = threadDisplay();
    if (!d) return platform::Image();
    XWindowAttributes attrs{};
    Window w = static_cast<Window>(number);
    // XGetImage raises an X error for a window that is not viewable, so unmapped windows are
    // turned away first.
    if (!XGetWindowAttributes(d, w, &attrs) || attrs.map_state != IsViewable) return platform::Image();
    XImage* ximage = XGetImage(d, w, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (!ximage) return platform::Image();
    QImage image;
    // Other pixel depths are not converted: the image stays null and the caller gets an empty
    // handle.
    if (ximage->bits_per_pixel == 32) {
        image = QImage(attrs.width, attrs.height, QImage::Format_RGB32);
        // Copied row by row, because the X image's line length may include padding and need not
        // equal Qt's. RGB32 ignores the fourth byte, so its content does not matter.
        for (int y = 0; y < attrs.height; ++y)
            std::memcpy(image.scanLine(y), ximage->data + std::size_t(y) * ximage->bytes_per_line, std::size_t(attrs.width) * 4);
    }
    // Frees the pixel data too, so the rows have to be copied out before this.
    XDestroyImage(ximage);
    return imageFrom(std::move(image));
}

// X11 has no capture permission: every window of the display can be read.
bool X11Screens::capturePreflight() { return true; }
bool X11Screens::requestCapture() { return true; }

// ---------------------------------------------------------------------------------------------
// Graphics

std::optional<Size> QtGraphics::pixelSize(const platform::Image& image) {
    auto q = qimageOf(image);
    if (!q) return std::nullopt;
    return Size{double(q->width()), double(q->height())};
}

platform::Image QtGraphics::crop(const platform::Image& image, Rect pixels) {
    auto q = qimageOf(image);
    if (!q) return platform::Image();
    // The origin rounds down and the size up, then the result is cut to the image: x 90 with width
    // 20 on an image 100 wide leaves 10 columns. A rectangle wholly outside gives an empty handle.
    QRect r = QRect(int(std::floor(pixels.x)), int(std::floor(pixels.y)), int(std::ceil(pixels.width)),
                    int(std::ceil(pixels.height)))
                  .intersected(q->rect());
    if (r.isEmpty()) return platform::Image();
    return imageFrom(q->copy(r));
}

platform::Image QtGraphics::scale(const platform::Image& image, Size pixels) {
    auto q = qimageOf(image);
    // Sides below one pixel are refused, since they would truncate to zero. Fractions are dropped,
    // so 99.9 becomes 99. The aspect ratio is not kept; the caller chooses both sides.
    if (!q || pixels.width < 1 || pixels.height < 1) return platform::Image();
    return imageFrom(q->scaled(int(pixels.width), int(pixels.height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

namespace {
// Encodes into memory through a QBuffer. A quality of -1 selects Qt's default for the format; an
// empty handle or a failed save gives no bytes.
std::optional<std::vector<std::uint8_t>> encode(const platform::Image& image, const char* format, int quality) {
    auto q = qimageOf(image);
    if (!q) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!q->save(&buffer, format, quality)) return std::nullopt;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}
}  // namespace

std::optional<std::vector<std::uint8_t>> QtGraphics::jpeg(const platform::Image& image, double quality) {
    // Maps 0 to 1 onto Qt's 0 to 100 scale: 0.85 becomes 85, and 1.7 is clamped to 100.
    return encode(image, "JPEG", int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}

std::optional<std::vector<std::uint8_t>> QtGraphics::png(const platform::Image& image) { return encode(image, "PNG", -1); }

double QtGraphics::textWidth(std::string_view text, double pointSize) {
    // Font metrics need a GUI application, so without one the width is reported as 0.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
    QFont font = QGuiApplication::font();
    // A size of zero or less keeps the application font's own size, as Qt accepts only positive
    // point sizes.
    if (pointSize > 0) font.setPointSizeF(pointSize);
    return QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

// ---------------------------------------------------------------------------------------------
// Icons

std::optional<QImage> runningApplicationIcon(const std::string& name) {
    Display* d = threadDisplay();
    if (!d) return std::nullopt;
    auto list = longs(d, DefaultRootWindow(d), "_NET_CLIENT_LIST");
    if (!list) return std::nullopt;
    for (auto w : *list) {
        auto pid = windowPid(d, w);
        if (!pid) continue;
        auto app = appOfWindow(w, *pid);
        // The name must equal the one appOfWindow gives, which may be localized. The first
        // matching window settles the search, with or without an icon.
        if (app.name != name) continue;
        if (auto icon = windowIcon(d, w)) return icon;
        if (auto* e = entryOfWindow(d, w, nullptr)) return entryIcon(*e, DesktopEntries::system().dataDirs());
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QImage> installedApplicationIcon(const std::string& name) {
    const auto& index = DesktopEntries::system();
    if (auto* e = index.byName(name)) return entryIcon(*e, index.dataDirs());
    return std::nullopt;
}

std::optional<QImage> applicationIconForBundleID(const std::string& bundleID) {
    const auto& index = DesktopEntries::system();
    // An entry found by id decides the result, even when its icon cannot be loaded; the alias
    // table is used when no such entry exists.
    if (auto* e = index.byId(bundleID)) return entryIcon(*e, index.dataDirs());
    // Through the alias table: an entry whose id or window class names that application.
    for (const auto& row : appAliases()) {
        // Several rows may carry the same identifier, so the search goes on through the table
        // until an alias matches an installed entry.
        if (row.identifier != bundleID) continue;
        for (auto alias : row.linuxNames)
            if (auto* e = index.byWMClass(std::string(alias))) return entryIcon(*e, index.dataDirs());
    }
    return std::nullopt;
}

}  // namespace scrivlet::x11
