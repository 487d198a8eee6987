// The fixture desktop behind the platform layer's interfaces, and the layer's answers when
// nothing is installed.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Keys.h"
#include "platform/Notifications.h"
#include "platform/Pasteboard.h"
#include "platform/PlatformLog.h"
#include "platform/Pointer.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::platform {
namespace {

using namespace std::chrono_literals;
using fixture::ElementId;
using fixture::FixtureDesktop;
using fixture::FixtureEnvironment;

// The tests lean on these numbers as well as on the names: the activation request is compared with
// the literal "activate 101", and the running list is expected in ascending order of pid with the
// test's own process last, so above both.
constexpr std::int32_t kMail = 101;
constexpr std::int32_t kSafari = 202;

// Built from the view's two ends, so a literal's closing null does not become part of the data.
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Mail in front with a focused message field; Safari running behind it.
class Desktop : public ::testing::Test {
protected:
    // The desktop runs on the environment's clock, which is what lets a test move time with
    // env.advance and see scripted events fall due.
    Desktop() : desktop(env.clockPtr()) {
        // The tests reach the desktop through each interface's current(), so it has to be
        // installed before any of them asks.
        desktop.install();
        mailApp = desktop.addApp({kMail, "com.apple.mail", "Mail"});
        // The name ends in a zero-width space, invisible on screen. A later test compares the
        // whole name, so the platform layer has to hand it on unaltered rather than tidied.
        desktop.addApp({kSafari, "com.apple.Safari", "Safari\u200B"});
        window = desktop.addWindow(kMail, {.title = "New Message"});
        field = desktop.addTextField(window, {.text = "hello world", .placeholder = "Message"});
        desktop.focus(field);
        desktop.setFrontmost(kMail);
    }

    std::shared_ptr<Accessibility> ax() { return Accessibility::current(); }
    // Goes the way a client would, from pid to application to focused element, so the result
    // follows the focus: after desktop.focus on another field it is no longer a handle to `field`.
    // With nothing focused it gives a null element instead of failing.
    AXElement fieldHandle() {
        auto app = ax()->application(kMail);
        auto focused = ax()->focusedElement(app);
        return focused ? *focused : AXElement();
    }

    // Must stay declared before the desktop. Members are constructed in declaration order and
    // destroyed in reverse, and the desktop's constructor takes this environment's clock.
    FixtureEnvironment env;
    FixtureDesktop desktop;
    ElementId mailApp = 0;
    ElementId window = 0;
    ElementId field = 0;
};

TEST_F(Desktop, AHungApplicationAnswersAbsentAfterItsTimeOutInVirtualTimeOnly) {
    desktop.setHung(kMail, true);
    auto app = ax()->application(kMail);
    // The read below is expected to use up exactly this time-out on the virtual clock. The second
    // check, on the real steady clock, shows that the wait is simulated and that no thread sleeps
    // for two seconds.
    ax()->setMessagingTimeout(app, Seconds(2.0));
    const auto virtualStart = env.clock().monotonic();
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_EQ(ax()->string(app, "AXRole"), std::nullopt);
    EXPECT_EQ(env.clock().monotonic() - virtualStart, 2s);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 1s);
}

TEST_F(Desktop, EveryCallPaysTheScriptedCost) {
    // Two calls follow but only one cost of 10 ms is expected: making the application handle is
    // free, and the focused element query is what gets charged.
    desktop.setCallCost(Seconds(0.01));
    const auto start = env.clock().monotonic();
    auto app = ax()->application(kMail);
    EXPECT_TRUE(ax()->focusedElement(app));
    EXPECT_EQ(env.clock().monotonic() - start, 10ms);
}

TEST_F(Desktop, RangesAreUtf16Units) {
    // The emoji lies outside the basic plane and takes two UTF-16 units, so the text is 4 units
    // long and {2, 2} covers "hi". Counting code points would give 3 and put the selection one
    // place off.
    desktop.setText(field, "👋hi", Range16{2, 2});
    auto f = fieldHandle();
    EXPECT_EQ(ax()->selectedRange(f), (Range16{2, 2}));
    EXPECT_EQ(ax()->string(f, "AXSelectedText"), "hi");
    EXPECT_EQ(ax()->numberOfCharacters(f), 4u);
    EXPECT_TRUE(ax()->setSelectedRange(f, {0, 2}));
    EXPECT_EQ(ax()->string(f, "AXSelectedText"), "👋");
}

