// The running program on a private desktop, started as a user starts it: `scrivlet` without a
// mode, against the service stand-in (in this process, its answers scripted), with a signed-in
// install whose token sits in the desktop's keyring, and the tests' tray host as the desktop's
// tray. Its item docks; a second launch ends at once and the first greets; a double tap of the
// right Control in the GTK 3 and the Qt 6 test application rewrites the entry and the caret panel
// shows the result beside the caret; 1, 2 and 3 rerun at casual, neutral and formal; Ctrl+Z puts
// the draft back; SIGTERM ends it within the bounded waits, also with the service gone.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <fstream>
#include <filesystem>
#include <thread>

#include "DrawnPart.h"
#include "LiveApps.h"
#include "ProgramRun.h"
#include "ServiceFixture.h"
#include "TrayHost.h"
#include "core/account/DeviceID.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/AXGeometry.h"
#include "backends/x11/Install.h"
#include "backends/x11/SecretServiceStore.h"

namespace scrivlet::live {
namespace {

using proxy::Reply;
using Clock = std::chrono::steady_clock;

const std::string kDraft = "can we move the weekly sync to thursday afternoon instead";
const std::string kRewrite = "Can we move the weekly sync to Thursday afternoon instead?";
// The quit's flush waits at most 2 s and the clipboard's hand-over is bounded too: a program
// still there well after both has not bounded them.
constexpr double kQuitSeconds = 6;
// What the panel logs as it shows a finished rewrite.
const std::string kDoneLine = "  badge done on ";

class LiveProgram : public scrivlet::testing::ServiceFixture {
protected:
    proxy::Options standInOptions() override {
        auto o = withCheckoutBlocks();
        o.accounts.testMode = true;  // the e-mail sign-in answers with its code
        return o;
    }

    void SetUp() override {
        launchQt("live_program");
        ServiceFixture::SetUp();
        // The program sends this machine's fingerprint; the install is registered with the same.
        DeviceID::resetForTesting(DeviceID::kMachineIdPath);
        // Registered, its token in the desktop's keyring where the program looks for it, and
        // signed in with the code the stand-in mails.
        Account::installStore(x11::makeSecretStore());
        token = Account::ensureRegistered();
        ASSERT_FALSE(token.empty());
        ASSERT_EQ(x11::SecretServiceStore().readInstallToken().token, token);
        ASSERT_TRUE(signInWithEmailCode(standIn->port(), token, "noor@example.org"));

        tray = TrayHost::start(dir.path().string());
        ASSERT_TRUE(tray);
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "--- the program's log\n" << log() << "--- the tray's log\n" << trayLog();
        program.reset();
        apps.clear();
        tray.reset();
        x11::SecretServiceStore().removeInstallToken();
        ServiceFixture::TearDown();
    }

    std::string log() const { return readWhole((dir / "scrivlet.log").string()); }
    std::string trayLog() const { return tray ? tray->log() : std::string(); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }
    // The panel has shown done once more than `before` times; its keys listen from then on.
    bool waitForDone(std::size_t before) const {
        return waitUntil([&] { return occurrences(log(), kDoneLine) > before; }, 30);
    }

    // The program running with its item in the tray and its listener armed.
    void launch(const std::string& extraEnv = {}) {
        program = ProgramRun::start((dir / "scrivlet.log").string(), extraEnv);
        ASSERT_TRUE(program);
        ASSERT_TRUE(tray->waitForIcon(program->pid(), 20)) << "the tray item did not dock";
        ASSERT_TRUE(waitUntil([&] { return logged("✓ event tap installed — app is armed"); }, 20));
    }

    // The application brought forward, its focused entry holding the draft.
    void putDraftIn(LiveApp& app, std::optional<platform::AXElement>& entry) {
        ASSERT_TRUE(app.activate(30));
        entry = app.focused();
        ASSERT_TRUE(entry);
        ASSERT_TRUE(accessibility()->setValue(*entry, kDraft));
        ASSERT_TRUE(waitUntil([&] { return accessibility()->string(*entry, platform::AXAttribute::value) == kDraft; }, 5));
    }

    // SIGTERM, as the menu's quit: a normal end within the bounded waits.
    void quitWithSigterm() {
        const auto start = Clock::now();
        ASSERT_EQ(kill(program->pid(), SIGTERM), 0);
        const auto status = program->waitForEnd(kQuitSeconds);
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        ASSERT_TRUE(status) << "still running " << kQuitSeconds << " s after SIGTERM";
        EXPECT_EQ(*status, 0) << "a negative status is the signal that ended it";
        std::cout << "quit after SIGTERM in " << int(took * 1000) << " ms\n";
        EXPECT_TRUE(waitUntil([&] { return !tray->icon(program->pid()); }, 5)) << "the item stayed in the tray";
    }

