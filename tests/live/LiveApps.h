#pragma once
// The test applications inside a live desktop: started without forking (posix_spawn), found on the
// accessibility bus, and always stopped at the end.
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"

namespace scrivlet::live {

enum class AppKind { gtk, qt };

struct AppOptions {
    // Qt programs started before accessibility is on never appear on the bus; the tests set the
    // variable that makes them register anyway, except where that is what they test.
    bool qtAccessibilityAlwaysOn = true;
    std::vector<std::string> extraArgs;
};

class LiveApp {
public:
    static std::unique_ptr<LiveApp> start(AppKind kind, AppOptions options = {});
    ~LiveApp();
    pid_t pid() const { return pid_; }
    AppKind kind() const { return kind_; }
    const char* name() const { return kind_ == AppKind::gtk ? "gtk" : "qt"; }
    // The application element, once it is on the accessibility bus (within the time).
    platform::AXElement application(double seconds = 60);
    // Brings its window to the front (a toolkit may report no focused element in a window that is
    // not active); answers whether it got there in time.
    bool activate(double seconds = 10);
    // The focused element of the application, waited for.
    std::optional<platform::AXElement> focused(double seconds = 60);
    void pause();   // SIGSTOP
    void resume();  // SIGCONT
    // SIGUSR1: the GTK app started with "--register-again" registers on a new accessibility connection.
    void registerAgain();
    void stop();    // SIGTERM, and SIGKILL when it has not ended 5 s later

private:
    pid_t pid_ = -1;
    AppKind kind_ = AppKind::gtk;
};

// Runs a desktop tool (xdotool) to its end; its exit status (-1 when it did not start, was killed,
// or was still running after 60 s: it is killed then).
int runTool(std::vector<std::string> args);

// Runs a desktop tool to its end with `input` on its standard input: its standard output, or
// absent when it did not start, did not end with status 0, or was not done within the time (it is
// killed then: a reader whose request reached an owner that died before answering waits forever).
std::optional<std::string> toolOutput(std::vector<std::string> args, const std::string& input = {},
                                      double seconds = 20);

// One window the X server shows, where it shows it (top-left pixels), with its id.
struct WindowBox {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
};
// The process's windows the X server shows now.
std::vector<WindowBox> visibleWindows(pid_t pid);
// The typing pill's window: its 26-point body and a margin of 14 points on every side.
constexpr int kPillWindowHeight = 26 + 28;
// The process's pill window when the X server shows it now.
std::optional<WindowBox> pillWindow(pid_t pid);
// Asks the window (an id from visibleWindows) to close as its title bar's close button does:
// WM_DELETE_WINDOW. False when the display or the id would not take it.
bool closeWindow(const std::string& id);

// Whether another client could take the whole keyboard now (it lets go at once): not while a
// program holds it.
bool keyboardFree();

// A desktop tool left running (xclip serving the clipboard), ended when this goes: SIGTERM, and
// SIGKILL when it has not ended 5 s later.
class BackgroundTool {
public:
    static std::unique_ptr<BackgroundTool> start(std::vector<std::string> args, const std::string& input = {});
    ~BackgroundTool();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// The clipboard's data of that target as xclip reads it; absent when xclip fails or takes over 20 s.
// `selection`: "clipboard" or "primary".
std::optional<std::string> xclipOut(const std::string& target, const std::string& selection = "clipboard");

// xclip owning the clipboard (or PRIMARY) with the data as that one target, once it serves it
// (ended, and the selection left ownerless, when this goes).
std::unique_ptr<BackgroundTool> xclipIn(const std::string& target, const std::string& data,
                                        const std::string& selection = "clipboard");

// A keyboard of the user's own: the X server's own keyboard device, not the XTEST device the
// program posts on (and xdotool types on), so a key held here is held as a real keyboard holds it.
// Keys are X key codes; every key it pressed is let go when it goes.
class UserKeyboard {
public:
    UserKeyboard();
    ~UserKeyboard();
    UserKeyboard(const UserKeyboard&) = delete;
    UserKeyboard& operator=(const UserKeyboard&) = delete;
    bool usable() const { return device_ != nullptr; }
    unsigned keycode(unsigned long keysym) const;
    void press(unsigned keycode);
    void release(unsigned keycode);
    void tap(unsigned keycode);
    // Two taps of the key 100 ms apart, as the trigger's double tap.
    void doubleTap(unsigned keycode);
    // Whether the server reports the key down (the master keyboard, what applications see).
    bool serverHolds(unsigned keycode) const;

private:
    void* display_ = nullptr;
    void* device_ = nullptr;
    std::vector<unsigned> down_;
};

// A whole file (a log), empty when it cannot be read.
std::string readWhole(const std::string& path);
// How many times `part` occurs in `text`, without overlaps.
std::size_t occurrences(const std::string& text, const std::string& part);

// One window the X server shows, where it shows it (xdotool's geometry of the client).
// Polls the condition every 50 ms until it holds or the time passes.
bool waitUntil(const std::function<bool()>& condition, double seconds);

// A double tap (`tap`, which answers whether the key tool ran) until `heard` holds: a busy machine
// can hold the key tool between the two taps longer than a double tap may last, so one that was not
// heard within 5 s is tapped again, up to three times in all. `wait` is waitUntil, or turnUntil on
// the main thread. False when the tool failed or no tap was heard.
bool tapUntilHeard(const std::function<bool()>& tap, const std::function<bool()>& heard,
                   const std::function<bool(const std::function<bool()>&, double)>& wait);
// The right Control's double tap, its four key events sent to the X server at once (XTEST); false
// when they could not be sent. With `heldMs`, the server holds each key down that long and lets the
// same time pass between the taps, as a person's fingers do; without, the four come at once.
bool doubleTapRightControl(int heldMs = 0);

// The program's rewrite by a double tap of the right Control (doubleTapRightControl), followed step
// by step in its log (`log` reads it whole): the double tap heard (tapped again, up to three times,
// when it was not), the trigger fired, the request sent, the text written and, unless `untilWritten`, the panel done.
// Each step may take up to `ceiling` seconds. Answers empty when every step came, else which step
// did not come and the log's last lines; a double tap the program (`program`) never heard is
// told with what may have kept it away first (unheardDoubleTap).
std::string doubleTapAndFollow(pid_t program, const std::function<std::string()>& log, bool untilWritten = false,
                               double ceiling = 90);
// A few lines on a double tap the program did not hear or follow: whether it runs, its windows the
// X server shows, the window the window manager names active, the keys the server holds down (a
// modifier held voids a tap), and its log's last line on the listener and last trail line.
std::string unheardDoubleTap(pid_t program, const std::string& log);

// The same on the main thread: turns the installed main queue (Qt's loop, when that is the main
// queue) for 20 ms at a time until the condition holds or the time passes.
bool turnUntil(const std::function<bool()>& condition, double seconds);

// The first element under root (pre-order, bounded) that the predicate accepts and that shows.
std::optional<platform::AXElement> findElement(const platform::AXElement& root,
                                               const std::function<bool(const platform::AXElement&)>& accept);

// The backend, installed once per process.
std::shared_ptr<platform::Accessibility> accessibility();

// Whether the element's title, value or description is the text.
bool hasText(const platform::AXElement& e, const std::string& text);

// How many windows have a name matching the pattern (xdotool's search, shown or not).
std::size_t windowsNamed(const std::string& pattern);

// Whether the focused element of the application `pid` is `e` or inside it.
bool focusWithin(std::int32_t pid, const platform::AXElement& e);

// Clicks the middle of an element, at the place the accessibility tree gives.
bool clickCentre(const platform::AXElement& e);
// Waits up to `seconds` for an element with the text under the application `pid` shows (the
// application is asked for again each time: it may join the accessibility bus after its window
// shows), then clicks its middle. False when none showed or the click failed.
bool clickText(std::int32_t pid, const std::string& text, double seconds);

// The application's side of the launch, once per process: the backends, the program log routed
// into the log, a Qt application on the desktop's display (offscreen outside a live desktop) and
// its loop as the main queue.
void launchQt(const char* name);

}  // namespace scrivlet::live
