#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <tuple>

#include "core/formats/LogCapture.h"
#include "desktop/shell/HotkeyMonitor.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet {
namespace {

using platform::KeyEvent;
using platform::Seconds;
using Trigger = HotkeyMonitor::Trigger;
namespace KeyFlag = platform::KeyFlag;
constexpr std::uint64_t kCmd = KeyFlag::command;

KeyEvent modifier(std::uint16_t code, std::uint64_t flags) {
    KeyEvent e;
    e.kind = KeyEvent::Kind::flagsChanged;
    e.keyCode = code;
    e.flags = flags;
    return e;
}
KeyEvent press(std::uint64_t flags = kCmd) { return modifier(54, flags); }
KeyEvent release() { return modifier(54, 0); }
KeyEvent key(std::uint16_t code, std::uint64_t flags = 0, std::string text = {}) {
    KeyEvent e;
    e.keyCode = code;
    e.flags = flags;
    e.text = std::move(text);
    return e;
}

class Monitor : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.install();
        monitor = HotkeyMonitor::create(Trigger::doubleRightCommand, [this] { note("fire"); });
        monitor->setOnTap([this](int n) { note("tap " + std::to_string(n)); });
    }
    void note(const std::string& what) {
        const double at = Seconds(env.clock().monotonic() - start).count();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, " at %.2f", at);
        seen.push_back(what + stamp);
    }
    // Advances virtual time to `at` seconds after the start.
    // (The pump waits for the key source's thread; time moves only when everything waits.)
    void runTo(double at) {
        const auto target = start + std::chrono::duration_cast<platform::MonoTime::duration>(Seconds(at));
        if (target > env.clock().monotonic()) env.runFor(Seconds(target - env.clock().monotonic()));
    }

    platform::fixture::FixtureEnvironment env;
    platform::MonoTime made = env.clock().monotonic();
    platform::MonoTime start = made;
    platform::fixture::FixtureDesktop desktop{env.clockPtr()};
    std::shared_ptr<HotkeyMonitor> monitor;
    std::vector<std::string> seen;
};

TEST_F(Monitor, DoubleTapScripts) {
    struct Step {
        double at;
        std::optional<KeyEvent> event;                   // a key the user types
        std::function<void()> action = nullptr;    // or something the test does then
    };
    const auto setTrigger = [this] { monitor->setTrigger(Trigger::doubleRightCommand); };
    const auto wallStep = [this] { env.clock().setNow(env.clock().now() + std::chrono::hours(1)); };
    const auto ownKey = [this] { desktop.keyPoster()->press(0, 0); };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"two taps within the window fire on the second release",
         {{0, press()}, {0.05, release()}, {0.2, press()}, {0.25, release()}},
         {"tap 1 at 0.00", "tap 2 at 0.20", "fire at 0.25"}},
        {"a second press at 0.35 s is a new first press",
         {{0, press()}, {0.05, release()}, {0.35, press()}, {0.4, release()}},
         {"tap 1 at 0.00", "tap 1 at 0.35"}},
        {"the other Command key does nothing",
         {{0, modifier(55, kCmd)}, {0.05, modifier(55, 0)}, {0.2, modifier(55, kCmd)}, {0.25, modifier(55, 0)}},
         {}},
        {"Command-C during the second tap voids it, and the next press starts over",
         {{0, press()}, {0.05, release()}, {0.2, press()}, {0.22, key(8, kCmd, "c")}, {0.25, release()}, {0.3, press()},
          {0.32, release()}},
         {"tap 1 at 0.00", "tap 2 at 0.20", "tap 1 at 0.30"}},
        {"a letter between the taps", {{0, press()}, {0.05, release()}, {0.1, key(0, 0, "a")}, {0.2, press()}, {0.25, release()}},
         {"tap 1 at 0.00", "tap 1 at 0.20"}},
        {"Shift held", {{0, press(kCmd | KeyFlag::shift)}, {0.05, release()}, {0.2, press(kCmd | KeyFlag::shift)}, {0.25, release()}},
         {}},
        {"three quick taps fire once",
         {{0, press()}, {0.05, release()}, {0.1, press()}, {0.15, release()}, {0.2, press()}, {0.25, release()}},
         {"tap 1 at 0.00", "tap 2 at 0.10", "fire at 0.15", "tap 1 at 0.20"}},
        {"a second tap held for 5 s fires on release", {{0, press()}, {0.05, release()}, {0.2, press()}, {5.2, release()}},
         {"tap 1 at 0.00", "tap 2 at 0.20", "fire at 5.20"}},
        {"a key of the program's own between the taps",
         {{0, press()}, {0.05, release()}, {0.1, std::nullopt, ownKey}, {0.2, press()}, {0.25, release()}},
         {"tap 1 at 0.00", "tap 2 at 0.20", "fire at 0.25"}},
        {"changing the trigger forgets a pending first tap",
         {{0, press()}, {0.05, release()}, {0.1, std::nullopt, setTrigger}, {0.2, press()}, {0.25, release()}},
         {"tap 1 at 0.00", "tap 1 at 0.20"}},
        {"a wall-clock step of an hour between the taps",
         {{0, press()}, {0.05, release()}, {0.1, std::nullopt, wallStep}, {0.2, press()}, {0.25, release()}},
         {"tap 1 at 0.00", "tap 2 at 0.20", "fire at 0.25"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        monitor->setTrigger(Trigger::doubleRightCommand);
        std::vector<TriggerKey> handed;
        monitor->setCaptureHandler([&handed](const TriggerKey& k) {
            handed.push_back(k);
            return true;
        });
        ASSERT_TRUE(monitor->start());
        seen.clear();
        start = env.clock().monotonic();
        const double offset = Seconds(start - made).count();  // the desktop counts from its making
        for (const auto& s : c.steps) {
            if (s.event) desktop.scriptUserKey(Seconds(offset + s.at), *s.event);
        }
        for (const auto& s : c.steps) {
            if (!s.action) continue;
            runTo(s.at);
            s.action();
        }
        runTo(c.steps.back().at + 1);
        EXPECT_EQ(seen, c.expected);
        // The program's own key is never handed over (the other keys are, as `other`).
        if (std::string_view(c.name).starts_with("a key of the program's own")) {
            EXPECT_TRUE(handed.empty());
        }
    }
}