    std::string token;
    std::unique_ptr<TrayHost> tray;
    std::unique_ptr<ProgramRun> program;
    std::vector<std::unique_ptr<LiveApp>> apps;
};

// Whether the rewrite request asked for that register.
bool asksFor(const proxy::RecordedRequest& request, const std::string& level) {
    return request.body.find("Register: " + level) != std::string::npos;
}

std::string describeWindows(const std::vector<WindowBox>& windows) {
    std::string out;
    for (const auto& w : windows)
        out += w.id + " " + std::to_string(w.width) + "x" + std::to_string(w.height) + " \"" +
               toolOutput({"xdotool", "getwindowname", w.id}).value_or("?") + "\"; ";
    return out;
}

TEST_F(LiveProgram, DocksGreetsASecondLaunchRewritesInBothToolkitsAndQuitsOnSigterm) {
    ASSERT_NO_FATAL_FAILURE(launch());

    // A second copy ends at once and hands the greeting to the first.
    auto second = ProgramRun::start((dir / "second.log").string());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->waitForEnd(10), 0);
    EXPECT_NE(readWhole((dir / "second.log").string()).find("another instance is already running"), std::string::npos);
    EXPECT_TRUE(waitUntil([&] { return logged("greeting: Lumeno is running  ·  Double-tap Right Ctrl"); }, 10));
    // The greeting has no anchor: its panel stands centred, 28 px above the screen's bottom edge
    // and wholly on screen. Only its window's shadow margin reaches past the edge, and without a
    // compositor the window is shaped to the panel.
    const auto screen = screenBox();
    ASSERT_TRUE(screen);
    std::optional<WindowBox> greeting;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& w : visibleWindows(program->pid()))
                if (auto part = drawnPart(w); part && part->height < w.height) greeting = part;
            return greeting.has_value();
        },
        5))
        << "no shaped panel shows the greeting";
    if (greeting) {
        EXPECT_GE(greeting->x, 0);
        EXPECT_LE(greeting->x + greeting->width, screen->width);
        EXPECT_EQ(screen->height - (greeting->y + greeting->height), 28);
        EXPECT_NEAR(greeting->x + greeting->width / 2.0, screen->width / 2.0, 1);
    }
    for (const auto& d : tray->docks()) EXPECT_NE(d.pid, 0) << "an icon docked without its process";
    // The second launch also opens the first copy's window. A loaded desktop shows it seconds
    // later, and then it would take the keyboard from the applications below: it is closed first.
    const auto opened = [&] {
        std::vector<WindowBox> out;
        for (const auto& w : visibleWindows(program->pid()))
            if (w.width >= 300 && w.height >= 300) out.push_back(w);
        return out;
    };
    EXPECT_TRUE(waitUntil([&] { return !opened().empty(); }, 20)) << "the second launch opened no window";
    // Asked again while it stays: a close that reaches the window before it is ready is lost.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& w : opened()) closeWindow(w.id);
            return waitUntil([&] { return opened().empty(); }, 2);
        },
        30))
        << "the reopened window did not close: " << describeWindows(visibleWindows(program->pid()));
    // The panel's notice goes before the rewrites start.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    for (AppKind kind : {AppKind::gtk, AppKind::qt}) {
        auto& app = apps.emplace_back(LiveApp::start(kind));
        SCOPED_TRACE(app ? app->name() : "?");
        ASSERT_TRUE(app);
        std::optional<platform::AXElement> focused;
        ASSERT_NO_FATAL_FAILURE(putDraftIn(*app, focused));
        const platform::AXElement entry = *focused;
        const auto value = [&] { return accessibility()->string(entry, platform::AXAttribute::value); };

        const std::size_t before = standIn->countRequests("v1/rewrite");
        const std::size_t done = occurrences(log(), kDoneLine);
        standIn->scriptRewrite(Reply::answer({"Can we move ", "the weekly sync to Thursday ", "afternoon instead?"}));
        ASSERT_TRUE(doubleTapRightControl());
        ASSERT_TRUE(waitUntil([&] { return value() == kRewrite; }, 30)) << value().value_or("?");
        ASSERT_EQ(standIn->countRequests("v1/rewrite"), before + 1);
        EXPECT_EQ(standIn->requests("v1/rewrite").back().header("authorization"), "Bearer " + token);
        // The program took the stand-in's secret from its environment, as scripts/run hands it over,
        // and sent it with its calls (the stand-in serves none without it).
        EXPECT_EQ(standIn->requests("v1/rewrite").back().header("x-scrivlet-proxy-secret"), standIn->secret());

        // The panel shows done beside the caret: one of the program's visible windows lies within
        // reach of the entry's end.
        ASSERT_TRUE(waitForDone(done)) << "the panel did not show done";
        const auto caret = accessibility()->boundsForRange(entry, {kRewrite.size(), 0});
        ASSERT_TRUE(caret);
        EXPECT_TRUE(waitUntil(
            [&] {
                for (const auto& w : visibleWindows(program->pid()))
                    if (std::abs(w.y - caret->y) < 200 && std::abs(w.x - caret->x) < 600) return true;
                return false;
            },
            5))
            << "no panel near the caret at " << caret->x << "," << caret->y;

        // 1, 2 and 3 rerun at each register; the entry holds each answer.
        if (kind == AppKind::gtk) {
            const struct {
                const char* key;
                const char* level;
                const char* answer;
            } rerolls[] = {{"1", "casual", "can we move the weekly sync to thursday afternoon?"},
                           {"2", "neutral", "Could we move the weekly sync to Thursday afternoon?"},
                           {"3", "formal", "Would it be possible to move the weekly meeting to Thursday afternoon?"}};
            for (const auto& r : rerolls) {
                SCOPED_TRACE(r.level);
                const std::size_t sent = standIn->countRequests("v1/rewrite");
                const std::size_t shown = occurrences(log(), kDoneLine);
                standIn->scriptRewrite(Reply::answer({r.answer}));
                ASSERT_EQ(runTool({"xdotool", "key", r.key}), 0);
                ASSERT_TRUE(waitUntil([&] { return value() == r.answer; }, 30)) << value().value_or("?");
                ASSERT_EQ(standIn->countRequests("v1/rewrite"), sent + 1);
                EXPECT_TRUE(asksFor(standIn->requests("v1/rewrite").back(), r.level));
                ASSERT_TRUE(waitForDone(shown)) << "the panel did not show done";
            }
        }

        // Ctrl+Z, on a keyboard of the user's own, puts the draft back.
        UserKeyboard keyboard;
        ASSERT_TRUE(keyboard.usable());
        const unsigned control = keyboard.keycode(XK_Control_L);
        keyboard.press(control);
        keyboard.tap(keyboard.keycode(XK_z));
        keyboard.release(control);
        EXPECT_TRUE(waitUntil([&] { return value() == kDraft; }, 10)) << value().value_or("?");
        app->stop();
    }

    ASSERT_NO_FATAL_FAILURE(quitWithSigterm());
}