TEST_F(Desktop, PostedKeysActOnTheFocusedField) {
    // Stands in for an application's own copy code: it is given the selected text and returns the
    // extra flavours. Plain text is left out here, yet expected on the pasteboard below, because
    // the desktop adds it itself.
    auto copyHtml = [](const std::string& selected) {
        return PasteboardItem{{std::string(PasteboardType::html), bytes("<b>" + selected + "</b>")},
                              {std::string(PasteboardType::webCustomData), bytes("custom")}};
    };
    // One key press with the field's state before and after it. Ranges are a start and a length,
    // so {3, 0} is a caret after the third unit.
    struct Case {
        const char* name;
        std::string text;
        Range16 selection;
        std::uint16_t key;
        std::uint64_t flags;
        std::string expectedText;
        Range16 expectedSelection;
        std::optional<std::string> expectedPlain;  // the pasteboard's plain text afterwards
    };
    const auto cmd = KeyFlag::command;
    // Some rows traced: pasting the 12 units of "on the board" over {0, 5} leaves the caret at 12.
    // Delete at 4 in "hi👋" takes both units of the emoji and lands on 2, not 3. With "one\ntwo",
    // extending from 0 to the paragraph's end selects {0, 3}, stopping short of the line break.
    const std::vector<Case> cases{
        {"⌘A selects all", "hello world", {3, 0}, KeyCode::a, cmd, "hello world", {0, 11}, "on the board"},
        {"⌘C copies the selection", "hello world", {0, 5}, KeyCode::c, cmd, "hello world", {0, 5}, "hello"},
        {"⌘V pastes over the selection", "hello world", {0, 5}, KeyCode::v, cmd, "on the board world", {12, 0}, "on the board"},
        {"Delete removes the selection", "hello world", {0, 6}, KeyCode::deleteKey, 0, "world", {0, 0}, "on the board"},
        {"Delete removes one character", "hello world", {5, 0}, KeyCode::deleteKey, 0, "hell world", {4, 0}, "on the board"},
        {"Delete removes a whole emoji", "hi👋", {4, 0}, KeyCode::deleteKey, 0, "hi", {2, 0}, "on the board"},
        {"← moves the caret", "hello", {3, 0}, KeyCode::left, 0, "hello", {2, 0}, "on the board"},
        {"→ moves the caret", "hello", {3, 0}, KeyCode::right, 0, "hello", {4, 0}, "on the board"},
        {"→ collapses a selection to its end", "hello", {1, 2}, KeyCode::right, 0, "hello", {3, 0}, "on the board"},
        {"⌘↑ goes to the start", "one\ntwo", {5, 0}, KeyCode::up, cmd, "one\ntwo", {0, 0}, "on the board"},
        {"⌘↓ goes to the end", "one\ntwo", {1, 0}, KeyCode::down, cmd, "one\ntwo", {7, 0}, "on the board"},
        {"⇧⌥↓ selects to the paragraph's end", "one\ntwo", {0, 0}, KeyCode::down, KeyFlag::shift | KeyFlag::option,
         "one\ntwo", {0, 3}, "on the board"},
    };
    for (const auto& c : cases) {
        // Text, selection and pasteboard are all reset for each row, so no row depends on the one
        // before. The known pasteboard text also shows that keys other than copy leave it
        // untouched.
        desktop.setText(field, c.text, c.selection);
        Pasteboard::current()->clear();
        Pasteboard::current()->setString(PasteboardType::plainText, "on the board");
        KeyPoster::current()->press(c.key, c.flags);
        EXPECT_EQ(desktop.text(field), c.expectedText) << c.name;
        EXPECT_EQ(desktop.selection(field), c.expectedSelection) << c.name;
        EXPECT_EQ(Pasteboard::current()->string(PasteboardType::plainText), c.expectedPlain) << c.name;
    }

    // A field with a copy generator adds its HTML and custom data to the plain text.
    auto rich = desktop.addTextField(window, {.text = "bold words", .selection = Range16{0, 4}, .copyFlavours = copyHtml});
    // Posted keys go to whichever field has the focus, so without this the copy would be taken
    // from the fixture's first field.
    desktop.focus(rich);
    KeyPoster::current()->press(KeyCode::c, cmd);
    EXPECT_EQ(Pasteboard::current()->string(PasteboardType::plainText), "bold");
    EXPECT_EQ(Pasteboard::current()->string(PasteboardType::html), "<b>bold</b>");
    EXPECT_EQ(Pasteboard::current()->string(PasteboardType::webCustomData), "custom");

    // An application that does not copy leaves the pasteboard alone.
    desktop.setCopies(kMail, false);
    // The change count is compared rather than the text, because "bold" is already on the board
    // and copying it again would look the same.
    const auto count = Pasteboard::current()->changeCount();
    KeyPoster::current()->press(KeyCode::c, cmd);
    EXPECT_EQ(Pasteboard::current()->changeCount(), count);

    auto log = desktop.keyLog();
    // One entry for each row plus the two extra copies. The press that Mail ignored is counted
    // too: the log records keys sent, not their effect.
    ASSERT_EQ(log.size(), cases.size() + 2);
    for (const auto& entry : log) {
        // Keys sent through KeyPoster are marked as the program's own. Those scripted as the
        // user's are not, as the key source test checks.
        EXPECT_TRUE(entry.isOwn);
        EXPECT_EQ(entry.pid, kMail);
    }
}

