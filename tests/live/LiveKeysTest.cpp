// Keys on a private desktop: the keyboard layout follows the server's keymap as setxkbmap changes
// it; the trigger's double tap and the panel keys through the key source; the program's own keys
// through the poster, clear of the modifiers the user holds.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None as a macro.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "LiveApps.h"
#include "apps/TestAppTexts.h"
#include "desktop/shell/HotkeyMonitor.h"
#include "platform/KeyboardLayout.h"
#include "platform/Keys.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "backends/x11/X11Keys.h"

namespace scrivlet::live {
namespace {

namespace KeyFlag = platform::KeyFlag;
namespace KeyCode = platform::KeyCode;

struct Expected {
    const char* model;
    const char* layout;
    std::map<std::uint16_t, std::string> printed;
    bool iso;
};

TEST(LiveKeyboardLayout, FollowsTheServersKeymap) {
    accessibility();  // installs the desktop's backends
    auto layout = platform::KeyboardLayout::current();
    ASSERT_TRUE(layout);
    // Each step changes something the one before answered, so waiting for it shows the change.
    const Expected steps[] = {
        {"pc105", "de", {{6, "y"}, {27, "\xC3\x9F"}, {10, "^"}, {50, "<"}}, true},
        {"pc104", "us", {{6, "z"}, {27, "-"}, {50, "`"}}, false},
        {"pc105", "de", {{6, "y"}}, true},
        {"pc105", "us", {{6, "z"}, {50, "`"}}, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.model) + " " + step.layout);
        ASSERT_EQ(runTool({"setxkbmap", "-model", step.model, "-layout", step.layout}), 0);
        EXPECT_TRUE(waitUntil([&] { return layout->printedText(6) == step.printed.at(6) && layout->isISO() == step.iso; },
                              5));
        for (const auto& [code, text] : step.printed) EXPECT_EQ(layout->printedText(code), text) << code;
        EXPECT_EQ(layout->isISO(), step.iso);
    }
}

}  // namespace
}  // namespace scrivlet::live