// A refusal names the page field the caret is in: its panel stands by that field, within reach
// of its top and clear of it, not low in the window. (Found as a user before: the panel of a code
// field's refusal stood 400 pixels below the field.) With LIVE_SHOTS set, the screen is saved
// there as refusal-panel.png.
TEST_F(LiveProgram, ARefusalInAPageFieldStandsByThatField) {
    if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is not installed";
    ASSERT_NO_FATAL_FAILURE(launch());
    std::ofstream(dir / "page.html") << "<!doctype html><html><head><meta charset=\"utf-8\"><title>notes</title></head>"
                                        "<body style=\"margin:0\"><div style=\"height:120px\"></div>"
                                        "<div contenteditable=\"true\" aria-label=\"notes code\" style=\"margin-left:40px;width:520px\">"
                                        "<p>please run <code>make deploy</code> on friday</p></div>"
                                        "<div style=\"height:1400px\"></div></body></html>";
    char shortDir[] = "/tmp/refusal-web.XXXXXX";
    ASSERT_TRUE(::mkdtemp(shortDir));
    const std::string socketDir = shortDir;
    auto browser = BackgroundTool::start({"env", "TMPDIR=" + socketDir, "/usr/bin/chromium", "--no-sandbox",
                                          "--user-data-dir=" + (dir / "profile").string(), "--force-renderer-accessibility",
                                          "--no-first-run", "--no-default-browser-check", "--disable-gpu",
                                          "--password-store=basic", "file://" + (dir / "page.html").string()});
    ASSERT_TRUE(browser);
    std::optional<platform::AXElement> field;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto app = accessibility()->application(browser->pid());
            if (app) field = findElement(app, [](const platform::AXElement& e) { return AX::string(e, platform::AXAttribute::title) == "notes code"; });
            return field && clickCentre(*field);
        },
        60));
    const auto frame = AX::frame(*field);
    ASSERT_TRUE(frame);
    // The start's greeting may still show: the panel looked for is one drawn elsewhere.
    std::vector<WindowBox> earlier;
    for (const auto& w : visibleWindows(program->pid()))
        if (auto part = drawnPart(w)) earlier.push_back(*part);
    const auto isEarlier = [&](const WindowBox& b) {
        return std::ranges::any_of(earlier, [&](const WindowBox& e) { return e.x == b.x && e.y == b.y; });
    };
    // The window left active by what ran before may still count as the front when the tap comes:
    // the browser's window is made active, and the tap repeated after a click, at most three times.
    bool refused = false;
    for (int attempt = 0; attempt < 3 && !refused; ++attempt) {
        // The browser's window by its page's title, made the active one as a click on it does.
        runTool({"xdotool", "search", "--sync", "--limit", "1", "--name", "^notes", "windowactivate", "--sync"});
        if (attempt > 0) {
            ASSERT_TRUE(clickCentre(*field));
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        const std::size_t fired = occurrences(log(), "trigger fired");
        ASSERT_TRUE(doubleTapRightControl());
        ASSERT_TRUE(waitUntil([&] { return occurrences(log(), "  popover shown at") > 0 && occurrences(log(), "trigger fired") > fired; }, 30));
        refused = waitUntil([&] { return logged("This field holds inline code"); }, 5);
    }
    ASSERT_TRUE(refused);
    std::optional<WindowBox> panel;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& w : visibleWindows(program->pid()))
                if (auto part = drawnPart(w); part && !isEarlier(*part)) panel = part;
            return panel.has_value();
        },
        10))
        << "no panel shows the refusal";
    if (panel) {
        const double fieldTop = frame->y;
        const double fieldBottom = frame->y + frame->height;
        const double gap = panel->y >= fieldBottom ? panel->y - fieldBottom : fieldTop - (panel->y + panel->height);
        std::cout << "field at y " << fieldTop << ".." << fieldBottom << ", refusal panel at y " << panel->y << ".."
                  << panel->y + panel->height << ", gap " << gap << "\n";
        EXPECT_GE(gap, 0) << "the panel covers the field it names";
        EXPECT_LT(gap, 60) << "the panel stands away from the field it names";
    }
    if (const char* shots = std::getenv("LIVE_SHOTS"))
        runTool({"import", "-window", "root", (std::filesystem::path(shots) / "refusal-panel.png").string()});
    browser.reset();
    std::filesystem::remove_all(socketDir);
}