TEST_F(Desktop, AScriptedFrontmostChangeIsSeenAfterItsTime) {
    // The two steps of 0.2 s put the clock at 0.2 and then 0.4 s, one on each side of the change
    // at 0.3 s.
    desktop.setFrontmostAt(Seconds(0.3), kSafari);
    env.advance(Seconds(0.2));
    EXPECT_EQ(Workspace::current()->frontmost()->pid, kMail);
    env.advance(Seconds(0.2));
    auto front = Workspace::current()->frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, kSafari);
    EXPECT_EQ(front->name, "Safari\u200B");
}

TEST_F(Desktop, AccessibilityRectanglesConvertOntoTheScreensFrames) {
    // Top-left accessibility geometry, turned into the screens' bottom-left points with the
    // primary screen's height.
    auto bounds = ax()->boundsForRange(fieldHandle(), {0, 5});
    ASSERT_TRUE(bounds);
    auto primary = Screens::current()->primary();
    ASSERT_TRUE(primary);
    // Flipping the axis also takes off the rectangle's height, since its origin moves from the top
    // edge to the bottom one. Here 900 - 160 - 16 gives 724; leaving out the 16 would place it one
    // line too high.
    Rect converted{bounds->x, primary->frame.height - bounds->y - bounds->height, bounds->width, bounds->height};
    EXPECT_EQ(converted, (Rect{120, 900 - 160 - 16, 5 * FixtureDesktop::kGlyphAdvance, 16}));
    const Rect& screen = primary->frame;
    EXPECT_GE(converted.x, screen.x);
    EXPECT_LE(converted.y + converted.height, screen.y + screen.height);
    // The same point as the origin of the bounds for {0, 5}: the text starts at the field's
    // top-left corner, with no inset.
    auto position = ax()->position(fieldHandle());
    EXPECT_EQ(position, (Point{120, 160}));
}

