// The typing pill's controller on the fixture desktop and the virtual clock: when the pill shows,
// where and in which look, how taps light it, how it follows and leaves its owner window, the
// hand-over to the caret panel, the selection gestures and the card's actions. The pill and card
// are a recording stand-in, so only the controller's decisions are under test.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "../../support/TempDir.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "desktop/panel/TypingPill.h"
#include "platform/Defaults.h"
#include "platform/Pointer.h"
#include "platform/Screens.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/ForwardingAccessibility.h"

namespace scrivlet::panel {
namespace {

using platform::Seconds;
using platform::fixture::ElementId;
using platform::fixture::FixtureDesktop;
using platform::fixture::FixtureEnvironment;

// The pill and its card as plain state, recording what the controller asked of them.
class RecordingSurface final : public PillSurface {
public:
    Callbacks callbacks;
    bool visible = false;
    double alphaValue = 0;
    bool hovered = false, moreHovered = false, cardHovered = false, cardVisible = false;
    PillLook currentLook = PillLook::mark;
    pill::Dock at;
    std::vector<int> lights;
    int docks = 0, instantHides = 0, fades = 0;
    std::optional<std::string> side;
    std::string cap;
    std::optional<PillSpot> moveSpot;

    void setCallbacks(Callbacks c) override { callbacks = std::move(c); }
    bool isVisible() const override { return visible; }
    double alpha() const override { return alphaValue; }
    bool isHovered() const override { return hovered; }
    bool isMoreHovered() const override { return moreHovered; }
    void settleHover() override {}
    void glow(bool) override {}
    void fadeOut() override {
        ++fades;
        visible = false;
        alphaValue = 0;
    }
    void hideNow() override {
        ++instantHides;
        visible = false;
        alphaValue = 0;
    }
    void show(PillLook look, bool) override { currentLook = look; }
    PillLook look() const override { return currentLook; }
    void dock(const pill::Dock& d, bool) override {
        ++docks;
        at = d;
        visible = true;
        alphaValue = 1;
    }
    pill::Dock anchor() const override { return at; }
    Rect bodyFrame() const override { return {at.point.x, at.point.y, 90, 26}; }
    void light(int taps) override { lights.push_back(taps); }
    pill::Widths widths() const override { return {40, 80, 90}; }
    void setTrigger(const std::optional<std::string>& s, const std::string& c) override {
        side = s;
        cap = c;
    }
    bool isCardVisible() const override { return cardVisible; }
    bool isCardHovered() const override { return cardHovered; }
    void openCard(const std::string&, RewriteMode, PillSpot, std::optional<PillSpot>, const Rect&) override {
        cardVisible = true;
    }
    void setCardMove(PillSpot spot, std::optional<PillSpot>) override { moveSpot = spot; }
    void dismissCard() override { cardVisible = false; }
    void orderCardOut() override { cardVisible = false; }
    void followCard(const Rect&) override {}
};

constexpr std::int32_t kNotes = 501;
constexpr std::int32_t kOther = 502;

class Pill : public ::testing::Test {
protected:
    Pill() : desktop(env.clockPtr()) {
        desktop.install();
        Log::resetForTesting({.enabled = true, .path = (temp / "pill.log").string()});
        desktop.addApp({.pid = kNotes, .bundleID = "com.example.notes", .name = "Notes"});
        window = desktop.addWindow(kNotes, {.title = "Draft", .frame = {100, 100, 800, 600}});
        field = desktop.addTextField(window, {.text = "Hello there, friend.", .frame = {120, 300, 500, 120}});
        desktop.focus(field);
        desktop.addApp({.pid = kOther, .bundleID = "com.example.other", .name = "Other"});
        desktop.addWindow(kOther, {.title = "Elsewhere", .frame = {200, 200, 400, 300}});
        desktop.setFrontmost(kNotes);
        env.runPending();
        pill->isBusy = [this] { return busy; };
    }
    ~Pill() override {
        pill.reset();
        Log::resetForTesting({});
    }