TEST_F(Monitor, AMonitorReleasedBeforeTheMainQueueRunsPostsNothing) {
    monitor->handle(press());
    monitor->handle(release());
    env.clock().advance(Seconds(0.1));
    monitor->handle(press());
    monitor->handle(release());
    monitor.reset();
    env.runPending();
    EXPECT_TRUE(seen.empty());
}

// On a busy machine the key source's thread takes keys up late, and not equally late: a pair typed
// 0.2 s apart may be handed over 0.5 s apart, or a slow pair quickly. The desktop's stamps decide
// (across the wrap of its millisecond clock too); a source that stamps nothing goes by the clock.
TEST_F(Monitor, ADoubleTapIsTimedByTheDesktopsStampsNotByWhenItIsHandedOver) {
    const auto stamped = [](KeyEvent e, std::optional<std::uint32_t> ms) {
        e.stampMs = ms;
        return e;
    };
    struct Case {
        const char* name;
        std::optional<std::uint32_t> first, second;  // the presses' stamps
        double handedApart;                          // seconds between their hand-overs
        bool fires;
    };
    const Case cases[] = {
        {"typed 0.2 s apart, handed over 0.5 s apart", 1000, 1200, 0.5, true},
        {"typed 0.2 s apart across the wrap", 0xFFFFFF00u, 0x00000008u, 0.5, true},
        {"typed 0.5 s apart, handed over at once", 1000, 1500, 0.01, false},
        {"no stamps, handed over 0.2 s apart", std::nullopt, std::nullopt, 0.2, true},
        {"no stamps, handed over 0.5 s apart", std::nullopt, std::nullopt, 0.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        const auto releasedAt = [&](std::optional<std::uint32_t> s) { return s ? std::optional(*s + 40) : s; };
        monitor->handle(stamped(press(), c.first));
        monitor->handle(stamped(release(), releasedAt(c.first)));
        env.clock().advance(Seconds(c.handedApart));
        monitor->handle(stamped(press(), c.second));
        monitor->handle(stamped(release(), releasedAt(c.second)));
        env.runPending();
        const bool fired = std::ranges::any_of(seen, [](const std::string& s) { return s.starts_with("fire"); });
        EXPECT_EQ(fired, c.fires) << ::testing::PrintToString(seen);
        env.clock().advance(Seconds(2));  // the next case starts with no pending press
    }
}

// The program lets go of the modifiers held down before each chord it posts; when the tap comes
// from another client of the shared synthetic device, that release is the only one the tap gets
// (the client's own is dropped as a release of a key already up). It ends the press it found:
// the pair is still a double tap. The program's own press of the trigger is never a tap.
TEST_F(Monitor, TheProgramsReleaseOfAHeldTriggerEndsThatPress) {
    const auto own = [](KeyEvent e) {
        e.isOwn = true;
        return e;
    };
    for (const bool ownSecondRelease : {false, true}) {
        SCOPED_TRACE(ownSecondRelease);
        seen.clear();
        monitor->handle(press());
        monitor->handle(own(release()));
        env.clock().advance(Seconds(0.1));
        monitor->handle(press());
        monitor->handle(ownSecondRelease ? own(release()) : release());
        monitor->handle(release());  // dropped by the server where the program's came first
        env.runPending();
        EXPECT_TRUE(std::ranges::any_of(seen, [](const std::string& s) { return s.starts_with("fire"); }))
            << ::testing::PrintToString(seen);
        env.clock().advance(Seconds(2));
    }
    seen.clear();
    for (int i = 0; i < 2; ++i) {
        monitor->handle(own(press()));
        monitor->handle(own(release()));
        env.clock().advance(Seconds(0.1));
    }
    env.runPending();
    EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
}

TEST_F(Monitor, TheSourceIsKeptSwitchedOn) {
    testing::LogCapture log;
    const auto source = desktop.keySource();
    monitor->checkTap();  // not started: nothing to check
    ASSERT_TRUE(monitor->start());

    source->setEnabled(false);  // the desktop switched it off: its notice switches it back on
    EXPECT_FALSE(source->isEnabled());
    env.runPending();
    EXPECT_TRUE(source->isEnabled());
    EXPECT_TRUE(log.messages().empty());

    source->setEnabled(false);
    monitor->checkTap();  // before the notice arrives
    EXPECT_TRUE(source->isEnabled());
    env.runPending();
    source->stop();
    monitor->checkTap();
    EXPECT_TRUE(source->isValid());
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"event tap was switched off \u2014 switching it back on",
                                                        "event tap's port is no longer valid \u2014 installing it again"}));

    // The source installed again hands the keys to this monitor.
    const double offset = Seconds(env.clock().monotonic() - made).count();
    start = env.clock().monotonic();
    for (const auto& [at, event] : std::vector<std::pair<double, KeyEvent>>{{0, press()}, {0.05, release()}, {0.1, press()}, {0.15, release()}})
        desktop.scriptUserKey(Seconds(offset + at), event);
    runTo(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"tap 1 at 0.00", "tap 2 at 0.10", "fire at 0.15"}));

    monitor->stop();
    EXPECT_FALSE(source->isValid());
    platform::KeySource::install(nullptr);
    EXPECT_FALSE(monitor->start());  // no key source (no display, a Wayland session)
}