TEST_F(Desktop, ActivationsReachTheirObserversAndTheWorkspaceActivates) {
    std::vector<std::int32_t> seen;
    // Delivery on the posting thread means the callback has run by the time setFrontmost or
    // activate returns, so `seen` can be checked without turning a queue. The any_cast throws if
    // the payload is not exactly a RunningApp.
    auto observer = NotificationCenter::standard().observe(
        std::string(WorkspaceNotification::didActivateApplication), Delivery::postingThread,
        [&](const Notification& n) { seen.push_back(std::any_cast<RunningApp>(n.payload).pid); });
    desktop.setFrontmost(kSafari);
    EXPECT_EQ(seen, std::vector<std::int32_t>{kSafari});

    EXPECT_TRUE(Workspace::current()->activate(kMail));
    EXPECT_EQ(Workspace::current()->frontmost()->pid, kMail);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{kSafari, kMail}));
    // Only the activation asked for through Workspace is recorded. The scripted setFrontmost above
    // notified the observer but left no request.
    EXPECT_EQ(desktop.requests(), std::vector<std::string>{"activate 101"});

    auto running = Workspace::current()->running();
    // Mail, Safari and the test's own process, which the desktop lists without being told to.
    ASSERT_EQ(running.size(), 3u);
    EXPECT_TRUE(running[0].pid < running[1].pid && running[1].pid < running[2].pid);
    EXPECT_TRUE(running[2].isSelf);
}

TEST_F(Desktop, UserKeysReachTheKeySourceOnItsOwnThreadAndOnlyDeclaredKeysAreWithheld) {
    std::mutex mutex;
    std::vector<std::uint16_t> handed;
    // The handler is called on the key source's own thread, hence the lock. It claims every key,
    // so that whatever still gets through does so because of the declared list alone.
    KeySource::current()->start([&](const KeyEvent& e) {
        std::lock_guard lock(mutex);
        handed.push_back(e.keyCode);
        return true;  // would swallow everything
    });
    // Each entry pairs a key code with its modifier flags, so this declares Escape with no
    // modifiers.
    KeySource::current()->setSwallowable({{KeyCode::escape, 0}});
    desktop.setText(field, "abc", Range16{3, 0});
    desktop.scriptUserKey(Seconds(0.1), {.keyCode = KeyCode::escape});
    desktop.scriptUserKey(Seconds(0.2), {.keyCode = KeyCode::deleteKey});
    env.runFor(Seconds(0.3));
    // Both keys are handed over, in the order of their times. Declaring a key decides whether it
    // can be withheld, not whether the handler hears of it.
    EXPECT_EQ(handed, (std::vector<std::uint16_t>{KeyCode::escape, KeyCode::deleteKey}));
    auto log = desktop.keyLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].swallowed);
    EXPECT_FALSE(log[1].swallowed);  // not declared: it still reaches the field
    EXPECT_FALSE(log[1].isOwn);
    EXPECT_EQ(desktop.text(field), "ab");
}

TEST_F(Desktop, TextMarkersAndAttributedText) {
    // In the 12 units of "see the docs", {4, 3} selects "the" and the link at {8, 4} covers
    // "docs". The checks below rest on these offsets.
    auto web = desktop.addTextField(window, {.role = "AXWebArea",
                                             .text = "see the docs",
                                             .selection = Range16{4, 3},
                                             .links = {{{8, 4}, "https://example.com/docs"}},
                                             .textMarkers = true});
    // Taken straight from the desktop because this element is not focused; fieldHandle() would
    // return the ordinary text field.
    auto handle = desktop.handle(web);
    auto selected = ax()->selectedTextMarkerRange(handle);
    ASSERT_TRUE(selected);
    EXPECT_EQ(ax()->boundsForTextMarkerRange(handle, *selected), ax()->boundsForRange(handle, {4, 3}));
    EXPECT_EQ(ax()->stringForTextMarkerRange(handle, *selected), "the");
    auto next = ax()->nextTextMarker(handle, selected->start);
    ASSERT_TRUE(next);
    auto owner = ax()->elementForTextMarker(handle, *next);
    ASSERT_TRUE(owner);
    EXPECT_TRUE(ax()->isEqual(*owner, handle));

    auto attributed = ax()->attributedText(handle, {0, 12});
    ASSERT_TRUE(attributed);
    // The text is split where the link begins: the first 8 units form one run and the linked 4 the
    // other.
    ASSERT_EQ(attributed->runs.size(), 2u);
    EXPECT_EQ(attributed->runs[1].range, (Range16{8, 4}));
    EXPECT_EQ(attributed->runs[1].link, "https://example.com/docs");
    EXPECT_FALSE(ax()->selectedTextMarkerRange(fieldHandle()));  // an ordinary field has none
}