    // Runs the main queue for a while of virtual time, the probe threads keeping pace.
    void advance(double s) { env.runFor(Seconds(s)); }
    // Runs the queue until nothing more is due now (a probe's answer included).
    void settle() { env.runFor(Seconds(0)); }
    std::string logText() const {
        std::ifstream in(temp / "pill.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::size_t count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    void select(std::int64_t location, std::int64_t length) {
        desktop.setText(field, desktop.text(field), Range16{location, length});
    }
    // Shows the pill by a selection, as two probes a tick apart do.
    void showBySelection() {
        select(6, 5);
        advance(0.5);
        ASSERT_TRUE(surface->visible);
        ASSERT_EQ(surface->currentLook, PillLook::word);
    }

    scrivlet::testing::TempDir temp;
    platform::fixture::ScopedDefaultsStore defaults;
    FixtureEnvironment env;
    FixtureDesktop desktop;
    ElementId window = 0;
    ElementId field = 0;
    bool busy = false;
    std::shared_ptr<RecordingSurface> surface = std::make_shared<RecordingSurface>();
    std::shared_ptr<TypingPill> pill = TypingPill::create(surface);
};

// --- taps

TEST_F(Pill, AFirstTapWhileHiddenShowsThePillAtTheCaretWithTheTapsLit) {
    struct Case {
        std::vector<int> taps;
        int lit;
    } cases[] = {{{1}, 1}, {{1, 2}, 2}};
    for (const auto& c : cases) {
        auto s = std::make_shared<RecordingSurface>();
        auto p = TypingPill::create(s);
        p->isBusy = [] { return false; };
        for (int t : c.taps) p->tap(t);  // the second one before the first probe answers
        EXPECT_TRUE(p->asking());
        settle();
        EXPECT_TRUE(s->visible) << c.lit;
        EXPECT_EQ(s->currentLook, PillLook::keys);
        EXPECT_EQ(s->lights, std::vector<int>{c.lit});
    }
}

// The fixture's accessibility counting the reads of the focus: one per probe.
class CountingFocus final : public scrivlet::testing::ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    int focusReads = 0;
    std::optional<AXElement> focusedElement(const AXElement& application) override {
        ++focusReads;
        return inner_->focusedElement(application);
    }
};

// The rewrite reads the field right after the second tap: no probe of the pill's may stand in
// its way until the caret panel has come and gone, or a moment has passed.
TEST_F(Pill, ASecondTapHoldsTheProbesUntilThePanelReturnsOrAMomentPassed) {
    auto counting = std::make_shared<CountingFocus>(desktop.accessibility());
    platform::Accessibility::install(counting);
    pill->start();
    showBySelection();
    for (bool panelReturns : {false, true}) {
        pill->tap(1);
        int reads = counting->focusReads;
        advance(0.4);
        EXPECT_GT(counting->focusReads, reads) << "a first tap leaves the probing alone";
        pill->tap(2);
        reads = counting->focusReads;
        EXPECT_FALSE(pill->asking());
        if (panelReturns) {
            advance(0.5);
            pill->handOff();
            advance(0.3);
            pill->panelReturned();
            EXPECT_EQ(counting->focusReads, reads);
            advance(0.2);
            EXPECT_GT(counting->focusReads, reads) << "the first tick after the return probes";
        } else {
            advance(1.45);
            EXPECT_EQ(counting->focusReads, reads);
            advance(0.2);
            EXPECT_GT(counting->focusReads, reads) << "a trigger that brought no panel holds 1.5 s";
        }
        advance(0.4);
        ASSERT_TRUE(surface->visible) << panelReturns;
    }
    // A second tap while hidden, the first tap's probe answered already: none starts either.
    pill->handOff();
    pill->panelReturned();
    ASSERT_FALSE(surface->visible);
    pill->tap(2);
    EXPECT_FALSE(pill->asking());
    platform::Accessibility::install(desktop.accessibility());
}

// With nothing stirring the poll rests at its slow pace; any key, click, scroll, tap, hover or
// application brought forward brings back five probes a second at once. The owner watch rests with
// it.
TEST_F(Pill, NothingStirringSlowsThePollUntilTheNextStir) {
    auto counting = std::make_shared<CountingFocus>(desktop.accessibility());
    platform::Accessibility::install(counting);
    pill->start();
    showBySelection();
    const auto rest = [&] {
        advance(TypingPill::kSettle.count() + 0.5);
        ASSERT_TRUE(pill->resting());
        const int reads = counting->focusReads;
        advance(2 * TypingPill::kRestTick.count());
        EXPECT_LE(counting->focusReads - reads, 3);
        EXPECT_GE(counting->focusReads - reads, 1);
    };
    struct Case {
        const char* what;
        std::function<void()> stir;
    } cases[] = {
        {"a key", [&] { desktop.pressKey(); }},
        {"a turn of the wheel", [&] { desktop.turnWheel(); }},
        {"a click", [&] { desktop.pressLeft({300, 500}), desktop.releaseLeft({300, 500}); }},
        {"a tap", [&] { pill->tap(1); }},
        {"another application brought forward", [&] { desktop.setFrontmost(kOther), desktop.setFrontmost(kNotes); }},
        {"the pill hovered", [&] { surface->callbacks.pillHover(true), surface->callbacks.pillHover(false); }},
    };
    for (const auto& c : cases) {
        rest();
        c.stir();
        env.runPending();
        EXPECT_FALSE(pill->resting()) << c.what;
        const int reads = counting->focusReads;
        advance(1);
        EXPECT_GE(counting->focusReads - reads, 4) << c.what;
    }
    // A modifier's press (the trigger's own, before its tap arrives) is no stir.
    rest();
    desktop.pressKey(true);
    env.runPending();
    EXPECT_TRUE(pill->resting());

    // At rest a change nobody's input made is still seen within one slow tick, and so is the owner
    // window going away.
    ASSERT_TRUE(surface->visible);
    const int docks = surface->docks;
    select(0, 5);
    advance(TypingPill::kRestTick.count());
    EXPECT_GT(surface->docks, docks);
    const int hides = surface->instantHides;
    busy = true;  // no probe shows it again: only the owner watch may hide it
    desktop.setWindowOnScreen(window, false);
    advance(TypingPill::kRestTick.count());
    EXPECT_FALSE(surface->visible);
    EXPECT_EQ(surface->instantHides, hides + 1);
    platform::Accessibility::install(desktop.accessibility());
}

TEST_F(Pill, ACaretAskedForOnlyStandsWithinItsWindow) {
    pill->start();
    pill->tap(1);
    settle();
    ASSERT_TRUE(surface->visible);
    advance(1.3);  // past the 1.2 s: no selection, no caret wanted: the next probe hides it
    EXPECT_FALSE(surface->visible);
    EXPECT_EQ(surface->fades, 1);
}

TEST_F(Pill, ASingleTapRestsAfterAMomentUnlessHovered) {
    pill->start();
    showBySelection();
    for (bool hovered : {false, true}) {
        surface->hovered = hovered;
        pill->tap(1);
        EXPECT_EQ(surface->currentLook, PillLook::keys);
        advance(0.89);
        EXPECT_EQ(surface->currentLook, PillLook::keys);
        advance(0.02);
        EXPECT_EQ(surface->currentLook, hovered ? PillLook::keys : PillLook::word) << hovered;
    }
    surface->hovered = false;
    pill->tap(2);  // a second tap: the rewrite takes over, nothing rests
    advance(2);
    EXPECT_EQ(surface->currentLook, PillLook::keys);
    EXPECT_EQ(surface->lights, (std::vector<int>{1, 1, 2}));
}

// --- the selection gate

TEST_F(Pill, ASelectionShowsOnlyOnceItHoldsStillWithTheButtonUp) {
    pill->start();
    select(6, 5);
    desktop.pressLeft({300, 500});
    advance(2);  // ten probes, the button held
    EXPECT_FALSE(surface->visible);
    desktop.releaseLeft({340, 500});
    advance(0.2);
    EXPECT_TRUE(surface->visible);

    // Without a hold: the first probe of a new selection notes it, the second shows the pill.
    pill->handOff();
    pill->panelReturned();
    select(0, 5);
    advance(0.2);
    EXPECT_FALSE(surface->visible);
    advance(0.2);
    EXPECT_TRUE(surface->visible);
    EXPECT_EQ(surface->currentLook, PillLook::word);
}

TEST_F(Pill, APlacementIsLoggedOnceWhileItStaysTheSame) {
    pill->start();
    showBySelection();
    advance(2);
    EXPECT_EQ(count(logText(), "pill: placed by com.example.notes selection"), 1u) << logText();
    select(0, 5);
    advance(0.4);
    EXPECT_EQ(count(logText(), "pill: placed by "), 2u) << logText();
}

// --- the owner window

TEST_F(Pill, TheOwnerWindowGoingAwayHidesThePillAtOnceUnlessHovered) {
    pill->start();
    showBySelection();
    ASSERT_TRUE(pill->ownerWindow());
    busy = true;  // the ticks stand still: only the owner watch may hide the pill
    // Minimised, or moved to another desktop, while hovered: it stays; then unhovered: gone at once.
    surface->hovered = true;
    desktop.setWindowOnScreen(window, false);
    advance(0.1);
    EXPECT_TRUE(surface->visible);
    surface->hovered = false;
    advance(0.1);
    EXPECT_FALSE(surface->visible);
    EXPECT_EQ(surface->instantHides, 1);
    EXPECT_FALSE(pill->ownerWindow());

    desktop.setWindowOnScreen(window, true);
    busy = false;
    advance(0.4);
    ASSERT_TRUE(surface->visible);
    busy = true;
    desktop.destroy(window);  // closed
    advance(0.1);
    EXPECT_FALSE(surface->visible);
    EXPECT_EQ(surface->instantHides, 2);
}

TEST_F(Pill, AnotherApplicationBroughtForwardHidesThePillEvenWhenHovered) {
    pill->start();
    showBySelection();
    busy = true;
    surface->hovered = true;
    surface->cardHovered = true;
    desktop.setFrontmost(kOther);
    env.runPending();
    EXPECT_FALSE(surface->visible);
    EXPECT_EQ(surface->instantHides, 1);
    EXPECT_FALSE(pill->ownerWindow());
}

TEST_F(Pill, ThePillAttachesToTheFrontWindowOfTheProcessItStandsIn) {
    const auto windowOf = [](std::int32_t pid) {
        std::optional<std::uint32_t> number;
        for (const auto& w : platform::Screens::current()->windows())
            if (w.ownerPid == pid && !number) number = w.number;
        return number;
    };
    pill->start();
    showBySelection();
    EXPECT_EQ(pill->ownerWindow(), windowOf(kNotes));
    advance(1);
    EXPECT_EQ(pill->ownerWindow(), windowOf(kNotes));  // the same process: the watch goes on

    // Another application with a selection of its own: a new owner.
    const auto otherField = desktop.addTextField(desktop.addWindow(kOther, {.title = "Reply"}),
                                                 {.text = "see you soon", .selection = Range16{4, 3}});
    desktop.focus(otherField);
    desktop.setFrontmost(kOther);
    advance(0.6);
    ASSERT_TRUE(surface->visible);
    EXPECT_EQ(pill->ownerWindow(), windowOf(kOther));
}

TEST(PillOwner, TheFrontWindowIsTheFirstOrdinaryOneOfTheProcess) {
    FixtureEnvironment env;
    FixtureDesktop desktop(env.clockPtr());
    desktop.install();
    desktop.addApp({.pid = 9, .bundleID = "com.example.a", .name = "A"});
    desktop.addWindow(9, {.title = "palette", .layer = 3});
    desktop.addWindow(9, {.title = "main"});
    std::optional<std::uint32_t> ordinary;
    for (const auto& w : platform::Screens::current()->windows())
        if (w.ownerPid == 9 && w.layer == 0) ordinary = w.number;
    EXPECT_EQ(TypingPill::frontWindow(9), ordinary);
    EXPECT_FALSE(TypingPill::frontWindow(10));
}

// --- the caret panel's hand-over

TEST_F(Pill, AnAnswerAfterTheHandOffIsDroppedAndTheNextTickAfterTheReturnMayShow) {
    pill->start();
    showBySelection();
    ASSERT_TRUE(pill->home());
    pill->tick();  // a probe in flight…
    ASSERT_TRUE(pill->asking());
    pill->handOff();  // …when the caret panel appears
    EXPECT_FALSE(surface->visible);
    EXPECT_FALSE(pill->home());
    settle();
    EXPECT_FALSE(pill->asking());
    EXPECT_FALSE(surface->visible);
    // The panel held up for a while, with keys and clicks about it: the pill's timers sleep.
    desktop.pressKey();
    surface->callbacks.pillHover(false);
    pill->tap(1);
    EXPECT_LE(env.advance(Seconds(8)), 2u) << "tasks run while handed off";
    EXPECT_FALSE(surface->visible);  // no tick probes while handed off
    pill->panelReturned();
    EXPECT_FALSE(pill->handedOff());
    EXPECT_FALSE(pill->resting());
    advance(0.2);
    EXPECT_TRUE(surface->visible);
}

TEST_F(Pill, ABusyCaretPanelKeepsThePillAway) {
    pill->start();
    busy = true;
    select(6, 5);
    advance(2);
    EXPECT_FALSE(surface->visible);
    EXPECT_FALSE(pill->asking());
}

// --- selection gestures

TEST_F(Pill, GesturesKeepWhereAMouseSelectionEnded) {
    struct Case {
        const char* what;
        Point press;
        int clicks;
        Point release;
        std::optional<Point> tip;
    } cases[] = {
        {"drag to the right", {100, 500}, 1, {300, 505}, Point{300, 505}},
        {"drag to the left", {300, 500}, 1, {100, 503}, Point{300, 500}},
        {"drag downwards", {300, 500}, 1, {100, 400}, Point{100, 400}},
        {"drag upwards", {100, 400}, 1, {300, 500}, Point{100, 400}},
        {"double click", {200, 500}, 2, {200, 500}, Point{200, 500}},
        {"plain click", {200, 500}, 1, {203, 502}, std::nullopt},
    };
    pill->start();
    for (const auto& c : cases) {
        desktop.pressLeft(c.press, c.clicks);
        desktop.releaseLeft(c.release);
        env.runPending();
        EXPECT_EQ(pill->selectionTip(), c.tip) << c.what;
    }
    desktop.pressLeft({100, 500});
    desktop.releaseLeft({300, 500});
    desktop.pressKey(true);  // a modifier (the trigger's own tap) leaves the tip
    env.runPending();
    EXPECT_EQ(pill->selectionTip(), (Point{300, 500}));
    desktop.pressKey();  // typing moves on
    env.runPending();
    EXPECT_FALSE(pill->selectionTip());
}

// --- the card's actions

TEST_F(Pill, TheCardHidesHereMovesAndTurnsOff) {
    pill->start();
    showBySelection();
    surface->callbacks.moreHover(true);
    EXPECT_TRUE(surface->cardVisible);
    surface->callbacks.move();
    EXPECT_EQ(Settings::pillSpot("com.example.notes"), surface->moveSpot.value_or(PillSpot::auto_));
    EXPECT_NE(Settings::pillSpot("com.example.notes"), PillSpot::auto_);
    EXPECT_NE(logText().find("pill: moved to "), std::string::npos);
    surface->callbacks.hideHere();
    EXPECT_EQ(Settings::pillHiddenApps(), (std::set<std::string>{"com.example.notes"}));
    EXPECT_FALSE(surface->visible);
    advance(2);
    EXPECT_FALSE(surface->visible);  // hidden in this application

    surface->callbacks.turnOff();
    EXPECT_FALSE(Settings::showPill());
}

TEST_F(Pill, WithoutAnIdentifierHideHereAndMoveDoNothingButTurnOffWorks) {
    constexpr std::int32_t kNameless = 503;
    desktop.addApp({.pid = kNameless, .bundleID = std::nullopt, .name = "Scratch"});
    const auto w = desktop.addWindow(kNameless, {.title = "Scratch"});
    const auto f = desktop.addTextField(w, {.text = "some words here", .frame = {120, 300, 500, 120}});
    desktop.focus(f);
    desktop.setFrontmost(kNameless);
    pill->start();
    desktop.setText(f, "some words here", Range16{5, 5});
    advance(0.5);
    ASSERT_TRUE(surface->visible);
    surface->callbacks.moreHover(true);
    surface->callbacks.hideHere();
    surface->callbacks.move();
    EXPECT_TRUE(Settings::pillHiddenApps().empty());
    EXPECT_EQ(Settings::pillSpot(""), PillSpot::auto_);
    EXPECT_FALSE(surface->moveSpot);
    EXPECT_TRUE(surface->visible);
    const auto log = logText();
    EXPECT_EQ(count(log, "pill: hide here ignored: the application has no identifier"), 1u) << log;
    EXPECT_EQ(count(log, "pill: move ignored: the application has no identifier"), 1u) << log;

    surface->callbacks.turnOff();
    EXPECT_FALSE(Settings::showPill());
    EXPECT_FALSE(surface->visible);
    advance(1);
    EXPECT_FALSE(pill->asking());  // nothing is probed while it is off
    EXPECT_FALSE(surface->visible);
}

TEST_F(Pill, AClickOrdersTheCardOutAndFiresOnce) {
    int fired = 0;
    pill->onFire = [&] { ++fired; };
    pill->start();
    showBySelection();
    surface->callbacks.moreHover(true);
    ASSERT_TRUE(surface->cardVisible);
    Trail::clearForTesting();
    surface->callbacks.clicked();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(surface->cardVisible);
    ASSERT_FALSE(Trail::lines().empty());
    EXPECT_TRUE(Trail::lines().back().ends_with(" pill: clicked")) << Trail::lines().back();
}

}  // namespace
}  // namespace scrivlet::panel
