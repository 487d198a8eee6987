// Onboarding in the running program on a private desktop, started as a user starts it on a new
// install that signed in at the service stand-in: the launch opens the 620 × 560 window titled
// "Lumeno"; a double tap of the trigger on its first page starts no rewrite; Return pages through
// to the permission page. On a desktop whose accessibility support is off at the start, the whole
// way: the permission page holds Return back until its button switched the support on, pages on
// by itself to the practice page, whose double tap rewrites the practice field at the stand-in,
// Done closes the window and the greeting follows; "--reset-welcome" brings onboarding back
// without touching the login item. The program turns the switch on itself and starts no settings
// program; where the bus refuses its write, it starts the desktop's settings program, whose window
// takes the focus as it maps, before the user turns the switch on there or after: onboarding comes
// back in front either way, and the practice page's double tap rewrites its field.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KeyboardWalk.h"
#include "LiveApps.h"
#include "ProgramFixture.h"
#include "core/account/DeviceID.h"
#include "desktop/kit/Brand.h"
#include "desktop/windows/onboarding/TryPage.h"
#include "desktop/windows/onboarding/WelcomeWindow.h"
#include "platform/Screens.h"
#include "backends/x11/X11Desktop.h"
#include "backends/x11/SecretServiceStore.h"
#include "backends/x11/X11Props.h"

// Last: Xlib's macros would rename words of the headers above.
#include "FirstPaint.h"

