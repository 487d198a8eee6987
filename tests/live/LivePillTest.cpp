// The typing pill in the running program on a private desktop, started as a user starts it against
// the service stand-in, signed in: a double click on a word in the GTK 3 entry shows the pill beside
// the selection in its word look; a click on it leaves the keyboard with the entry, the caret panel
// takes over and the entry ends with the rewrite; a tap of the right Control with the pill hidden
// shows it at the caret, and a double tap then starts the rewrite with the pill out of the way; an
// application raised over the pill is covered again, and minimising it hides the pill; "Hide in …"
// on its card keeps it away in that application and not in another.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "LiveApps.h"
#include "ProgramFixture.h"
#include "core/account/DeviceID.h"
#include "platform/Screens.h"
#include "backends/x11/Install.h"
#include "backends/x11/SecretServiceStore.h"

// Last: its macros (Status, Bool, None) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace scrivlet::live {
namespace {

using proxy::Reply;

const std::string kDraft = "can we move the weekly sync to thursday afternoon instead";
// A click on the pill by a selection rewrites the selected word.
const std::string kWordRewrite = "regular";
const std::string kRewrite = "can we move the regular sync to thursday afternoon instead";
// A trigger at the caret rewrites the whole entry.
const std::string kSentence = "Can we move the weekly sync to Thursday afternoon instead?";
// Whether one key cap of the pill shows lit (its deep ember fill), and it is the first: the lit
// pixels span one cap and lie in the left part of the pill's body.
bool firstCapLit(const WindowBox& pill) {
    Display* d = XOpenDisplay(std::getenv("DISPLAY"));
    if (!d) return false;
    XImage* image = XGetImage(d, static_cast<Window>(std::stoul(pill.id)), 0, 0, unsigned(pill.width),
                              unsigned(pill.height), AllPlanes, ZPixmap);
    int left = pill.width, right = -1;
    if (image) {
        for (int y = 0; y < pill.height; ++y)
            for (int x = 0; x < pill.width; ++x) {
                const unsigned long px = XGetPixel(image, x, y);
                const int r = int((px >> 16) & 0xff), g = int((px >> 8) & 0xff), b = int(px & 0xff);
                if (std::abs(r - 0xB0) < 20 && std::abs(g - 0x4A) < 20 && std::abs(b - 0x06) < 20) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return right >= 0 && right - left < 40 && left < pill.width / 2;
}

std::optional<std::string> activeWindow() {
    auto out = toolOutput({"xdotool", "getactivewindow"});
    if (out)
        while (!out->empty() && (out->back() == '\n' || out->back() == ' ')) out->pop_back();
    return out;
}

// The top-level window (a child of the root) holding the window, and its place in the root's
// stacking order (higher is further up); none when it is not found.
std::optional<int> stackingIndex(unsigned long window) {
    Display* d = XOpenDisplay(std::getenv("DISPLAY"));
    if (!d) return std::nullopt;
    const Window root = DefaultRootWindow(d);
    Window top = window;
    for (int depth = 0; depth < 8; ++depth) {
        Window r = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, top, &r, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root || parent == None) break;
        top = parent;
    }
    std::optional<int> index;
    Window r = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, root, &r, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            if (children[i] == top) index = int(i);  // bottom to top
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return index;
}

class LivePill : public ProgramFixture {
protected:
    void SetUp() override {
        startFixture("live_pill");
        Account::installStore(x11::makeSecretStore());
        token = Account::ensureRegistered();
        ASSERT_FALSE(token.empty());
        ASSERT_TRUE(signInWithEmailCode(standIn->port(), token, "noor@example.org"));
        markOnboardingSeen();
        ASSERT_TRUE(installDesktopEntries()) << "not on the live desktop";
        startTray();
        program = ProgramRun::start(logPath(), {}, kAtLogin);
        ASSERT_TRUE(program);
        ASSERT_TRUE(waitUntil([&] { return logged("✓ event tap installed — app is armed"); }, 30)) << log();
        // A trigger right after arming is ignored while the listener settles.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }

    void TearDown() override {
        // The program ends before its test application does.
        program.reset();
        app.reset();
        ProgramFixture::TearDown();
    }

    // The test application (GTK 3 unless told) up with the draft in its focused entry.
    void startWithTheDraft(AppKind kind = AppKind::gtk) {
        app = LiveApp::start(kind);
        ASSERT_TRUE(app && app->activate(30));
        const auto focused = app->focused();
        ASSERT_TRUE(focused);
        entry = *focused;
        ASSERT_TRUE(accessibility()->setValue(entry, kDraft));
        ASSERT_TRUE(waitUntil([&] { return value() == kDraft; }, 5));
    }
    // A double click on "weekly" (the 4th word), which selects it; answers its middle.
    Point doubleClickTheWord() {
        // Away first, so the two clicks are a fresh double click wherever the pointer was.
        runTool({"xdotool", "mousemove", "5", "5"});
        const auto word = accessibility()->boundsForRange(entry, {16, 6});
        if (!word) return {};
        const int wx = int(word->x + word->width / 2), wy = int(word->y + word->height / 2);
        runTool({"xdotool", "mousemove", std::to_string(wx), std::to_string(wy), "click", "--repeat", "2", "--delay",
                 "80", "1"});
        return {double(wx), double(wy)};
    }
    // The pill's window once two looks 0.3 s apart find it in the same place.
    std::optional<WindowBox> settledPill() {
        std::optional<WindowBox> last, now;
        waitUntil(
            [&] {
                last = now;
                now = pillWindow(program->pid());
                if (now && last && now->x == last->x && now->y == last->y) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return false;
            },
            20);
        return now && last && now->x == last->x && now->y == last->y ? now : std::nullopt;
    }
    std::string logTail() const {
        const std::string text = log();
        return text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    }
    std::optional<std::string> value() const { return accessibility()->string(entry, platform::AXAttribute::value); }
    bool focusStaysInTheEntry() {
        auto focused = app->focused(2);
        return focused && accessibility()->isEqual(*focused, entry);
    }

    std::string token;
    std::unique_ptr<LiveApp> app;
    platform::AXElement entry;
};

TEST_F(LivePill, ADoubleClickedWordShowsThePillAndAClickOnItRewritesWithoutTakingTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(startWithTheDraft());
    const int wy = int(doubleClickTheWord().y);
    std::optional<WindowBox> pill;
    ASSERT_TRUE(waitUntil([&] { return (pill = pillWindow(program->pid())).has_value(); }, 20))
        << "no pill window came after the double click";
    // The focus may place it first; the selection moves it on.
    ASSERT_TRUE(waitUntil([&] { return logged(" selection "); }, 20)) << "not placed by the selection";
    ASSERT_TRUE(pill = settledPill()) << "the pill did not stand still";
    // Beside the selection: within reach of the word.
    EXPECT_LT(std::abs(pill->y + pill->height / 2 - wy), 120);

    const auto active = activeWindow();
    standIn->scriptRewrite(Reply::answer({kWordRewrite}));
    // The click lands on the body's left part, clear of the More button at its right end.
    ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(pill->x + 14 + 12), std::to_string(pill->y + 27),
                       "click", "1"}),
              0);
    ASSERT_TRUE(waitUntil([&] { return logged("trail: pill: clicked"); }, 20))
        << "the click at the pill's body was not the pill's; the log ends:\n" << logTail();
    ASSERT_TRUE(waitUntil([&] { return value() == kRewrite; }, 30)) << value().value_or("?");
    EXPECT_TRUE(focusStaysInTheEntry());
    EXPECT_EQ(activeWindow(), active);
    // While the caret panel is up the pill keeps away.
    EXPECT_TRUE(waitUntil([&] { return logged("badge done on"); }, 10));
    EXPECT_FALSE(pillWindow(program->pid()));
}