TEST_F(Desktop, ATreeHiddenUntilTheNudgeAppearsAfterIt) {
    desktop.setTreeAfterNudge(kMail, true);
    // The two numbers are the answers to the two switches: as the calls below show, the first
    // belongs to manualAccessibility and the second to enhancedUserInterface.
    desktop.setSwitchStatus(kMail, 0, -25205);
    auto app = ax()->application(kMail);
    EXPECT_TRUE(ax()->children(app).empty());
    EXPECT_EQ(ax()->setAppSwitch(app, AXAppSwitch::enhancedUserInterface, true), -25205);
    EXPECT_EQ(ax()->setAppSwitch(app, AXAppSwitch::manualAccessibility, true), 0);
    // One accepted switch is enough to reveal the tree, even though the other answered with an
    // error. The single child is Mail's one window.
    EXPECT_EQ(ax()->children(app).size(), 1u);
}

TEST_F(Desktop, BadInputAnswersAbsent) {
    auto f = fieldHandle();
    // Without this the checks below could pass for the wrong reason, since a null handle answers
    // absent as well.
    ASSERT_FALSE(f.isNull());
    EXPECT_EQ(ax()->boundsForRange(f, {5, 100}), std::nullopt);                       // past the end
    // The cast gives the largest size_t, and adding the length 2 wraps round to 1. A bounds check
    // that merely compared start plus length with the text's 11 units would let this through.
    EXPECT_EQ(ax()->boundsForRange(f, {static_cast<std::size_t>(-1), 2}), std::nullopt);  // "negative"
    // A caret may stand at 11, the end of "hello world", but 12 is one beyond it.
    EXPECT_FALSE(ax()->setSelectedRange(f, {12, 0}));
    EXPECT_EQ(ax()->string(f, "AXChildren"), std::nullopt);  // not text
    EXPECT_EQ(ax()->string(f, "AXSelectedTextRange"), std::nullopt);
    EXPECT_EQ(ax()->url(f, "AXURL"), std::nullopt);

    // The handle outlives its element. From here reads through it come back absent or empty,
    // writes report failure, and Mail no longer has a focused element.
    desktop.destroy(field);
    EXPECT_EQ(ax()->string(f, "AXValue"), std::nullopt);
    EXPECT_TRUE(ax()->children(f).empty());
    EXPECT_FALSE(ax()->setValue(f, "x"));
    EXPECT_EQ(ax()->focusedElement(ax()->application(kMail)), std::nullopt);
}

TEST_F(Desktop, ScriptsThatCannotHoldFailAtOnceNamingTheirPlace) {
    try {
        // The selection would end at 7 in a text of 3 units. The message is expected to name the
        // application, the role and the placeholder; no role is given here, so AXTextArea is the
        // default.
        desktop.addTextField(window, {.text = "abc", .selection = Range16{2, 5}, .placeholder = "Subject"});
        ADD_FAILURE() << "accepted a selection beyond its text";
    } catch (const std::invalid_argument& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("\"Mail\""), std::string::npos) << what;
        EXPECT_NE(what.find("AXTextArea \"Subject\""), std::string::npos) << what;
    }
    // Moves the clock to 1 s, which makes 0.5 s a time already gone. Scripted times therefore
    // count from a fixed start, not from the moment of the call.
    env.advance(Seconds(1));
    try {
        desktop.setFrontmostAt(Seconds(0.5), kSafari);
        ADD_FAILURE() << "accepted an event in the past";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Safari"), std::string::npos) << e.what();
    }
}