namespace scrivlet::live {
namespace {

using proxy::Reply;

// The practice field stands in for a chat program, whose draft this rewrites.
constexpr const char* kPracticeRewrite = "My API call keeps timing out sometimes. How do I fix it?";

// The desktop's accessibility switch as its bus answers; none when it does not answer.
std::optional<bool> accessibilitySwitch() {
    const auto reply = toolOutput({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                   "org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status", "string:IsEnabled"});
    if (!reply) return std::nullopt;
    if (reply->find("boolean true") != std::string::npos) return true;
    if (reply->find("boolean false") != std::string::npos) return false;
    return std::nullopt;
}

// The starts of the live desktop's settings program, one line each ("started <pid> <name> …").
std::vector<std::string> settingsStarts() {
    std::vector<std::string> out;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime) return out;
    std::istringstream in(readWhole(std::string(runtime) + "/settings-program.log"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// The user turning the switch on in the settings program, on a desktop whose bus refused the
// program's own write: the bus takes writes to it again, and the switch goes on.
bool turnSwitchOnAsTheUser() {
    const char* lock = std::getenv("SCRIVLET_LIVE_SWITCH_LOCK");
    std::error_code error;
    if (!lock || !std::filesystem::remove(lock, error)) return false;
    return runTool({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus.ReloadConfig"}) == 0 &&
           runTool({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                    "variant:boolean:true"}) == 0;
}

// The window that has the focus, as its id; empty when none has.
std::string activeWindow() {
    auto id = toolOutput({"xdotool", "getactivewindow"}).value_or("");
    if (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

// The live desktop's settings window, once it shows.
bool settingsWindowShows() { return toolOutput({"xdotool", "search", "--onlyvisible", "--name", "^Settings$"}).has_value(); }

// The middle of the widest run of the brand's action colour across the window's rows from `top`
// to `bottom`, in the window's coordinates: where an enabled filled button stands (a disabled one
// is grey); none when those rows show no such run.
std::optional<std::pair<int, int>> filledButtonIn(const WindowBox& window, int top, int bottom) {
    const auto image = x11::qimageOf(platform::Screens::current()->windowImage(std::uint32_t(std::stoul(window.id))));
    if (!image) return std::nullopt;
    const QColor ember = kit::Brand::action();
    const auto near = [&](const QColor& c) {
        return std::abs(c.red() - ember.red()) < 16 && std::abs(c.green() - ember.green()) < 16 &&
               std::abs(c.blue() - ember.blue()) < 16;
    };
    int best = 0, bestX = 0, bestY = 0;
    for (int y = std::max(0, top); y < std::min(image->height(), bottom); ++y)
        for (int x = 0, run = 0; x < image->width(); ++x) {
            run = near(image->pixelColor(x, y)) ? run + 1 : 0;
            if (run > best) best = run, bestX = x - run / 2, bestY = y;
        }
    if (best < 60) return std::nullopt;
    return std::make_pair(bestX, bestY);
}

// The autostart entries in the test's configuration folder (the login item).
std::vector<std::string> autostartEntries() {
    std::vector<std::string> out;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!config || !*config) return out;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(config) / "autostart", error))
        out.push_back(e.path().filename().string() + "\n" + readWhole(e.path().string()));
    std::sort(out.begin(), out.end());
    return out;
}

class LiveOnboarding : public ProgramFixture {
protected:
    void SetUp() override {
        startFixture("live_onboarding");
        startTray();
    }

    void TearDown() override {
        // The settings programs the program started end with the test.
        for (const auto& line : settingsStarts()) {
            std::istringstream words(line);
            std::string started;
            pid_t pid = 0;
            if (words >> started >> pid && pid > 0) ::kill(pid, SIGTERM);
        }
        ProgramFixture::TearDown();
    }

    std::size_t times(const std::string& text) const {
        const std::string all = log();
        std::size_t n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++n;
        return n;
    }

    // Signed in at the stand-in, the program started as a user starts it (plus `extraEnv`), with
    // its onboarding window up and focused.
    void startSignedIn(const std::string& extraEnv = {}) {
        Account::installStore(x11::makeSecretStore());
        const std::string token = Account::ensureRegistered();
        ASSERT_FALSE(token.empty());
        ASSERT_TRUE(signInWithEmailCode(standIn->port(), token, "noor@example.org"));
        // Where an installed copy lies: only there is starting at login offered.
        program = ProgramRun::start(logPath(), extraEnv, {}, installedLikeCopy(dir.path().string()));
        ASSERT_TRUE(program);
        ASSERT_TRUE(waitUntil([&] { return (window = onboardingWindow()).has_value(); }, 30)) << "no onboarding window";
        ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", window->id}), 0);
    }

    std::optional<WindowBox> onboardingWindow() const {
        for (const auto& w : visibleWindows(program->pid()))
            if (w.width == 620 && w.height >= 560) return w;
        return std::nullopt;
    }

    // On a trusted desktop, signed in and armed: Return pages on to the practice page, the last,
    // whose field then has the keyboard.
    void toThePracticePage() {
        ASSERT_NO_FATAL_FAILURE(startSignedIn());
        ASSERT_TRUE(waitUntil([&] { return logged("app is armed"); }, 20));
        ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", window->id}), 0);
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
        }
    }

    // From the first page to the permission page, whose Continue stays off without the switch,
    // and a press of its "Turn on accessibility"; answers when it was pressed.
    std::chrono::steady_clock::time_point pressTurnOn() {
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(runTool({"xdotool", "key", "Return"}), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        EXPECT_TRUE(
            waitUntil([&] { return logged("accessibility (permission page shown): AXIsProcessTrusted=false"); }, 10));
        // Continue is disabled: Return leaves the page where it is, whose button then switches
        // accessibility on.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(runTool({"xdotool", "key", "Return"}), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        EXPECT_EQ(accessibilitySwitch(), std::optional<bool>(false));
        EXPECT_FALSE(logged("app is armed")) << "the listener came up without accessibility";

        // "Turn on accessibility": the page's filled button.
        const int bar = window->height - onboarding::WelcomeWindow::kBarHeight;
        EXPECT_FALSE(filledButtonIn(*window, bar, window->height)) << "Continue is enabled on the permission page";
        const auto button = filledButtonIn(*window, 0, bar);
        EXPECT_TRUE(button) << "no enabled filled button on the permission page";
        const auto pressed = std::chrono::steady_clock::now();
        if (button)
            EXPECT_EQ(runTool({"xdotool", "mousemove", "--window", window->id, std::to_string(button->first),
                               std::to_string(button->second), "click", "1"}),
                      0);
        return pressed;
    }

    // On the practice page with onboarding in front: the double tap rewrites the practice field at
    // the stand-in, and the field holds the rewrite.
    void rewriteThePracticeField() {
        EXPECT_EQ(activeWindow(), window->id) << "onboarding is not in front";
        standIn->scriptRewrite(Reply::answer({kPracticeRewrite}));
        const std::size_t before = standIn->countRequests("v1/rewrite");
        const std::size_t taken = times("double tap taken by the onboarding window");
        ASSERT_TRUE(doubleTapRightControl());
        EXPECT_TRUE(waitUntil([&] { return standIn->countRequests("v1/rewrite") == before + 1; }, 10))
            << "the practice page's double tap sent no rewrite (still on the permission page?)";
        EXPECT_EQ(times("double tap taken by the onboarding window"), taken);
        EXPECT_TRUE(waitUntil([&] { return logged("  practice field: "); }, 5));
        // The typing pill stands by the practice field, inside the onboarding window.
        const std::optional<WindowBox> pill = pillWindow(program->pid());
        if (pill) {
            EXPECT_GE(pill->y, window->y - kPillWindowHeight);
            EXPECT_LE(pill->y, window->y + window->height);
        }
        // The field holds the stand-in's rewrite: select it all and copy it.
        ASSERT_TRUE(waitUntil([&] { return logged("wrote via in-process"); }, 30)) << "the rewrite was not written";
        // The caret panel away first (by itself: Escape would undo): it takes the keys typed while
        // it is up.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", window->id}), 0);
        ASSERT_EQ(runTool({"xdotool", "key", "ctrl+a", "ctrl+c"}), 0);
        std::optional<std::string> copied;
        EXPECT_TRUE(waitUntil([&] { return (copied = xclipOut("UTF8_STRING")) && *copied == kPracticeRewrite; }, 5))
            << copied.value_or("(nothing copied)");
    }

    // The switch's write refused: the settings program starts, its window takes the focus as it
    // maps (`windowAfterGrant`: seconds after the user turned the switch on, as a slow one does),
    // and onboarding ends in front on the practice page.
    void grantThroughTheSettingsProgram(bool windowAfterGrant) {
        ASSERT_EQ(accessibilitySwitch(), std::optional<bool>(false)) << "the desktop's accessibility support is not off";
        ASSERT_NO_FATAL_FAILURE(startSignedIn(windowAfterGrant ? "SCRIVLET_LIVE_SETTINGS_DELAY=5" : ""));
        pressTurnOn();
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(waitUntil([] { return settingsStarts().size() == 1; }, 5)) << "no settings program started";
        EXPECT_EQ(accessibilitySwitch(), std::optional<bool>(false)) << "the bus took the program's write";
        if (!windowAfterGrant) {
            ASSERT_TRUE(waitUntil([] { return settingsWindowShows() && activeWindow() != ""; }, 10) &&
                        waitUntil([&] { return activeWindow() != window->id; }, 5))
                << "the settings window did not take the focus";
            // The user's click on the switch there: the settings window was used last.
            ASSERT_EQ(runTool({"xdotool", "mousemove", "--window", activeWindow(), "200", "200", "click", "1"}), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        ASSERT_TRUE(turnSwitchOnAsTheUser());
        const auto granted = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitUntil([&] { return logged("app is armed"); }, 10)) << "the listener never came up";
        if (windowAfterGrant) {
            EXPECT_FALSE(settingsWindowShows()) << "the settings window came before the grant";
            ASSERT_TRUE(waitUntil(settingsWindowShows, 10)) << "the settings window never showed";
            EXPECT_TRUE(waitUntil([&] { return logged("onboarding: the settings window came up over onboarding"); }, 5));
        }
        // In front again, and on the practice page 2.2 s after the grant was seen.
        EXPECT_TRUE(waitUntil([&] { return activeWindow() == window->id; }, 5)) << "onboarding stayed behind the settings";
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - granted).count();
        if (waited < 1 + 2.2 + 0.8) std::this_thread::sleep_for(std::chrono::duration<double>(1 + 2.2 + 0.8 - waited));
        // Nothing took it away meanwhile.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        rewriteThePracticeField();
        EXPECT_EQ(settingsStarts().size(), 1u);
    }

    std::optional<WindowBox> window;
};

// On a desktop of its own whose accessibility support is off when it starts.
class LiveOnboardingAccessibilityOff : public LiveOnboarding {};
// On a desktop of its own whose bus refuses the program's write to the accessibility switch.
class LiveOnboardingRefused : public LiveOnboarding {};

TEST_F(LiveOnboarding, AFirstLaunchOpensOnboardingAndReturnPagesToThePermissionPage) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    EXPECT_EQ(toolOutput({"xdotool", "getwindowname", window->id}), "Lumeno\n");
    ASSERT_TRUE(waitUntil([&] { return logged("app is armed"); }, 20));
    ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", window->id}), 0);
    // The listener ignores a trigger right after arming.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // The double tap belongs to the window on its first page: no rewrite goes out.
    const std::size_t before = standIn->countRequests("v1/rewrite");
    ASSERT_TRUE(doubleTapRightControl());
    EXPECT_TRUE(waitUntil([&] { return logged("double tap taken by the onboarding window"); }, 5));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(standIn->countRequests("v1/rewrite"), before);

    // Return is Continue: five pages on, the permission page shows.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    EXPECT_TRUE(waitUntil([&] { return logged("accessibility (permission page shown)"); }, 10));
    EXPECT_TRUE(onboardingWindow().has_value());
}


// Page by page to the permission page by keyboard alone: Tab and Shift+Tab go round each page's
// controls with a ring, the reader names each, and Tab to Continue and Space pages on.
TEST_F(LiveOnboarding, EveryPageByKeyboardAndReader) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_TRUE(waitUntil([&] { return logged("app is armed"); }, 20));
    ASSERT_EQ(runTool({"xdotool", "windowactivate", "--sync", window->id}), 0);
    const KeyboardWalk walk(program->pid());
    for (int page = 0; page < 6; ++page) {
        const std::string what = "page " + std::to_string(page + 1);
        ASSERT_TRUE(walk.tabTo("push button", "Continue")) << what << ": Tab never reached Continue:" << listed(readControls(program->pid()));
        ASSERT_NO_FATAL_FAILURE(checkKeyboardRound(program->pid(), what));
        for (const std::string& demo : unreachableButtons(readControls(program->pid())))
            ADD_FAILURE() << what << ": a button no key reaches, " << demo;
        for (const ReadControl& window : readControls(program->pid(), "windows"))
            EXPECT_TRUE(window.role == "frame" || window.role == "dialog") << what << ": " << window.text();
        if (page == 5) break;
        ASSERT_TRUE(walk.tabTo("push button", "Continue")) << what;
        // The page's words change.
        const std::string before = listed(readControls(program->pid(), "labels"));
        ASSERT_EQ(runTool({"xdotool", "key", "space"}), 0);
        ASSERT_TRUE(waitUntil([&] { return listed(readControls(program->pid(), "labels")) != before; }, 20))
            << what << ": Space on Continue did not page on; the page says:" << before;
    }
    EXPECT_TRUE(logged("accessibility (permission page shown)"));
}

TEST_F(LiveOnboardingAccessibilityOff, TheButtonSwitchesAccessibilityOnAndThePracticeRewriteGoesThroughTheStandIn) {
    ASSERT_EQ(accessibilitySwitch(), std::optional<bool>(false)) << "the desktop's accessibility support is not off";
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    const auto pressed = pressTurnOn();
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(waitUntil([] { return accessibilitySwitch() == std::optional<bool>(true); }, 20))
        << "the button did not switch the desktop's accessibility support on";
    EXPECT_TRUE(logged("accessibility: switched on"));
    // The page shows the grant ("Done. Lumeno is on.") and Continue comes on with it, in the same
    // refresh.
    const int bar = window->height - onboarding::WelcomeWindow::kBarHeight;
    const double sincePress = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    EXPECT_TRUE(waitUntil([&] { return filledButtonIn(*window, bar, window->height).has_value(); },
                          std::max(0.1, 1.5 - sincePress)))
        << "the page did not show the grant within 1.5 s";
    // The grant arms the listener; the page shows it is on and pages on by itself 2.2 s later.
    ASSERT_TRUE(waitUntil([&] { return logged("app is armed"); }, 10)) << "the listener never came up";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    if (waited < 1.5 + 2.2 + 0.8) std::this_thread::sleep_for(std::chrono::duration<double>(1.5 + 2.2 + 0.8 - waited));

    // The practice page: the field has the focus; the double tap rewrites it at the stand-in. The
    // switch was the program's to turn: no settings program came up over onboarding.
    ASSERT_NO_FATAL_FAILURE(rewriteThePracticeField());
    EXPECT_EQ(settingsStarts(), std::vector<std::string>{});
    // A first onboarding turned starting at login on.
    const auto loginItem = autostartEntries();
    EXPECT_EQ(loginItem.size(), 1u);

    // Done, at the bar's right end, closes the window; the greeting follows.
    ASSERT_EQ(runTool({"xdotool", "mousemove", "--window", window->id, std::to_string(window->width - 44 - 52),
                       std::to_string(window->height - 37), "click", "1"}),
              0);
    EXPECT_TRUE(waitUntil([&] { return !onboardingWindow().has_value(); }, 5)) << "Done left the window open";
    EXPECT_TRUE(waitUntil([&] { return logged("greeting: Lumeno is running"); }, 10));

    // "--reset-welcome" and a new start: onboarding again, the login item untouched.
    program.reset();
    ASSERT_EQ(runTool({SCRIVLET_EXE, "--reset-welcome"}), 0);
    program = ProgramRun::start(logPath(), {}, {}, installedLikeCopy(dir.path().string()));
    ASSERT_TRUE(program);
    EXPECT_TRUE(waitUntil([&] { return onboardingWindow().has_value(); }, 30)) << "no onboarding after the reset";
    EXPECT_EQ(autostartEntries(), loginItem);
}


TEST_F(LiveOnboardingRefused, TheSettingsWindowTakesTheFocusBeforeTheGrant) {
    grantThroughTheSettingsProgram(false);
}

TEST_F(LiveOnboardingRefused, TheSettingsWindowTakesTheFocusAfterTheGrant) {
    grantThroughTheSettingsProgram(true);
}

// A window's box shrunk by `margin` on every side: the body a panel window draws.
WindowBox bodyOf(WindowBox w, int margin) {
    w.x += margin, w.y += margin, w.width -= 2 * margin, w.height -= 2 * margin;
    return w;
}

bool meet(const WindowBox& a, const Rect& b) {
    return a.x < b.maxX() && b.x < a.x + a.width && a.y < b.maxY() && b.y < a.y + a.height;
}

std::string describe(const WindowBox& w) {
    return std::to_string(w.x) + "," + std::to_string(w.y) + " " + std::to_string(w.width) + "x" + std::to_string(w.height);
}

// On the practice page, the typing pill by the selected draft and the panel of a rewrite that
// failed both stand clear of the page's row "Pretend this is [picker]" above the field. After a
// rewrite, Tab refines, and Tab on from there reaches Done, which Return presses.
TEST_F(LiveOnboarding, ThePracticePagesPillAndFailurePanelStandClearOfItsLabels) {
    ASSERT_NO_FATAL_FAILURE(toThePracticePage());
    // The row's label and picker, where the page's accessibility tree places them (top-left based).
    const auto app = [&] { return accessibility()->application(program->pid()); };
    std::vector<Rect> labels;
    for (const std::string text : {std::string(onboarding::TryPage::kRowLabel), std::string("Claude")}) {
        std::optional<platform::AXElement> e;
        ASSERT_TRUE(waitUntil([&] { return (e = findElement(app(), [&](const auto& x) { return hasText(x, text); })).has_value(); }, 10))
            << "no \"" << text << "\" on the practice page";
        const auto at = accessibility()->position(*e);
        const auto size = accessibility()->size(*e);
        ASSERT_TRUE(at && size);
        labels.push_back({at->x, at->y, size->width, size->height});
    }
    const auto keep = [&](const char* name) {
        const char* folder = std::getenv("SCRIVLET_KEEP_RENDERS");
        if (!folder || !*folder) return;
        std::filesystem::create_directories(folder);
        Display* d = x11::threadDisplay();
        if (const auto screen = x11::qimageOf(platform::Screens::current()->windowImage(
                static_cast<std::uint32_t>(DefaultRootWindow(d)))))
            screen->save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
    };

    // The whole draft is selected: the pill shows by it once it held still.
    std::optional<WindowBox> pill;
    ASSERT_TRUE(waitUntil([&] { return (pill = pillWindow(program->pid())).has_value(); }, 10)) << "no pill";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    pill = pillWindow(program->pid());
    ASSERT_TRUE(pill);
    keep("practice-pill.png");
    const WindowBox pillBody = bodyOf(*pill, 14);
    for (const auto& label : labels) EXPECT_FALSE(meet(pillBody, label)) << "the pill at " << describe(pillBody) << " covers a label";
    EXPECT_GE(pillBody.y, window->y) << "the pill left the window";

    // A rewrite the service turns down: the failure panel comes up by the pill.
    standIn->scriptRewrite(Reply::plain(500, R"({"error":"overloaded"})"));
    const std::size_t before = standIn->countRequests("v1/rewrite");
    ASSERT_TRUE(doubleTapRightControl());
    ASSERT_TRUE(waitUntil([&] { return standIn->countRequests("v1/rewrite") > before; }, 10));
    // The caret panel's window: neither the page's nor the pill's.
    const auto panelShown = [&] {
        std::optional<WindowBox> shown;
        for (const auto& w : visibleWindows(program->pid()))
            if (w.id != window->id && w.height != kPillWindowHeight && w.width > 2 * 34) shown = w;
        return shown;
    };
    std::optional<WindowBox> panel;
    ASSERT_TRUE(waitUntil([&] { return (panel = panelShown()).has_value(); }, 10)) << "no panel";
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // Where it stands now: a panel offering to try again moves clear of the text it is about.
    for (const auto& w : visibleWindows(program->pid()))
        if (w.id == panel->id) panel = w;
    keep("practice-failure.png");
    const WindowBox panelBody = bodyOf(*panel, 34);
    for (const auto& label : labels)
        EXPECT_FALSE(meet(panelBody, label)) << "the panel at " << describe(panelBody) << " covers a label";
    // Nor the typed line it offers to try again: the draft's first line in the practice field.
    {
        std::optional<platform::AXElement> field;
        const auto isField = [&](const platform::AXElement& x) {
            const auto role = accessibility()->string(x, platform::AXAttribute::role);
            return hasText(x, onboarding::TryPage::kFieldName) && (role == "AXTextArea" || role == "AXTextField");
        };
        ASSERT_TRUE(waitUntil([&] { return (field = findElement(app(), isField)).has_value(); }, 10))
            << "no practice field";
        const auto line = accessibility()->boundsForRange(*field, {0, 1});
        ASSERT_TRUE(line) << "the practice field's line has no bounds";
        const Rect typed{accessibility()->position(*field)->x, line->y, accessibility()->size(*field)->width, line->height};
        EXPECT_FALSE(meet(panelBody, typed)) << "the panel at " << describe(panelBody) << " covers the typed line at "
                                             << typed.x << "," << typed.y << " " << typed.width << "x" << typed.height;
    }

    // A screen reader hears each run's end, the panel never taking the focus: an alert holding its
    // headline, read by another process as a reader reads it.
    const auto heard = [&](const std::string& headline) {
        return waitUntil(
            [&] {
                for (const ReadControl& alert : readControls(program->pid(), "alerts"))
                    if (alert.name.rfind(headline, 0) == 0) return true;
                return false;
            },
            15);
    };
    EXPECT_TRUE(heard("Error. ")) << "the reader heard:" << listed(readControls(program->pid(), "alerts"));
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& w : visibleWindows(program->pid()))
                if (w.id != window->id && w.height != kPillWindowHeight && w.width > 2 * 34) return false;
            return true;
        },
        20))
        << "the failure panel stayed";
    standIn->scriptRewrite(Reply::answer({kPracticeRewrite}));
    const std::size_t wrote = times("wrote via in-process");
    ASSERT_TRUE(doubleTapRightControl());
    ASSERT_TRUE(waitUntil([&] { return times("wrote via in-process") > wrote; }, 30)) << "the rewrite was not written";
    // The done panel stays while the pointer rests on it: on a busy machine the steps below take
    // longer than its time on screen, and Tab once it has gone is the page's, not the refine's.
    std::optional<WindowBox> done;
    ASSERT_TRUE(waitUntil([&] { return (done = panelShown()).has_value(); }, 10)) << "no done panel";
    ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(done->x + done->width / 2), std::to_string(done->y + done->height / 2)}), 0);
    EXPECT_TRUE(heard("Done")) << "the reader heard:" << listed(readControls(program->pid(), "alerts"));

    // Tab opens the refine box; a second Tab is not the box's and takes the focus on from the
    // field, on to Done, which Return then presses: the box lets go of the keys once the field has
    // lost the focus.
    const KeyboardWalk walk(program->pid());
    const std::optional<ReadControl> inField = walk.focused();
    ASSERT_TRUE(inField && inField->name == onboarding::TryPage::kFieldName) << (inField ? inField->text() : "no focus");
    const std::optional<ReadControl> refine = walk.press("Tab", inField);
    ASSERT_TRUE(refine && refine->name == "Follow-up instruction") << (refine ? refine->text() : "no focus");
    // The box holds the whole keyboard, as it does over another application's window: the letters
    // typed go into it and never into the practice field behind it.
    EXPECT_TRUE(waitUntil([] { return !keyboardFree(); }, 5)) << "the keyboard is not held";
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", "short"}), 0);
    const auto valueOf = [&](const std::string& name) {
        const auto e = findElement(app(), [&](const platform::AXElement& x) {
            const auto role = accessibility()->string(x, platform::AXAttribute::role);
            return accessibility()->string(x, platform::AXAttribute::title) == name && (role == "AXTextArea" || role == "AXTextField");
        });
        return e ? accessibility()->string(*e, platform::AXAttribute::value).value_or("") : std::string("(none)");
    };
    EXPECT_TRUE(waitUntil([&] { return valueOf(refine->name) == "short"; }, 10)) << valueOf(refine->name);
    EXPECT_EQ(valueOf(std::string(onboarding::TryPage::kFieldName)), kPracticeRewrite) << "a letter reached the practice field";
    // The box is laid out again for each letter, and a loaded desktop lays out the last late: the
    // same field moved is no step of the Tab.
    const std::optional<ReadControl> typedIn = walk.focused();
    std::optional<ReadControl> next = walk.press("Tab", typedIn ? typedIn : refine);
    waitUntil(
        [&] {
            if (next && next->name != refine->name) return true;
            next = walk.focused(5);
            return false;
        },
        20);
    ASSERT_TRUE(next && next->name != onboarding::TryPage::kFieldName && next->name != refine->name)
        << (next ? next->text() : "no focus");
    EXPECT_TRUE(waitUntil([] { return keyboardFree(); }, 5)) << "the keyboard stays held";
    ASSERT_TRUE(walk.tabTo("push button", "Done")) << "Tab never reached Done";
    keep("practice-done-focused.png");
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    EXPECT_TRUE(waitUntil([&] { return !onboardingWindow().has_value(); }, 10)) << "Return on Done left the window open";
    EXPECT_TRUE(logged("follow-up closed — the focus left the rewritten field"));
    // Done finished onboarding: the next test meets it again.
    program.reset();
    ASSERT_EQ(runTool({SCRIVLET_EXE, "--reset-welcome"}), 0);
}