TEST_F(LivePill, ATapWithThePillHiddenShowsItAtTheCaretWithTheFirstCapLit) {
    ASSERT_NO_FATAL_FAILURE(startWithTheDraft());
    ASSERT_FALSE(pillWindow(program->pid()));
    // One tap of the right Control, by its key code.
    ASSERT_EQ(runTool({"xdotool", "key", "105"}), 0);
    // It comes with its first cap lit, which rests again 0.55 s later.
    std::optional<WindowBox> pill;
    EXPECT_TRUE(waitUntil([&] { return (pill = pillWindow(program->pid())).has_value(); }, 20))
        << "no pill window came after the tap";
    // The light lasts 0.55 s from the first frame that shows it, however late that comes; the
    // ceiling only ends the wait when it never comes.
    bool lit = false;
    if (pill) waitUntil([&] { return (lit = firstCapLit(*pill)); }, 10);
    EXPECT_TRUE(lit) << "the first cap is not lit";
    EXPECT_TRUE(waitUntil([&] { return logged(" tap "); }, 10)) << "not placed at the caret";

    // A double tap with the pill showing starts the rewrite; the pill keeps away while the caret
    // panel is up.
    standIn->scriptRewrite(Reply::answer({kSentence}));
    ASSERT_TRUE(doubleTapRightControl());
    ASSERT_TRUE(waitUntil([&] { return value() == kSentence; }, 30)) << value().value_or("?");
    EXPECT_TRUE(waitUntil([&] { return logged("badge done on"); }, 10));
    EXPECT_FALSE(pillWindow(program->pid()));
    EXPECT_TRUE(focusStaysInTheEntry());
}