namespace scrivlet::live {
namespace {

// Whether the key that types `sym` is down now, on a connection of the test's own.
bool isDown(KeySym sym) {
    Display* d = XOpenDisplay(nullptr);
    char keys[32] = {};
    XQueryKeymap(d, keys);
    unsigned kc = XKeysymToKeycode(d, sym);
    XCloseDisplay(d);
    return (keys[kc / 8] >> (kc % 8)) & 1;
}

std::optional<std::string> valueOf(const platform::AXElement& element) {
    return accessibility()->string(element, platform::AXAttribute::value);
}

struct Entry {
    std::unique_ptr<LiveApp> app;
    platform::AXElement field;
};

Entry frontEntry(AppKind kind) {
    accessibility();  // installs the desktop's backends
    Entry e{LiveApp::start(kind), {}};
    EXPECT_TRUE(e.app && e.app->activate(30));
    auto focused = e.app ? e.app->focused() : std::nullopt;
    EXPECT_TRUE(focused);
    if (focused) e.field = *focused;
    return e;
}

// The trigger monitor over the installed key source, its fires counted on the main queue.
struct Monitor {
    std::atomic<int> fires{0};
    std::shared_ptr<HotkeyMonitor> monitor;
    Monitor() {
        accessibility();
        // The queue's main thread is this one, whichever thread posts to it first.
        platform::MainQueue::install(std::make_shared<platform::RunLoopQueue>());
        monitor = HotkeyMonitor::create(HotkeyMonitor::Trigger::doubleRightCommand, [this] { ++fires; });
        EXPECT_TRUE(monitor->start());
    }
    ~Monitor() {
        monitor->stop();
        platform::MainQueue::install(nullptr);
    }
    int firesAfter(std::vector<std::string> xdotool) {
        fires = 0;
        xdotool.insert(xdotool.begin(), "xdotool");
        EXPECT_EQ(runTool(xdotool), 0);
        platform::MainQueue::current().runFor(platform::Seconds(0.6));
        return fires;
    }
};

TEST(LiveKeySource, DoubleTapOfTheRightControlKeyFiresOnce) {
    auto entry = frontEntry(AppKind::gtk);
    Monitor m;
    // Control_R by its key code: by name xdotool also presses Control_L.
    EXPECT_EQ(m.firesAfter({"key", "--delay", "100", "105", "105"}), 1);
    EXPECT_EQ(m.firesAfter({"key", "105", "sleep", "0.5", "key", "105"}), 0);
    EXPECT_EQ(m.firesAfter({"key", "--delay", "100", "105", "x", "105"}), 0);
}

TEST(LiveKeySource, PanelKeysAreSwallowedOffTheMainThreadAndLettersPass) {
    auto entry = frontEntry(AppKind::gtk);
    Monitor m;
    std::atomic<int> digits{0};
    m.monitor->setCaptureHandler([&](const TriggerKey& key) {
        if (key.kind != TriggerKey::Kind::formality) return false;
        ++digits;
        return true;
    });
    accessibility()->setValue(entry.field, "");
    // No panel: the desktop withholds nothing, so the digit reaches the entry whatever the
    // handler answers.
    ASSERT_EQ(runTool({"xdotool", "key", "2"}), 0);
    EXPECT_TRUE(waitUntil([&] { return valueOf(entry.field) == "2"; }, 5)) << valueOf(entry.field).value_or("?");
    EXPECT_EQ(digits, 1);
    // The panel up. The main thread stays in the tool's run and never pumps its queue: the key
    // source answers the grab on its own thread, so the letter after the swallowed digit is not
    // held up.
    m.monitor->setListening({.escape = true, .tab = true, .digits = true, .enter = true, .plus = true});
    accessibility()->setValue(entry.field, "");
    ASSERT_EQ(runTool({"xdotool", "key", "--delay", "50", "2", "b"}), 0);
    EXPECT_TRUE(waitUntil([&] { return valueOf(entry.field) == "b"; }, 5)) << valueOf(entry.field).value_or("?");
    EXPECT_EQ(digits, 2);
}

// ⌘Z is the key that types z in the layout in use, and follows a change of layout: on a French
// keyboard the user's Ctrl+Z is taken while a rewrite is held, and Ctrl+W (the key at Z's place,
// which closes a tab) goes on to the application.
TEST(LiveKeySource, TheUndoKeyIsTheKeyThatTypesZInTheLayoutInUse) {
    ASSERT_EQ(runTool({"setxkbmap", "us"}), 0);
    auto entry = frontEntry(AppKind::qt);
    Monitor m;
    std::mutex mutex;
    std::vector<TriggerKey> handed;
    m.monitor->setCaptureHandler([&](const TriggerKey& key) {
        std::lock_guard lock(mutex);
        handed.push_back(key);
        return key.kind == TriggerKey::Kind::undo;
    });
    m.monitor->setListening({.undo = true});
    ASSERT_EQ(runTool({"setxkbmap", "fr"}), 0);
    auto layout = platform::KeyboardLayout::current();
    ASSERT_TRUE(waitUntil([&] { return layout->printedText(KeyCode::z) == "w"; }, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the source's grabs follow the keymap
    accessibility()->setValue(entry.field, "");
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", "hello"}), 0);
    ASSERT_TRUE(waitUntil([&] { return valueOf(entry.field) == "hello"; }, 5)) << valueOf(entry.field).value_or("?");
    {
        std::lock_guard lock(mutex);
        handed.clear();
    }
    ASSERT_EQ(runTool({"xdotool", "key", "--delay", "100", "ctrl+w", "ctrl+z"}), 0);
    ASSERT_TRUE(waitUntil([&] { std::lock_guard lock(mutex); return handed.size() >= 2; }, 5));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(handed, (std::vector<TriggerKey>{TriggerKey::other(), TriggerKey::undo()}));
    }
    // The swallowed Ctrl+Z never reached the entry, whose own undo would have emptied it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(valueOf(entry.field), "hello");
    ASSERT_EQ(runTool({"setxkbmap", "us"}), 0);
}

// The user's Ctrl+Z a moment after a key of the program's own (XTEST), as after a rewrite: the
// server tells of a new keyboard as the user's Control goes down, and the withheld key is still
// handed over, once, however soon after it comes. The undo key is declared last, behind the
// panel's keys, so a source that let go of its grabs and took them again there would leave it
// without one for a while.
TEST(LiveKeySource, AWithheldKeyIsHandedOverJustAfterTheProgramsOwnKey) {
    accessibility();  // installs the desktop's backends
    auto source = platform::KeySource::current();
    std::atomic<int> undos{0};
    ASSERT_TRUE(source->start([&](const platform::KeyEvent& e) {
        if (e.kind != platform::KeyEvent::Kind::keyDown || e.keyCode != KeyCode::z) return false;
        if (e.flags & KeyFlag::command) ++undos;
        return true;
    }));
    auto keys = HotkeyMonitor::swallowableKeys({.keys = {.escape = true, .tab = true, .digits = true, .enter = true, .plus = true}});
    keys.push_back({KeyCode::z, KeyFlag::command, "z"});
    source->setSwallowable(keys);

    Display* program = XOpenDisplay(nullptr);
    const unsigned f12 = XKeysymToKeycode(program, XK_F12);
    UserKeyboard keyboard;
    ASSERT_TRUE(keyboard.usable());
    const unsigned control = keyboard.keycode(XK_Control_L);
    const unsigned z = keyboard.keycode(XK_z);
    constexpr int kPresses = 40;
    int lost = 0;
    std::string missed;
    for (int i = 0; i < kPresses; ++i) {
        XTestFakeKeyEvent(program, f12, True, CurrentTime);
        XTestFakeKeyEvent(program, f12, False, CurrentTime);
        XSync(program, False);
        keyboard.press(control);
        std::this_thread::sleep_for(std::chrono::microseconds(100 * i));  // up to 4 ms later
        keyboard.tap(z);
        keyboard.release(control);
        // One at a time: a press held back by the grab before it would wait for that one's answer.
        if (!waitUntil([&] { return undos >= i + 1 - lost; }, 0.5)) {
            ++lost;
            missed += " " + std::to_string(i);
        }
    }
    XCloseDisplay(program);
    source->stop();
    EXPECT_EQ(undos, kPresses) << "not handed over, by the press's delay after the program's key (0.1 ms):" << missed;
}

// Tab opens the follow-up field: its handler takes the letters while the keyboard waits for the
// answer about Tab. A letter typed at once, while that handler still runs, waits in the server and
// must meet the new grab when the keyboard goes on, not reach the application.
TEST(LiveKeySource, ALetterTypedWhileTheHandlerTakesTheLettersIsWithheld) {
    auto entry = frontEntry(AppKind::gtk);
    auto source = platform::KeySource::current();
    std::atomic<int> letters{0};
    ASSERT_TRUE(source->start([&](const platform::KeyEvent& e) {
        if (e.kind != platform::KeyEvent::Kind::keyDown) return false;
        if (e.keyCode == KeyCode::tab) {
            source->setSwallowable(HotkeyMonitor::swallowableKeys({.keys = {.escape = true, .tab = true, .digits = true, .enter = true, .plus = true}, .typedText = true}));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a busy handler
            return true;
        }
        if (e.text == "s") {
            ++letters;
            return true;
        }
        return false;
    }));
    source->setSwallowable(HotkeyMonitor::swallowableKeys({.keys = {.escape = true, .tab = true, .digits = true, .enter = true, .plus = true}}));
    accessibility()->setValue(entry.field, "");
    ASSERT_EQ(runTool({"xdotool", "key", "--delay", "20", "Tab", "s"}), 0);
    EXPECT_TRUE(waitUntil([&] { return letters == 1; }, 5)) << "the letter was not handed over";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(valueOf(entry.field).value_or("?"), "") << "the letter reached the application";
    source->setSwallowable({});
    source->stop();
}

TEST(LiveKeySource, TheProgramsOwnKeysAreMarkedAndXdotoolsAreNot) {
    auto entry = frontEntry(AppKind::gtk);
    auto source = platform::KeySource::current();
    struct Seen {
        std::uint16_t code;
        bool own;
        std::uint64_t flags;
        bool operator==(const Seen&) const = default;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    ASSERT_TRUE(source->start([&](const platform::KeyEvent& e) {
        if (e.kind != platform::KeyEvent::Kind::keyDown) return false;
        std::lock_guard lock(mutex);
        seen.push_back({e.keyCode, e.isOwn, e.flags});
        return false;
    }));
    platform::KeyPoster::current()->press(KeyCode::right, 0);
    ASSERT_EQ(runTool({"xdotool", "key", "Left"}), 0);
    // A key posted while the user holds Control_R on a keyboard of their own, which the poster
    // lets go and presses again: once the user lets go, the next key carries no Command.
    UserKeyboard keyboard;
    ASSERT_TRUE(keyboard.usable());
    keyboard.press(105);
    platform::KeyPoster::current()->press(KeyCode::right, 0);
    keyboard.release(105);
    ASSERT_EQ(runTool({"xdotool", "key", "Left"}), 0);
    EXPECT_TRUE(waitUntil([&] { std::lock_guard lock(mutex); return seen.size() >= 4; }, 5));
    source->stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (std::vector<Seen>{{KeyCode::right, true, 0},
                                       {KeyCode::left, false, 0},
                                       {KeyCode::right, true, 0},
                                       {KeyCode::left, false, 0}}));
}

struct Posting {
    AppKind kind;
    const char* layout;
};

class LivePosting : public ::testing::TestWithParam<Posting> {};

// Select all and paste, as a rewrite lands: also on a French keyboard (where the letters are
// elsewhere) and with Shift held by the user.
TEST_P(LivePosting, SelectAllAndPasteReplaceTheEntry) {
    ASSERT_EQ(runTool({"setxkbmap", GetParam().layout}), 0);
    auto entry = frontEntry(GetParam().kind);
    auto poster = platform::KeyPoster::current();
    auto pasteboard = platform::Pasteboard::current();
    auto paste = [&](const std::string& text) {
        pasteboard->clear();
        pasteboard->setString(platform::PasteboardType::plainText, text);
        poster->press(KeyCode::a, KeyFlag::command);
        poster->press(KeyCode::v, KeyFlag::command);
        return waitUntil([&] { return valueOf(entry.field) == text; }, 5);
    };
    EXPECT_TRUE(paste("posted rewrite")) << valueOf(entry.field).value_or("?");
    // Held on a keyboard of the user's own: the keys go without them, and they are down again
    // afterwards.
    UserKeyboard keyboard;
    ASSERT_TRUE(keyboard.usable());
    const unsigned shift = keyboard.keycode(XK_Shift_L);
    keyboard.press(shift);
    EXPECT_TRUE(paste("with shift held")) << valueOf(entry.field).value_or("?");
    EXPECT_TRUE(isDown(XK_Shift_L));
    keyboard.release(shift);
    // Control_R held: Delete takes one character, not a word, and Control_R is down afterwards.
    keyboard.press(105);
    poster->press(KeyCode::deleteKey, 0);
    EXPECT_TRUE(waitUntil([&] { return valueOf(entry.field) == "with shift hel"; }, 5)) << valueOf(entry.field).value_or("?");
    EXPECT_TRUE(isDown(XK_Control_R));
    keyboard.release(105);
    EXPECT_FALSE(isDown(XK_Control_R));
    ASSERT_EQ(runTool({"setxkbmap", "us"}), 0);
}

// A modifier the user held on a keyboard of their own while the program posted a key, let go
// afterwards: the next chord of the program still carries it, and nothing stays down.
TEST(LivePoster, AModifierLetGoOfAfterAPostedKeyIsInTheNextChord) {
    auto entry = frontEntry(AppKind::gtk);
    auto poster = platform::KeyPoster::current();
    UserKeyboard keyboard;
    ASSERT_TRUE(keyboard.usable());
    const unsigned control = keyboard.keycode(XK_Control_L);
    ASSERT_TRUE(accessibility()->setValue(entry.field, "hello world"));
    ASSERT_TRUE(accessibility()->setSelectedRange(entry.field, {0, 0}));
    keyboard.press(control);
    poster->press(KeyCode::right, 0);
    EXPECT_TRUE(waitUntil([&] { return accessibility()->selectedRange(entry.field) == Range16{1, 0}; }, 5));
    keyboard.release(control);
    poster->press(KeyCode::a, KeyFlag::command);
    EXPECT_TRUE(waitUntil([&] { return accessibility()->selectedRange(entry.field) == Range16{0, 11}; }, 5));
    EXPECT_EQ(valueOf(entry.field), "hello world");
    EXPECT_FALSE(isDown(XK_Control_L));
    // And the same with Control held through a chord of its own, as the undo's chords go while
    // the user still holds the Control of Ctrl+Z.
    keyboard.press(control);
    poster->press(KeyCode::a, KeyFlag::command);
    EXPECT_TRUE(isDown(XK_Control_L));
    keyboard.release(control);
    EXPECT_FALSE(isDown(XK_Control_L));
    ASSERT_TRUE(accessibility()->setSelectedRange(entry.field, {0, 0}));
    poster->press(KeyCode::a, KeyFlag::command);
    EXPECT_TRUE(waitUntil([&] { return accessibility()->selectedRange(entry.field) == Range16{0, 11}; }, 5));
    EXPECT_EQ(valueOf(entry.field), "hello world");
}

// The paragraph key of each toolkit, from the top of the mail view: to the end of its first
// paragraph (with its line break).
TEST(LiveParagraphKey, ExtendsTheSelectionByOneParagraphInEachToolkit) {
    for (AppKind kind : {AppKind::gtk, AppKind::qt}) {
        SCOPED_TRACE(kind == AppKind::gtk ? "gtk" : "qt");
        auto entry = frontEntry(kind);
        ASSERT_EQ(runTool({"xdotool", "key", "--delay", "50", "shift+Tab", "shift+Tab"}), 0);  // to the mail view
        std::optional<platform::AXElement> view;
        ASSERT_TRUE(waitUntil([&] { return (view = entry.app->focused()) && valueOf(*view) == kMailText; }, 5));
        ASSERT_TRUE(accessibility()->setSelectedRange(*view, {0, 0}));
        platform::KeyPoster::current()->press(KeyCode::down, KeyFlag::shift | KeyFlag::option);
        const Range16 firstParagraph{0, std::string_view(kMailText).find('\n') + 1};
        EXPECT_TRUE(waitUntil([&] { return accessibility()->selectedRange(*view) == firstParagraph; }, 5));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LivePosting,
                         ::testing::Values(Posting{AppKind::gtk, "us"}, Posting{AppKind::qt, "us"},
                                           Posting{AppKind::gtk, "fr"}, Posting{AppKind::qt, "fr"}),
                         [](const auto& info) {
                             return std::string(info.param.kind == AppKind::gtk ? "gtk_" : "qt_") + info.param.layout;
                         });

}  // namespace
}  // namespace scrivlet::live
