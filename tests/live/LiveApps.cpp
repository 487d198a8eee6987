/*
 * Runs the toolkit programs and command-line tools the live tests need as child processes, sends
 * them keys, clicks and window requests through the X server, and reads the outcome over
 * accessibility, X properties or a log. Accessibility lookups go through accessibility(), which
 * installs the desktop backends on first use. Nearly everything here is asynchronous, so results
 * are polled: waitUntil sleeps between looks, turnUntil runs this process's main queue instead.
 * Spawned processes are reaped by their starter or by the object that owns them. X helpers open a
 * display connection per call, except UserKeyboard, which keeps one for its lifetime.
 */
#include "LiveApps.h"

// Qt before Xlib: Xlib defines macros (None, Bool, Status) that Qt's headers use as names.
#include <QApplication>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/foundation/Log.h"
#include "platform/MainQueue.h"
#include "platform/Workspace.h"
#include "backends/x11/Install.h"
#include "backends/x11/QtMainQueue.h"

extern char** environ;

namespace scrivlet::live {

// The function-local static makes the installation run once per process, even if several threads
// come here first. The session bus guard has to run before the desktop is installed. Later calls
// just hand out the current backend.
std::shared_ptr<platform::Accessibility> accessibility() {
    static bool installed = [] {
        x11::guardSessionBus();
        return !x11::installDesktop().has_value();
    }();
    (void)installed;
    return platform::Accessibility::current();
}

// The match is exact, not a substring search. An attribute the element does not have compares
// unequal to any text, the empty one included.
bool hasText(const platform::AXElement& e, const std::string& text) {
    auto& ax = *accessibility();
    for (auto attribute : {platform::AXAttribute::title, platform::AXAttribute::value, platform::AXAttribute::description})
        if (ax.string(e, attribute) == text) return true;
    return false;
}

// xdotool prints one window id per line, so the newlines are the count: "123\n456\n" gives 2. A
// run that fails yields no output and counts as 0.
std::size_t windowsNamed(const std::string& pattern) {
    const std::string ids = toolOutput({"xdotool", "search", "--name", pattern}).value_or("");
    return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), '\n'));
}

// Climbs from the focused element towards the root, so focus on a child inside `e` counts as well
// as focus on `e` itself. At most 16 elements are compared, which also ends the walk if a toolkit
// reports parents in a circle.
bool focusWithin(std::int32_t pid, const platform::AXElement& e) {
    auto& ax = *accessibility();
    const auto app = ax.application(pid);
    if (!app) return false;
    auto walk = ax.focusedElement(app);
    for (int depth = 0; walk && *walk && depth < 16; ++depth) {
        if (ax.isEqual(*walk, e)) return true;
        walk = ax.parent(*walk);
    }
    return false;
}

// The pointer move and the click are one xdotool run, so nothing else of this process comes
// between them. Fractions are cut off: x 100 and width 35 click at 117. An element without a
// position or size gives false and no click.
bool clickCentre(const platform::AXElement& e) {
    const auto at = accessibility()->position(e);
    const auto size = accessibility()->size(e);
    return at && size &&
           runTool({"xdotool", "mousemove", std::to_string(int(at->x + size->width / 2)),
                    std::to_string(int(at->y + size->height / 2)), "click", "1"}) == 0;
}

// The tree is searched afresh on each round, as the text may belong to an element that does not
// exist yet. The && keeps `found` from being dereferenced after a time-out, and the click is made
// once, after the wait.
bool clickText(std::int32_t pid, const std::string& text, double seconds) {
    std::optional<platform::AXElement> found;
    return waitUntil([&] {
        found = findElement(accessibility()->application(pid), [&](const platform::AXElement& e) { return hasText(e, text); });
        return found.has_value();
    }, seconds) && clickCentre(*found);
}