// The share of a main window picture's pane area (right of the sidebar) drawn in something other
// than its commonest colour: the pane's cards, text and figures; near none while it is an empty
// sheet.
double paneInk(const QImage& image) {
    if (image.width() <= 260) return 0;
    std::map<QRgb, int> counts;
    int all = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 260; x < image.width(); x += 2, ++all) ++counts[image.pixel(x, y)];
    int most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    return all ? 1 - double(most) / all : 0;
}

// Done on a trusted desktop hands over to the main window on its Overview, whose first frame
// already shows the pane (an empty sheet first, filled once the pane had been drawn off screen,
// was the fault). The times go to the report: Done to the window's map, map to its first frame.
TEST_F(LiveOnboarding, DoneHandsOverToTheMainWindowWhoseFirstFrameShowsItsContent) {
    ASSERT_NO_FATAL_FAILURE(toThePracticePage());
    ASSERT_TRUE(logged("accessibility (permission page shown): AXIsProcessTrusted=true"));
    FirstPaint watch(program->pid());
    ASSERT_TRUE(watch.ready());
    std::optional<QImage> first;
    const auto done = std::chrono::steady_clock::now();
    ASSERT_EQ(runTool({"xdotool", "mousemove", "--window", window->id, std::to_string(window->width - 44 - 52),
                       std::to_string(window->height - 37), "click", "1"}),
              0);
    const auto times = watch.wait(done, 15, [&](unsigned long id) {
        first = x11::qimageOf(platform::Screens::current()->windowImage(std::uint32_t(id)));
    });
    ASSERT_GE(times.painted, 0) << "no main window after Done: " << watch.seen();
    ASSERT_TRUE(first && !first->isNull());
    std::printf("Done to the main window's map %.0f ms, map to its first frame %.0f ms\n", times.mapped,
                times.painted - times.mapped);
    EXPECT_GT(paneInk(*first), 0.05) << "the first frame shows an empty pane";
    if (paneInk(*first) <= 0.05) first->save(QString::fromStdString((dir.path() / "first frame.png").string()));
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& w : visibleWindows(program->pid()))
                if (w.width >= 1000 && toolOutput({"xdotool", "getwindowname", w.id}) == "Overview\n") return true;
            return false;
        },
        5))
        << "the main window is not on its Overview";
}

}  // namespace
}  // namespace scrivlet::live