TEST_F(LivePill, AnApplicationRaisedOverThePillIsCoveredAgainAndMinimisingItHidesThePill) {
    ASSERT_NO_FATAL_FAILURE(startWithTheDraft());
    doubleClickTheWord();
    std::optional<WindowBox> pill;
    ASSERT_TRUE(waitUntil([&] { return (pill = pillWindow(program->pid())).has_value(); }, 20)) << "no pill window came after the double click";
    const auto ids = toolOutput({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(app->pid())});
    ASSERT_TRUE(ids && !ids->empty());
    const unsigned long appWindow = std::stoul(ids->substr(0, ids->find('\n')));
    const unsigned long pillId = std::stoul(pill->id);

    ASSERT_EQ(runTool({"xdotool", "windowraise", std::to_string(appWindow)}), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto p = stackingIndex(pillId), a = stackingIndex(appWindow);
            return p && a && *p > *a;
        },
        10))
        << "the pill stayed under the application";

    ASSERT_EQ(runTool({"xdotool", "windowminimize", std::to_string(appWindow)}), 0);
    EXPECT_TRUE(waitUntil([&] { return !pillWindow(program->pid()); }, 10)) << "the pill outlived the window";
}

TEST_F(LivePill, HideInTheApplicationKeepsThePillAwayThereAndNotInAnother) {
    ASSERT_NO_FATAL_FAILURE(startWithTheDraft());
    doubleClickTheWord();
    std::optional<WindowBox> pill;
    ASSERT_TRUE(waitUntil([&] { return (pill = pillWindow(program->pid())).has_value(); }, 20)) << "no pill window came after the double click";

    // Over the More button at the body's right end the card opens.
    ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(pill->x + pill->width - 14 - 9), std::to_string(pill->y + 27)}),
              0);
    // The card: a window of the card's 264-point body and its margin. Its "Hide in …" button is the
    // first of the row above the last button ("Move …"): 14 points of margin and 11 of inset below,
    // one button row of about 21 points, and half of its own.
    std::optional<WindowBox> card;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (auto& w : visibleWindows(program->pid()))
                if (w.width == 264 + 28) card = w;
            return card.has_value();
        },
        3))
        << "no card over the pill";
    // The card has risen into place when it stands still.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (auto& w : visibleWindows(program->pid()))
        if (w.width == 264 + 28) card = w;
    ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(card->x + 14 + 7 + 20),
                       std::to_string(card->y + card->height - 14 - 11 - 21 - 10), "click", "1"}),
              0);
    EXPECT_TRUE(waitUntil([&] { return !pillWindow(program->pid()); }, 10)) << "the pill stayed";

    // In that application a selected word no longer brings it.
    doubleClickTheWord();
    EXPECT_FALSE(waitUntil([&] { return pillWindow(program->pid()).has_value(); }, 2.5))
        << "the pill came back in the application it was hidden in";

    // In the Qt 6 one it still comes.
    const std::unique_ptr<LiveApp> gtk = std::move(app);
    ASSERT_NO_FATAL_FAILURE(startWithTheDraft(AppKind::qt));
    doubleClickTheWord();
    EXPECT_TRUE(waitUntil([&] { return pillWindow(program->pid()).has_value(); }, 20))
        << "no pill in the other application";
}

}  // namespace
}  // namespace scrivlet::live