std::unique_ptr<LiveApp> LiveApp::start(AppKind kind, AppOptions options) {
    auto app = std::unique_ptr<LiveApp>(new LiveApp);
    app->kind_ = kind;
    std::vector<std::string> env;
    // Both variables are dropped from the inherited environment before being set below. The child
    // therefore never sees two entries of one name, and a switch set for the test run cannot turn
    // accessibility on in a program that was started to be without it.
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        if (kv.starts_with("QT_QPA_PLATFORM=") || kv.starts_with("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=")) continue;
        env.push_back(kv);
    }
    env.push_back("QT_QPA_PLATFORM=xcb");
    if (kind == AppKind::qt && options.qtAccessibilityAlwaysOn) env.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    std::vector<std::string> args{kind == AppKind::gtk ? LIVE_GTK_APP : LIVE_QT_APP};
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    // These vectors hold pointers into the strings of `args` and `env`, so neither may be changed
    // from here until the spawn has returned.
    std::vector<char*> a, e;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn takes a path and does not search PATH, unlike posix_spawnp, which runs the tools
    // below. It returns an error number, with 0 for success.
    if (posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), e.data()) != 0) return nullptr;
    app->pid_ = pid;
    return app;
}

LiveApp::~LiveApp() { stop(); }

namespace {

// The child's wait status once it ended within the time.
std::optional<int> waitFor(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs, which falls through to the deadline check.
        // A return of the pid also reaps the child, so its pid must not be signalled afterwards:
        // the system may give the number to another process.
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) return status;
        if (got < 0 && errno != EINTR) return std::nullopt;  // not ours, or reaped already
        // Checked after waitpid, so a child that has already ended is reported even when the time
        // given is zero.
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Ends a child: SIGTERM (a stopped one is let go on first), up to 5 s for it to end, then SIGKILL.
void endChild(pid_t pid) {
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    if (waitFor(pid, 5)) return;
    // SIGKILL cannot be caught, so the blocking wait below ends. It is repeated only when a signal
    // interrupted it; any other error means there is no child left to reap.
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void LiveApp::stop() {
    if (pid_ <= 0) return;
    endChild(pid_);
    // Once reaped, the pid is no longer ours. Clearing it makes a second call harmless, such as
    // the destructor's after an explicit stop().
    pid_ = -1;
}

// SIGSTOP cannot be caught or ignored. The process stays alive with its connections open but
// answers nothing, which is how a hung application looks to its callers.
void LiveApp::pause() { kill(pid_, SIGSTOP); }
void LiveApp::resume() { kill(pid_, SIGCONT); }
// SIGUSR1 ends a process by default, so this suits only a program that handles it.
void LiveApp::registerAgain() { kill(pid_, SIGUSR1); }

// The front window is looked at before each request, so a program already in front gets none. The
// request is repeated every round, because a window that has not appeared yet cannot take the
// first one.
bool LiveApp::activate(double seconds) {
    auto workspace = platform::Workspace::current();
    return waitUntil(
        [&] {
            auto front = workspace->frontmost();
            if (front && front->pid == pid_) return true;
            workspace->activate(pid_);
            return false;
        },
        seconds);
}

// When the time runs out the last answer is returned, an element that tests false, so callers must
// check it before use.
platform::AXElement LiveApp::application(double seconds) {
    platform::AXElement found;
    waitUntil([&] { return static_cast<bool>(found = accessibility()->application(pid_)); }, seconds);
    return found;
}

// The application is looked up again on each round, so this can be called before the program has
// reached the bus. Empty means either that it never got there or that it named no focused element
// in time.
std::optional<platform::AXElement> LiveApp::focused(double seconds) {
    std::optional<platform::AXElement> found;
    waitUntil(
        [&] {
            auto app = accessibility()->application(pid_);
            if (!app) return false;
            found = accessibility()->focusedElement(app);
            return found.has_value();
        },
        seconds);
    return found;
}

// Gives the tool's exit code, or -1 if it did not start, was ended by a signal or ran longer than
// 60 seconds, in which case it is killed and reaped here.
int runTool(std::vector<std::string> args) {
    std::vector<char*> a;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), environ) != 0) return -1;
    const auto status = waitFor(pid, 60);
    if (!status) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