TEST(MonitorKeys, KeysAsTheCaptureHandlerGetsThem) {
    using K = TriggerKey;
    const std::uint64_t shift = KeyFlag::shift;
    struct Case {
        const char* name;
        KeyEvent event;
        K whenPanelKeys;
        K whenTyping;
    };
    const std::vector<Case> cases = {
        {"Command-Z", key(6, kCmd, "z"), K::undo(), K::undo()},
        {"Command-Shift-Z", key(6, kCmd | shift, "Z"), K::other(), K::other()},
        // By the letter the key types in the layout in use: on a French keyboard Z's place types
        // w (Ctrl+W closes a tab) and z sits at W's place.
        {"Command-W at Z's place", key(6, kCmd, "w"), K::other(), K::other()},
        {"Command-Z at W's place", key(13, kCmd, "z"), K::undo(), K::undo()},
        {"Command-Z with Caps Lock", key(13, kCmd, "Z"), K::undo(), K::undo()},
        {"Command at Z's place, its text unknown", key(6, kCmd, ""), K::undo(), K::undo()},
        {"Return", key(36, 0, "\r"), K::enter(), K::enter()},
        {"Shift-Return", key(36, shift, "\r"), K::enter(), K::enter()},
        {"keypad Enter", key(76, 0, "\x03"), K::enter(), K::enter()},
        {"Delete", key(51, 0, "\x7f"), K::backspace(), K::backspace()},
        {"Escape", key(53, 0, "\x1b"), K::escape(), K::escape()},
        {"Tab", key(48, 0, "\t"), K::text("\t"), K::other()},
        {"digit 1", key(18, 0, "1"), K::formality(1), K::text("1")},
        {"digit 3", key(20, 0, "3"), K::formality(3), K::text("3")},
        {"digit 4", key(21, 0, "4"), K::other(), K::text("4")},
        {"keypad digit 1", key(83, 0, "1"), K::other(), K::text("1")},
        {"keypad +", key(69, 0, "+"), K::plus(), K::text("+")},
        {"a typed +", key(24, shift, "+"), K::plus(), K::text("+")},
        {"a letter", key(0, 0, "a"), K::other(), K::text("a")},
        // Eight UTF-16 units at most, never half an emoji.
        {"a long text", key(0, 0, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\U0001F600"), K::other(),
         K::text("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9")},
        {"a key typing nothing", key(123, 0, ""), K::other(), K::other()},
        {"a control character", key(117, 0, "\x7f"), K::other(), K::other()},
        {"Control-A", key(0, KeyFlag::control, "\x01"), K::other(), K::other()},
        {"Option-1", key(18, KeyFlag::option, "\u00a1"), K::other(), K::other()},
        {"Command-1", key(18, kCmd, "1"), K::other(), K::other()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HotkeyMonitor::keyFor(c.event, false), c.whenPanelKeys);
        EXPECT_EQ(HotkeyMonitor::keyFor(c.event, true), c.whenTyping);
    }
}

TEST_F(Monitor, AHandlerThatSwallowsEverythingLetsTheOtherKeysThrough) {
    std::vector<TriggerKey> handed;
    monitor->setCaptureHandler([&](const TriggerKey& k) {
        handed.push_back(k);
        return true;
    });
    ASSERT_TRUE(monitor->start());
    // While the session listens for nothing, the desktop withholds nothing: every key is handed
    // over and goes on to the application.
    double at = 0.1;
    for (const KeyEvent& event : {key(36, 0, "\r"), key(19, 0, "2"), key(6, kCmd, "z")})
        desktop.scriptUserKey(Seconds(at += 0.1), event);
    env.runFor(Seconds(at + 1));
    ASSERT_EQ(desktop.keyLog().size(), 3u);
    for (const auto& entry : desktop.keyLog()) EXPECT_FALSE(entry.swallowed) << "key " << entry.keyCode;
    EXPECT_EQ(handed.size(), 3u);
    // The panel keys while the panel is up; ⌘Z only while a written rewrite is held.
    const WantedKeys panelKeys{.escape = true, .tab = true, .digits = true, .enter = true, .plus = true};
    monitor->setListening(panelKeys);
    at = Seconds(env.clock().monotonic() - made).count();
    desktop.scriptUserKey(Seconds(at += 0.1), key(19, 0, "2"));
    desktop.scriptUserKey(Seconds(at += 0.1), key(6, kCmd, "z"));
    env.runFor(Seconds(1));
    ASSERT_EQ(desktop.keyLog().size(), 5u);
    EXPECT_TRUE(desktop.keyLog()[3].swallowed);
    EXPECT_FALSE(desktop.keyLog()[4].swallowed);
    const std::size_t base = desktop.keyLog().size();
    handed.clear();

    WantedKeys withUndo = panelKeys;
    withUndo.undo = true;
    monitor->setListening(withUndo);
    at = Seconds(env.clock().monotonic() - made).count();
    const std::vector<std::pair<KeyEvent, bool>> keys = {
        {key(36, 0, "\r"), true},         {key(53, 0, "\x1b"), true},     {key(18, 0, "1"), true},
        {key(19, 0, "2"), true},          {key(20, 0, "3"), true},         {key(48, 0, "\t"), true},
        {key(6, kCmd, "z"), true},        {key(6, kCmd | KeyFlag::shift, "Z"), false},
        {key(0, KeyFlag::control, "\x01"), false}, {key(123), false},  {key(126), false},
        {key(0, 0, "a"), false},
        // Delete only while a follow-up is typed: a BackSpace the program sends must not be a grabbed key.
        {key(51, 0, "\x7f"), false},
    };
    for (const auto& [event, swallowed] : keys) desktop.scriptUserKey(Seconds(at += 0.1), event);
    env.runFor(Seconds(2));
    const auto log = desktop.keyLog();
    ASSERT_EQ(log.size(), base + keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(log[base + i].swallowed, keys[i].second)
            << "key " << keys[i].first.keyCode << " flags " << keys[i].first.flags;
    EXPECT_EQ(handed.size(), keys.size());  // other keys are reported too

    // While typing a follow-up, letters are taken; the arrows and chords still pass.
    monitor->setCapturesText(true);
    at = Seconds(env.clock().monotonic() - made).count();
    desktop.scriptUserKey(Seconds(at += 0.1), key(0, 0, "a"));
    desktop.scriptUserKey(Seconds(at += 0.1), key(124));
    desktop.scriptUserKey(Seconds(at += 0.1), key(48, 0, "\t"));
    desktop.scriptUserKey(Seconds(at += 0.1), key(51, 0, "\x7f"));
    env.runFor(Seconds(1));
    const auto typing = desktop.keyLog();
    ASSERT_EQ(typing.size(), base + keys.size() + 4);
    EXPECT_TRUE(typing[base + keys.size()].swallowed);
    EXPECT_FALSE(typing[base + keys.size() + 1].swallowed);
    EXPECT_FALSE(typing[base + keys.size() + 2].swallowed);
    EXPECT_TRUE(typing[base + keys.size() + 3].swallowed);

    // The panel gone and the rewrite given up: nothing is withheld any more.
    monitor->setCapturesText(false);
    monitor->setListening({});
    at = Seconds(env.clock().monotonic() - made).count();
    desktop.scriptUserKey(Seconds(at += 0.1), key(19, 0, "2"));
    env.runFor(Seconds(1));
    ASSERT_EQ(desktop.keyLog().size(), base + keys.size() + 5);
    EXPECT_FALSE(desktop.keyLog().back().swallowed);
}

TEST_F(Monitor, WithoutAHandlerKeysPass) {
    ASSERT_TRUE(monitor->start());
    desktop.scriptUserKey(Seconds(0.1), key(36, 0, "\r"));
    env.runFor(Seconds(1));
    ASSERT_EQ(desktop.keyLog().size(), 1u);
    EXPECT_FALSE(desktop.keyLog()[0].swallowed);
}

TEST_F(Monitor, TheMainThreadChangesTheTriggerWhileAHandlerBlocks) {
    std::promise<void> entered;
    std::promise<void> released;
    auto releasedFuture = released.get_future();
    bool timedOut = false;
    monitor->setCaptureHandler([&](const TriggerKey&) {
        entered.set_value();
        // A field read that takes its time; the main thread must not wait for it.
        timedOut = releasedFuture.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
        return true;
    });
    std::thread keyThread([&] { monitor->handle(key(36, 0, "\r")); });
    entered.get_future().wait();
    monitor->setTrigger(Trigger::doubleLeftCommand);
    monitor->setCapturesText(true);
    monitor->setOnTap(nullptr);
    released.set_value();
    keyThread.join();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(monitor->trigger(), Trigger::doubleLeftCommand);
}

TEST(MonitorTriggers, LabelsAndRawValues) {
    const std::vector<std::tuple<Trigger, std::string, std::string>> labels = {
        {Trigger::doubleRightCommand, "Right Ctrl", "Double-tap Right Ctrl"},
        {Trigger::doubleLeftCommand, "Left Ctrl", "Double-tap Left Ctrl"},
        {Trigger::doubleRightOption, "Right Alt", "Double-tap Right Alt"},
        {Trigger::doubleFn, "fn", "Double-tap fn"},
    };
    for (const auto& [trigger, name, label] : labels) {
        EXPECT_EQ(HotkeyMonitor::keyName(trigger), name);
        EXPECT_EQ(HotkeyMonitor::label(trigger), label);
        EXPECT_EQ(HotkeyMonitor::fromRaw(HotkeyMonitor::rawValue(trigger)), trigger);
    }
    EXPECT_EQ(HotkeyMonitor::fromRaw("DoubleRightCommand"), std::nullopt);
    EXPECT_EQ(HotkeyMonitor::digitKeyCodes(), (std::map<std::uint16_t, int>{{18, 1}, {19, 2}, {20, 3}}));
}

}  // namespace
}  // namespace scrivlet