TEST_F(Desktop, PointerPressesReachWatchersOnTheMainQueueButNotThoseInOwnWindows) {
    std::vector<Point> seen, other;
    auto handle = PointerMonitor::current()->watch([&](Point p) { seen.push_back(p); });
    auto second = PointerMonitor::current()->watch([&](Point p) { other.push_back(p); });
    // The press only queues the callbacks; env.runPending() is what runs them.
    desktop.pressPointer({10, 20});
    EXPECT_TRUE(seen.empty());  // not before the main queue turns
    env.runPending();
    EXPECT_EQ(seen, (std::vector<Point>{{10, 20}}));
    EXPECT_EQ(Screens::current()->mouseLocation(), (Point{10, 20}));

    // The flag puts this press in one of the program's own windows, which is why {30, 40} is
    // missing from the expected points.
    desktop.pressPointer({30, 40}, true);
    desktop.pressPointer({50, 60});
    second->cancel();  // after the press, before the queue turns: it hears nothing more
    env.runPending();
    EXPECT_EQ(seen, (std::vector<Point>{{10, 20}, {50, 60}}));
    EXPECT_EQ(other, (std::vector<Point>{{10, 20}}));
    handle->cancel();
    // Cancelling a second time has to be harmless.
    handle->cancel();
    desktop.pressPointer({1, 1});
    env.runPending();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Desktop, GesturesReachTheirWatchersWithTheButtonStateAndNoModifiers) {
    using Kind = PointerGesture::Kind;
    std::vector<PointerGesture> seen;
    std::vector<Point> presses;
    auto gestures = PointerMonitor::current()->watchGestures([&](const PointerGesture& g) { seen.push_back(g); });
    auto plain = PointerMonitor::current()->watch([&](Point p) { presses.push_back(p); });

    // The 2 is the click count. The matching release is expected to report the same count, though
    // releaseLeft is not given one.
    desktop.pressLeft({10, 20}, 2);
    EXPECT_TRUE(PointerMonitor::current()->isLeftButtonDown());
    EXPECT_TRUE(seen.empty());  // not before the main queue turns
    desktop.releaseLeft({90, 20});
    // Button state changes at once, while the gestures are still waiting for the main queue. A
    // watcher that asks for the state inside its callback may therefore find the button already
    // up, as it would here for the press.
    EXPECT_FALSE(PointerMonitor::current()->isLeftButtonDown());
    desktop.pressKey(true);  // a modifier: never reported
    desktop.pressKey();
    env.runPending();
    // A key press has no place of its own: it carries the pointer's last position, here that of
    // the release, and a click count of 0.
    const std::vector<PointerGesture> expected{
        {Kind::leftDown, {10, 20}, 2}, {Kind::leftUp, {90, 20}, 2}, {Kind::keyDown, {90, 20}, 0}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(presses, (std::vector<Point>{{10, 20}}));  // the press watcher hears the press too

    // In the program's own windows the button still goes down, but nobody hears of it.
    desktop.pressLeft({5, 5}, 1, true);
    EXPECT_TRUE(PointerMonitor::current()->isLeftButtonDown());
    desktop.releaseLeft({5, 5}, true);
    // Cancelled before the key press, so that key must not be added to `seen`.
    gestures->cancel();
    desktop.pressKey();
    env.runPending();
    EXPECT_EQ(seen, expected);
    plain->cancel();
}

TEST_F(Desktop, OneWindowQueryFollowsMinimisingClosingAndOtherDesktops) {
    desktop.addApp({.pid = 700, .bundleID = "com.example.notes", .name = "Notes"});
    // Hides the fixture's `window` for the rest of this test, so the calls below act on the Notes
    // window and not on Mail's.
    const ElementId window = desktop.addWindow(700, {.title = "Draft"});
    // Zero means not found. The desktop's ElementId and the window number that Screens uses are
    // separate identifiers, so the number has to be looked up through the owner's pid.
    std::uint32_t number = 0;
    for (const auto& w : Screens::current()->windows())
        if (w.ownerPid == 700) number = w.number.value();
    ASSERT_NE(number, 0u);
    auto entry = Screens::current()->window(number);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->onScreen);
    EXPECT_EQ(entry->ownerPid, 700);

    desktop.setWindowOnScreen(window, false);
    entry = Screens::current()->window(number);
    ASSERT_TRUE(entry);  // still there, off screen, though the list leaves it out
    EXPECT_FALSE(entry->onScreen);
    for (const auto& w : Screens::current()->windows()) EXPECT_NE(w.number, number);
    desktop.setWindowOnScreen(window, true);
    EXPECT_TRUE(Screens::current()->window(number)->onScreen);

    desktop.destroy(window);
    EXPECT_FALSE(Screens::current()->window(number));
    // A number that belongs to no window is answered in the same way as one whose window has
    // closed.
    EXPECT_FALSE(Screens::current()->window(number + 99));
}