// A copy started without a runtime folder (a login through su, a service manager's unit) keeps
// its lock in the config folder beside the settings, whose writes lock files there too: it arms,
// rewrites and quits, and copies started with and without a runtime folder still find each other
// whichever comes first, the running one rewriting on after the second has gone.
TEST_F(LiveProgram, CopiesWithAndWithoutARuntimeFolderFindEachOtherAndQuitOnSigterm) {
    const struct {
        const char* name;
        std::string first, second;  // the environments' difference
    } orders[] = {{"without, then with", "XDG_RUNTIME_DIR", ""}, {"with, then without", "", "XDG_RUNTIME_DIR"}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        std::filesystem::remove(dir / "scrivlet.log");
        ASSERT_NO_FATAL_FAILURE(launch(order.first));
        auto second = ProgramRun::start((dir / "second.log").string(), order.second);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->waitForEnd(20), 0);
        EXPECT_NE(readWhole((dir / "second.log").string()).find("another instance is already running"),
                  std::string::npos);
        // The running copy greets once it has the hand-over; the person goes on in an application
        // after that, not while the greeting is still on its way.
        EXPECT_TRUE(waitUntil([&] { return log().find("greeting: ") != std::string::npos; }, 20))
            << "the running copy did not greet";
        // and once the greeting has left the screen (or half a minute on): what this test is about
        // is the lock, and a double tap while the greeting was being mapped was read as one in the
        // program's own window. (The tray's docked icon is the one small window of the program.)
        waitUntil(
            [&] {
                const auto shown = visibleWindows(program->pid());
                return std::none_of(shown.begin(), shown.end(), [](const WindowBox& w) { return w.height > 30; });
            },
            30);

        auto& app = apps.emplace_back(LiveApp::start(AppKind::gtk));
        ASSERT_TRUE(app);
        std::optional<platform::AXElement> focused;
        ASSERT_NO_FATAL_FAILURE(putDraftIn(*app, focused));
        const platform::AXElement entry = *focused;
        const auto value = [&] { return accessibility()->string(entry, platform::AXAttribute::value); };
        const std::size_t done = occurrences(log(), kDoneLine);
        standIn->scriptRewrite(Reply::answer({kRewrite}));
        ASSERT_TRUE(doubleTapRightControl());
        ASSERT_TRUE(waitUntil([&] { return value() == kRewrite; }, 30)) << value().value_or("?");
        ASSERT_TRUE(waitForDone(done)) << "the panel did not show done";
        app->stop();
        apps.clear();
        ASSERT_NO_FATAL_FAILURE(quitWithSigterm());
    }
}

TEST_F(LiveProgram, QuitsOnSigtermWithinTheBoundedWaitsWithTheServiceGone) {
    ASSERT_NO_FATAL_FAILURE(launch());
    standIn->stop();
    ASSERT_NO_FATAL_FAILURE(quitWithSigterm());
}

}  // namespace
}  // namespace scrivlet::live