namespace {

// Starts a tool with `input` on its standard input (through a file removed once the tool has it)
// and, with `out`, its standard output into that descriptor.
pid_t spawnTool(std::vector<std::string>& args, const std::string& input, int out) {
    // A writable array, since mkstemp replaces the X's in place with the name it chose.
    char path[] = "/tmp/scrivlet-live-input-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return -1;
    // A short write counts as a failure: no tool is started on part of its input, the file is
    // removed and -1 is returned.
    bool written = ::write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    ::close(fd);
    pid_t pid = -1;
    if (written) {
        std::vector<char*> a;
        for (auto& s : args) a.push_back(s.data());
        a.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child opens the file itself and so reads from its start. The descriptor used for
        // writing stands at the end of the data.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, path, O_RDONLY, 0);
        // The copy made by dup2 does not inherit the close-on-exec flag, so standard output
        // survives the exec while the pipe's original descriptors are closed by it.
        if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
        if (posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ::unlink(path);  // the tool opened it before posix_spawn returned
    return pid;
}

}  // namespace

std::optional<std::string> toolOutput(std::vector<std::string> args, const std::string& input, double seconds) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    pid_t pid = spawnTool(args, input, fds[1]);
    ::close(fds[1]);
    // The parent's write end is closed by now; while it stayed open, read would never report the
    // end of the output. If the tool did not start, no writer is left and the loop ends at its
    // first read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string output;
    char buffer[65536];
    bool late = false;
    for (;;) {
        // Rounded up, so 0.4 ms left becomes 1 ms instead of 0, which would count as late before
        // the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd fd{fds[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, int(std::min<long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        // Nothing arrived in this slice of at most a second, or a signal interrupted the poll: go
        // round and work out the remaining time again.
        if (ready <= 0) continue;
        ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got > 0)
            output.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    if (pid < 0) return std::nullopt;
    if (late) ::kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output is handed back only from a tool that finished in time with exit code 0. Whatever a
    // late or failed one had written is dropped, so callers never take a part for the whole.
    if (late || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

std::unique_ptr<BackgroundTool> BackgroundTool::start(std::vector<std::string> args, const std::string& input) {
    auto tool = std::unique_ptr<BackgroundTool>(new BackgroundTool);
    tool->pid_ = spawnTool(args, input, -1);
    if (tool->pid_ < 0) return nullptr;
    return tool;
}

BackgroundTool::~BackgroundTool() {
    // The check matters beyond tidiness: kill with pid -1 would signal every process the user may
    // signal, and -1 is what a failed start leaves here.
    if (pid_ > 0) endChild(pid_);
}

std::optional<std::string> xclipOut(const std::string& target, const std::string& selection) {
    return toolOutput({"xclip", "-o", "-selection", selection, "-t", target});
}

std::unique_ptr<BackgroundTool> xclipIn(const std::string& target, const std::string& data, const std::string& selection) {
    // With -quiet xclip stays in the foreground, so the process started is the one serving the
    // selection and the returned object can end it. Without it xclip forks and its parent exits.
    // The caller must keep the object for as long as the data is to be pasted.
    auto tool = BackgroundTool::start({"xclip", "-quiet", "-i", "-selection", selection, "-t", target}, data);
    // It serves once it owns the selection.
    waitUntil([&] { return xclipOut(target, selection) == data; }, 5);
    return tool;
}

// A file that cannot be opened reads as empty text. Reading to the end instead of asking for the
// size also suits /proc files, which report a size of 0.
std::string readWhole(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Matches do not overlap: "aa" occurs twice in "aaaa". `part` must not be empty, or the search
// would find the same place again and never move on.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Finds out by trying: the server refuses the grab while another client holds the keyboard. On
// success it is given back at once, but this process does own the keyboard for that moment. No
// display also reads as not free.
bool keyboardFree() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const int status = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
    XCloseDisplay(d);
    return status == GrabSuccess;
}

// `id` is decimal, as in WindowBox. The window is asked to close the way a window manager's close
// button asks it, so the program may still save, prompt or refuse. True means the message was
// sent, not that the window is gone.
bool closeWindow(const std::string& id) {
    Window window = 0;
    try {
        window = static_cast<Window>(std::stoul(id));
    } catch (const std::exception&) {
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    // Waits until the server has handled the message before the connection is closed.
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

namespace {

// A window's one 32-bit property of that type (a process id, a window); -1 where it has none.
long longProperty(Display* d, Window w, Atom property, Atom type) {
    Atom got = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    // Xlib hands 32-bit items over as unsigned longs, also where a long has 64 bits, hence the
    // cast. A property of another type comes back with no items, so the count check turns it into
    // -1.
    if (XGetWindowProperty(d, w, property, 0, 1, False, type, &got, &format, &count, &after, &data) == Success && data &&
        format == 32 && count == 1)
        value = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return value;
}

}  // namespace

std::vector<WindowBox> visibleWindows(pid_t pid) {
    std::vector<WindowBox> out;
    // Asked of the X server in this process, not of a search tool's: on a busy machine a process
    // per look costs a good part of a second, longer than some of what the tests look for lasts.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    // A window gone meanwhile answers an error, which would end the process by default.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const auto ownerPid = [&](Window w) { return longProperty(d, w, pidAtom, XA_CARDINAL); };
    // Every window of the tree, a parent before its children, each level in stacking order from
    // the bottom: the order a search tool lists them in.
    std::vector<Window> pending{DefaultRootWindow(d)};
    while (!pending.empty()) {
        const Window parent = pending.back();
        pending.pop_back();
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        // A window that vanished since it was listed fails here and is skipped along with its
        // children.
        if (!XQueryTree(d, parent, &root, &up, &children, &count)) continue;
        std::vector<Window> level(children, children + count);
        if (children) XFree(children);
        for (const Window w : level) {
            XWindowAttributes attributes;
            int x = 0, y = 0;
            Window child = 0;
            // IsViewable asks that the window and all its ancestors are mapped. The attributes
            // give a position relative to the parent, which may be a window manager's frame, so
            // the origin is translated to root coordinates. A window without a process id yields
            // -1 and matches no real pid.
            if (ownerPid(w) == pid && XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable &&
                XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
                out.push_back(WindowBox{std::to_string(w), x, y, attributes.width, attributes.height});
        }
        // Pushed in reverse because the stack is popped from its end, so the bottom-most child is
        // expanded first.
        for (auto it = level.rbegin(); it != level.rend(); ++it) pending.push_back(*it);
    }
    // Errors arrive asynchronously. The sync brings in those still under way while the ignoring
    // handler is in place; afterwards the process-wide handler is restored.
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return out;
}

std::optional<WindowBox> pillWindow(pid_t pid) {
    for (auto& w : visibleWindows(pid))
        if (w.height == kPillWindowHeight) return w;
    return std::nullopt;
}

// The condition runs at least once and is tested before the clock, so success on a slow last look
// still counts. The thread sleeps in between: a condition that needs work from this process's main
// queue belongs in turnUntil.
bool waitUntil(const std::function<bool()>& condition, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Up to three taps, each given 5 seconds to be heard. A tap that cannot be sent ends it at once.
// The caller passes the wait, so it can choose one that keeps its own event loop running.
bool tapUntilHeard(const std::function<bool()>& tap, const std::function<bool()>& heard,
                   const std::function<bool(const std::function<bool()>&, double)>& wait) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!tap()) return false;
        if (wait(heard, 5)) return true;
    }
    return false;
}

bool doubleTapRightControl(int heldMs) {
    // The four key events reach the X server in one write, which it takes in turn. A key tool that
    // sleeps between its keys is held by a busy machine: the server has seen its release come over
    // 600 ms after its press, and the two taps then fall outside the double tap's window, as a
    // person's fingers never make them. The server itself spaces held keys (XTEST's delay, counted
    // from the event before), so the machine's load does not.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    int event = 0, error = 0, major = 0, minor = 0;
    const unsigned rightControl = XKeysymToKeycode(d, XK_Control_R);
    bool sent = XTestQueryExtension(d, &event, &error, &major, &minor) && rightControl != 0;
    // The first press at once, each later event `heldMs` after the one before.
    const unsigned long held = static_cast<unsigned long>(std::max(heldMs, 0));
    bool first = true;
    // With `heldMs` at 40 the events fall at 0, 40, 80 and 120 ms. CurrentTime is 0, which as a
    // delay means at once.
    for (const Bool down : {True, False, True, False}) {
        sent = sent && XTestFakeKeyEvent(d, rightControl, down, first ? CurrentTime : held);
        first = false;
    }
    XSync(d, False);
    XCloseDisplay(d);
    return sent;
}

namespace {

// The keys the X server reports down, by name ("Control_L (37)"); empty when none is.
std::string keysHeldDown() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return "(no display)";
    char keys[32] = {};
    XQueryKeymap(d, keys);
    std::string out;
    // X keycodes run from 8 to 255, one bit each in the 32 bytes: keycode 37 is bit 5 of byte 4.
    for (int kc = 8; kc < 256; ++kc) {
        if (!((keys[kc / 8] >> (kc % 8)) & 1)) continue;
        const KeySym sym = XkbKeycodeToKeysym(d, static_cast<::KeyCode>(kc), 0, 0);
        const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr;
        out += std::string(out.empty() ? "" : ", ") + (name ? name : "?") + " (" + std::to_string(kc) + ")";
    }
    XCloseDisplay(d);
    return out;
}

// The last line of the log that holds `part`, or empty.
std::string lastLineWith(const std::string& log, const std::string& part) {
    const std::size_t at = log.rfind(part);
    if (at == std::string::npos) return {};
    // The match is widened to its whole line. In "a\nevent tap on\nb" it is found at 2, between
    // newlines at 1 and 14, so 12 characters from 2 are returned. A missing newline on either side
    // means the start or end of the log.
    const std::size_t start = log.rfind('\n', at);
    const std::size_t end = log.find('\n', at);
    return log.substr(start == std::string::npos ? 0 : start + 1,
                      end == std::string::npos ? std::string::npos : end - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace

namespace {

// The window the window manager names active (_NET_ACTIVE_WINDOW): its process, size and name.
std::string activeWindowOf() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return "no display";
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto cardinal = [&](Window w, const char* name, Atom type) {
        return longProperty(d, w, XInternAtom(d, name, False), type);
    };
    std::ostringstream out;
    const long active = cardinal(DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // Covers both a missing property, read as -1, and a window manager that reports 0 for no
    // active window.
    if (active <= 0) {
        out << "none";
    } else {
        const auto w = static_cast<Window>(active);
        XWindowAttributes attributes;
        out << "0x" << std::hex << active << std::dec << " of process " << cardinal(w, "_NET_WM_PID", XA_CARDINAL);
        if (XGetWindowAttributes(d, w, &attributes)) out << ", " << attributes.width << "x" << attributes.height;
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            out << " \"" << name << "\"";
            XFree(name);
        }
    }
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return out.str();
}

}  // namespace

std::string unheardDoubleTap(pid_t program, const std::string& log) {
    std::ostringstream out;
    // A program that ended but is not reaped yet still answers kill(0): its state says so.
    std::string stat = readWhole("/proc/" + std::to_string(program) + "/stat");
    // The program name stands in parentheses and may itself hold spaces or a parenthesis, so the
    // last one is sought. In "42 (app) Z 1" it is at 7 and the state letter at 9.
    const auto close = stat.rfind(')');
    const bool zombie = close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
    out << "the program " << (::kill(program, 0) != 0 ? "has ended" : zombie ? "has ended (not yet reaped)" : "runs")
        << "; its visible windows:";
    const auto windows = visibleWindows(program);
    if (windows.empty()) out << " none";
    for (const auto& w : windows) {
        out << " " << w.width << "x" << w.height << "+" << w.x << "+" << w.y;
        if (w.width == 620) out << " (onboarding)";
        else if (w.width == 1260) out << " (main window)";
        else if (w.height == kPillWindowHeight) out << " (pill)";
    }
    out << "\nthe active window: " << activeWindowOf();
    const std::string held = keysHeldDown();
    out << "\nkeys the X server holds down: " << (held.empty() ? "none" : held);
    // The listener's own account of itself: installed and armed, reinstalled, switched off.
    const std::string tap = lastLineWith(log, "event tap");
    out << "\nthe listener per the log: " << (tap.empty() ? "no \"event tap\" line" : tap);
    if (const std::string last = lastLineWith(log, "trail: "); !last.empty()) out << "\nits last trail: " << last;
    return out.str();
}

std::string doubleTapAndFollow(pid_t program, const std::function<std::string()>& log, bool untilWritten,
                               double ceiling) {
    struct Step {
        const char* line;
        const char* what;
        // Another line that ends the same step: a rewrite that is the draft leaves the field
        // untouched, which is as final as a write.
        const char* or_ = nullptr;
    };
    // The first and last entries are also used by index below, for the tap and for `untilWritten`,
    // so a step added or moved means changing those too.
    static const Step steps[] = {
        {"trail: hotkey: double tap", "the double tap heard"},
        {"trigger fired", "the trigger fired"},
        {"  run #", "the request sent"},
        {"  wrote via ", "the rewrite written", "  rewrite is the draft — field left untouched"},
        {"  badge done on ", "the panel showing done"},
    };
    // The log may already hold these lines from earlier runs. A step has come when its count
    // exceeds the one in this snapshot, which needs a log that only grows.
    const std::string before = log();
    const auto countIn = [](const std::string& text, const Step& s) {
        return occurrences(text, s.line) + (s.or_ ? occurrences(text, s.or_) : 0);
    };
    const auto came = [&](const Step& s) { return countIn(log(), s) > countIn(before, s); };
    bool toolRan = true;
    const auto tap = [&] { return toolRan = doubleTapRightControl(); };
    // The result is not looked at: if no tap was heard, the loop's first step waits once more and
    // reports it with the diagnosis. Only a tap that could not be sent is told apart, through
    // `toolRan`.
    if (!came(steps[0])) tapUntilHeard(tap, [&] { return came(steps[0]); }, waitUntil);
    if (!toolRan) return "the key tool failed";
    for (const Step& step : steps) {
        if (untilWritten && &step == &steps[4]) break;
        // The ceiling applies to each step separately, not to the whole chain.
        if (!waitUntil([&] { return came(step); }, ceiling)) {
            const std::string now = log();
            // A failure shows its first lines only: what may have kept the tap from the program
            // comes before the log's tail.
            return std::string("waited for ") + step.what + " (\"" + step.line + "\")\n" +
                   unheardDoubleTap(program, now) + "\nthe log ends:\n" +
                   now.substr(now.size() > 3000 ? now.size() - 3000 : 0);
        }
    }
    return {};
}

UserKeyboard::UserKeyboard() {
    Display* d = XOpenDisplay(nullptr);
    display_ = d;
    if (!d) return;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(d, XIAllDevices, &count);
    // Takes the first slave keyboard that opens and is not the XTEST one, so its keys arrive as
    // from an attached device. If none is found `device_` stays null, and press and release then
    // do nothing.
    for (int i = 0; i < count && !device_; ++i)
        if (info[i].use == XISlaveKeyboard && !std::strstr(info[i].name, "XTEST"))
            device_ = XOpenDevice(d, XID(info[i].deviceid));
    if (info) XIFreeDeviceInfo(info);
}

UserKeyboard::~UserKeyboard() {
    auto* d = static_cast<Display*>(display_);
    if (!d) return;
    while (!down_.empty()) release(down_.back());
    // Keys still held were released just before, while the device was open; otherwise the server
    // would go on seeing them down after this object is gone.
    if (device_) XCloseDevice(d, static_cast<XDevice*>(device_));
    XCloseDisplay(d);
}

unsigned UserKeyboard::keycode(unsigned long keysym) const {
    return display_ ? XKeysymToKeycode(static_cast<Display*>(display_), keysym) : 0;
}

void UserKeyboard::press(unsigned keycode) {
    if (!device_) return;
    XTestFakeDeviceKeyEvent(static_cast<Display*>(display_), static_cast<XDevice*>(device_), keycode, True, nullptr, 0,
                            CurrentTime);
    XSync(static_cast<Display*>(display_), False);
    down_.push_back(keycode);
}

void UserKeyboard::release(unsigned keycode) {
    if (!device_) return;
    XTestFakeDeviceKeyEvent(static_cast<Display*>(display_), static_cast<XDevice*>(device_), keycode, False, nullptr, 0,
                            CurrentTime);
    XSync(static_cast<Display*>(display_), False);
    // Removes each entry for the key, so one release undoes repeated presses. The destructor's
    // loop relies on this shrinking the list.
    std::erase(down_, keycode);
}

void UserKeyboard::tap(unsigned keycode) {
    press(keycode);
    release(keycode);
}

void UserKeyboard::doubleTap(unsigned keycode) {
    tap(keycode);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tap(keycode);
}

bool UserKeyboard::serverHolds(unsigned keycode) const {
    if (!display_) return false;
    char keys[32] = {};
    XQueryKeymap(static_cast<Display*>(display_), keys);
    return (keys[keycode / 8] >> (keycode % 8)) & 1;
}

// Runs the main queue in slices of 20 ms between looks, so callbacks and events queued in this
// process can make the condition true.
bool turnUntil(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        platform::MainQueue::current().runFor(platform::Seconds(0.02));
    }
    return true;
}

// Walks depth first in document order. `accept` may say yes to a hidden element before the one
// finally returned, so anything it records can come from an earlier match.
std::optional<platform::AXElement> findElement(const platform::AXElement& root,
                                               const std::function<bool(const platform::AXElement&)>& accept) {
    struct Item {
        platform::AXElement element;
        int depth;
    };
    std::vector<Item> stack{{root, 0}};
    // Bounds the number of elements visited, since each costs calls to another process. A match
    // beyond it is not found.
    int budget = 3000;
    // A toolkit may keep hidden copies of replaced elements in the tree ahead of the new ones, so a
    // match that is showing wins; one that is not (a page's element scrolled out of view) is still
    // the answer when nothing showing matches.
    std::optional<platform::AXElement> unshown;
    while (!stack.empty() && budget-- > 0) {
        Item item = stack.back();
        stack.pop_back();
        if (accept(item.element)) {
            // The root is returned without asking whether it shows, and an element that cannot say
            // counts as showing.
            if (item.depth == 0 || accessibility()->isShowing(item.element).value_or(true)) return item.element;
            if (!unshown) unshown = item.element;
        }
        if (item.depth > 25) continue;
        auto kids = accessibility()->children(item.element);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, item.depth + 1});
    }
    return unshown;
}

void launchQt(const char* name) {
    static bool done = [name] {
        accessibility();  // the session-bus guard, then every X11 backend
        Log::installAsPlatformSink();
        // Has to come before the QApplication, which picks its platform plugin as it is
        // constructed. Without a DISPLAY the environment's own choice stands.
        if (std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Qt keeps references to argc and argv for as long as the application exists, so they must
        // be static. The application is never deleted, and since all this runs once, a later
        // call's name has no effect.
        static int argc = 1;
        static std::string program = name;
        static char* argv[] = {program.data(), nullptr};
        new QApplication(argc, argv);
        platform::MainQueue::install(std::make_shared<x11::QtMainQueue>());
        x11::connectToQt(false);
        return true;
    }();
    (void)done;
}

}  // namespace scrivlet::live