TEST(ClickCounter, CountsPressesWithinTheIntervalAndDistance) {
    struct Step {
        Point at;
        double seconds;
        int count;
    };
    // 0.4 s and 5 points, as the desktop's defaults are.
    const std::vector<Step> steps{
        {{100, 100}, 10.0, 1},
        {{103, 96}, 10.3, 2},   // within both
        {{103, 96}, 10.6, 3},   // a triple click
        {{103, 96}, 11.1, 1},   // too late
        {{109, 96}, 11.2, 1},   // too far on one axis
        {{109, 96}, 11.2, 2},   // at the same instant
        {{109, 96}, 11.0, 1},   // a clock that went back starts again
    };
    // One counter goes through all the steps, so their order matters and each expected count
    // depends on the previous rows.
    ClickCounter counter(Seconds(0.4), 5);
    for (const auto& s : steps)
        EXPECT_EQ(counter.press(s.at, Seconds(s.seconds)), s.count) << s.at.x << "," << s.at.y << " at " << s.seconds;
}

TEST_F(Desktop, ScreensAndTheCompositorAreScripted) {
    EXPECT_EQ(Screens::current()->screens().size(), 1u);
    EXPECT_FALSE(Screens::current()->hasCompositor());
    const ScreenInfo second{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1050}};
    // The existing screen stays first in the list, and the first is the primary: its width is
    // still 1440 after the wider one is added.
    desktop.setScreens({Screens::current()->screens().front(), second});
    desktop.setCompositor(true);
    EXPECT_EQ(Screens::current()->screens().back(), second);
    EXPECT_EQ(Screens::current()->primary()->frame.width, 1440);
    EXPECT_TRUE(Screens::current()->hasCompositor());
    // With no screens at all there is no primary, so callers have to test the result before using
    // its frame.
    desktop.setScreens({});
    EXPECT_FALSE(Screens::current()->primary());
}

TEST(NothingInstalled, ReadsAnswerAbsentNoKeyIsSentAndOneLineIsLogged) {
    std::mutex mutex;
    std::vector<std::string> lines;
    // The sink holds references to this test's locals, so it has to be removed before they go out
    // of scope, as the last line does.
    setLogSink([&](std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    });
    FixtureEnvironment env;
    FixtureDesktop desktop(env.clockPtr());  // made, but not installed
    desktop.addApp({kMail, "com.apple.mail", "Mail"});
    desktop.setFrontmost(kMail);
    // Takes out whatever was installed before. current() can still be called afterwards and
    // returns something that answers absent, so callers need no null check.
    Accessibility::install(nullptr);
    KeyPoster::install(nullptr);

    auto app = Accessibility::current()->application(kMail);
    EXPECT_TRUE(app.isNull());
    EXPECT_EQ(Accessibility::current()->string(app, "AXRole"), std::nullopt);
    EXPECT_TRUE(Accessibility::current()->children(app).empty());
    // Three calls were made but one line logged: the notice comes once for the interface, not once
    // for each call.
    EXPECT_EQ(lines.size(), 1u);

    KeyPoster::current()->press(KeyCode::a, KeyFlag::command);
    KeyPoster::current()->press(KeyCode::v, KeyFlag::command);
    EXPECT_TRUE(desktop.keyLog().empty());
    // KeyPoster gives a notice of its own, again a single line for two presses.
    EXPECT_EQ(lines.size(), 2u);
    setLogSink(nullptr);
}

}  // namespace
}  // namespace scrivlet::platform
