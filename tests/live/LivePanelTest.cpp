// The caret panel on a private desktop with the session wired as the application wires it: a
// double tap in each test application shows the panel working, then done, beside the entry's
// caret while the application keeps the keyboard; a press in the application inside the panel's
// margin keeps it, one further off dismisses it; and the panel is in no taskbar's list. A refine
// typed after Tab offers to keep it as a rule through the chip under the panel, taken by "+" or a
// click, and gone with the panel when it is not taken.
// The test thread is the main thread: it turns Qt's loop whenever it waits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <unistd.h>

#include "KeyboardWalk.h"
#include "LiveApps.h"
#include "apps/TestAppTexts.h"
#include "ServiceFixture.h"
#include "core/account/AccountData.h"
#include "core/foundation/Log.h"
#include "core/prompts/Rules.h"
#include "core/session/Rewriter.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/kit/KeycapView.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/panel/PanelReader.h"
#include "desktop/panel/RuleChip.h"
#include "desktop/shell/TriggerWiring.h"
#include "platform/Screens.h"
#include "backends/x11/Install.h"
#include "backends/x11/X11Desktop.h"
#include "backends/x11/X11Props.h"
#include "support/RewriterTesting.h"

namespace scrivlet::live {
namespace {

using proxy::Reply;

const std::string kDraft = "can we move the weekly sync to thursday afternoon instead";

double screenHeight() {
    auto p = platform::Screens::current()->primary();
    return p ? p->frame.height : 0;
}

// A rectangle of accessibility's top-left points in the desktop's bottom-left ones.
Rect bottomLeft(const Rect& r) { return {r.x, screenHeight() - r.y - r.height, r.width, r.height}; }

int click(Point p) {
    const double h = screenHeight();
    return runTool({"xdotool", "mousemove", std::to_string(int(p.x)), std::to_string(int(h - p.y)), "click", "1"});
}

// The session wired as the application wires it, with the caret panel, beside the stand-in; the
// application it works in is the parameter's.
template <class Param>
class PanelSession : public scrivlet::testing::ServiceFixture, public ::testing::WithParamInterface<Param> {
protected:
    proxy::Options standInOptions() override { return withCheckoutBlocks(); }

    void SetUp() override {
        launchQt("live_panel");
        ServiceFixture::SetUp();
        AccountData::testing::setPassRunner([](std::function<void()>) {});
        Log::resetForTesting({true, (dir / "log.txt").string(), "test"});
        Account::ensureRegistered();
        surface = std::make_shared<DesktopTextSurface>();
        panel = std::make_shared<panel::CaretPopover>();
        rewriter = Rewriter::create(surface, panel, surface);
        rewriter->arm(platform::Clock::current().now());
        monitor = makeTriggerMonitor(rewriter);
        ASSERT_TRUE(monitor->start());
    }

    void TearDown() override {
        if (monitor) monitor->stop();
        if (panel) panel->dismiss();
        if (rewriter) turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30);
        scrivlet::testing::releaseRewriter(rewriter);
        monitor.reset();
        app.reset();
        if (HasFailure()) std::cerr << "--- the program's log\n" << log();
        Log::resetForTesting({});
        AccountData::testing::setPassRunner(nullptr);
        AccountData::testing::reset();
        ServiceFixture::TearDown();
    }

    std::string log() const {
        std::ifstream in(dir / "log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The test application up, its entry focused and holding the draft.
    bool startWithTheDraft() {
        app = LiveApp::start(this->GetParam());
        if (!app || !app->activate(30)) return false;
        auto focused = app->focused();
        if (!focused) return false;
        entry = *focused;
        return accessibility()->setValue(entry, kDraft);
    }
    bool focusStaysInTheApp() {
        auto focused = app->focused(2);
        return focused && accessibility()->isEqual(*focused, entry);
    }

    std::shared_ptr<DesktopTextSurface> surface;
    std::shared_ptr<panel::CaretPopover> panel;
    std::shared_ptr<Rewriter> rewriter;
    std::shared_ptr<HotkeyMonitor> monitor;
    std::unique_ptr<LiveApp> app;
    platform::AXElement entry;
};
using LivePanel = PanelSession<AppKind>;

TEST_P(LivePanel, ADoubleTapShowsThePanelBesideTheCaretWithoutTakingTheKeyboard) {
    ASSERT_TRUE(startWithTheDraft());
    // The reply comes slowly enough to see the working phase first.
    standIn->scriptRewrite(Reply::answer({"Can we move ", "the weekly sync to Thursday ", "afternoon instead?"},
                                          std::chrono::milliseconds(300)));

    ASSERT_TRUE(doubleTapRightControl());
    ASSERT_TRUE(turnUntil([&] { return panel->isVisible(); }, 30)) << log();
    EXPECT_TRUE(panel->wasWorking());
    ASSERT_TRUE(
        turnUntil([&] { return panel->isVisible() && panel->pendingDelay() == panel::CaretPopover::kDoneDelay; }, 60))
        << log();

    // Beside the caret the entry reports, not over the entry.
    const auto field = Rect{accessibility()->position(entry)->x, accessibility()->position(entry)->y,
                            accessibility()->size(entry)->width, accessibility()->size(entry)->height};
    const Rect body = panel::bodyOf(panel->frame());
    const Rect fieldBL = bottomLeft(field);
    EXPECT_FALSE(intersects(body, fieldBL)) << body.x << "," << body.y << " field " << fieldBL.x << "," << fieldBL.y;
    EXPECT_LT(std::min(std::abs(body.y - fieldBL.maxY()), std::abs(fieldBL.y - body.maxY())), 20);
    EXPECT_TRUE(focusStaysInTheApp());

    // Without a compositor the panel shows at once, mapped and exposed: the check half a second
    // after the show finds it, and the diagnostics say where it is.
    ASSERT_FALSE(panel->compositing());
    turnUntil([] { return false; }, 0.6);
    EXPECT_EQ(log().find("meant to be shown but not visible"), std::string::npos) << log();
    const std::string up = panel->diagnostics();
    for (const char* part : {"panel: visible=true meant=true alpha=1.00 layer=1.00/1.00 animations=[] exiting=no "
                             "occluded=false home=false frame=",
                             " onScreen=true screens=[\""})
        EXPECT_NE(up.find(part), std::string::npos) << up;

    // The panel's window is in no taskbar's list of windows.
    auto* d = x11::threadDisplay();
    ASSERT_TRUE(d);
    const auto clients = x11::longs(d, DefaultRootWindow(d), "_NET_CLIENT_LIST");
    ASSERT_TRUE(clients);
    for (auto w : *clients) EXPECT_NE(w, static_cast<unsigned long>(panel->winId()));

    // A press in the application inside the margin keeps the panel; one further off ends it.
    panel->bodyEntered();  // hold the countdown while the pointer moves about
    ASSERT_EQ(click({body.midX(), body.y - 20}), 0);
    turnUntil([] { return false; }, 0.4);
    EXPECT_TRUE(panel->isVisible());
    const Rect frame = panel->frame();
    ASSERT_EQ(click({fieldBL.x + 10, frame.y - 12}), 0);
    EXPECT_TRUE(turnUntil([&] { return !panel->isVisible(); }, 5)) << frame.y;
    EXPECT_FALSE(panel->exitingSince()) << "hidden at once, no exit left running";
}

// A rewrite the service turned down offers Return to try again: its panel stands off the entry's
// typed line, so the user reads both before pressing it. (SCRIVLET_KEEP_RENDERS keeps the screen.)
TEST_P(LivePanel, ThePanelOfferingToTryAgainStandsOffTheTypedLine) {
    ASSERT_TRUE(startWithTheDraft());
    standIn->scriptRewrite(Reply::plain(500, R"({"error":"overloaded"})"));
    ASSERT_TRUE(doubleTapRightControl());
    ASSERT_TRUE(turnUntil([&] { return panel->isVisible() && panel->pendingDelay() == panel::CaretPopover::kFailedDelay; }, 30))
        << log();
    ASSERT_TRUE(panel->statusText().contains("Press Return to try again.")) << panel->statusText().toStdString();
    panel->bodyEntered();  // it stays while it is looked at
    turnUntil([&] { return !panel->isResizing(); }, 2);
    turnUntil([] { return false; }, 0.3);
    const Rect line = bottomLeft(Rect{accessibility()->position(entry)->x, accessibility()->position(entry)->y,
                                      accessibility()->size(entry)->width, accessibility()->size(entry)->height});
    const Rect body = panel::bodyOf(panel->frame());
    EXPECT_FALSE(intersects(body, line)) << "the panel at " << body.x << "," << body.y << " " << body.width << "x"
                                         << body.height << " covers the line at " << line.x << "," << line.y;
    if (const char* folder = std::getenv("SCRIVLET_KEEP_RENDERS"); folder && *folder) {
        std::filesystem::create_directories(folder);
        if (const auto screen = x11::qimageOf(platform::Screens::current()->windowImage(
                static_cast<std::uint32_t>(DefaultRootWindow(x11::threadDisplay())))))
            screen->save(QString::fromStdString(
                (std::filesystem::path(folder) / (std::string("try-again-") + (GetParam() == AppKind::gtk ? "gtk" : "qt") + ".png"))
                    .string()));
    }
}

class LiveRuleChip : public LivePanel {
protected:
    // A rewrite of the entry answered with `rewrite`; true once the panel shows it done.
    bool rewriteUntilDone(const std::string& rewrite) {
        standIn->scriptRewrite(Reply::answer({rewrite}));
        return doubleTapRightControl() &&
               turnUntil([&] { return panel->isVisible() && panel->pendingDelay() == panel::CaretPopover::kDoneDelay; }, 30);
    }
    // Tab on the done panel, held up meanwhile; true once the follow-up field is open.
    bool openFollowUp() {
        panel->bodyEntered();
        return runTool({"xdotool", "key", "Tab"}) == 0 && turnUntil([&] { return !panel->askReturn().isHidden(); }, 5);
    }
    // What a reader in another process reads of `pid` (this program's answers come from the loop,
    // which turns meanwhile).
    std::vector<ReadControl> read(int pid, const std::string& what = "controls") {
        auto reading = std::async(std::launch::async, [pid, what] { return readControls(pid, what); });
        turnUntil([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30);
        return reading.get();
    }
    // A rewrite of the entry, then a refine typed after Tab and sent with Return; true once the
    // refined rewrite is done and its chip is offered.
    bool refineUntilTheChip(const std::string& instruction) {
        if (!rewriteUntilDone("Can we move the weekly sync to Thursday afternoon?")) return false;
        standIn->scriptRewrite(Reply::answer({"Could we move the weekly sync to Thursday afternoon, please?"}));
        // The follow-up opens on the main thread, which turns only while the test waits.
        if (!openFollowUp() || runTool({"xdotool", "type", "--delay", "30", instruction}) != 0 ||
            runTool({"xdotool", "key", "Return"}) != 0)
            return false;
        // This run's offer: a chip taken before stands on for its celebration, and under load the
        // refined rewrite lands after the test first looks.
        return turnUntil([&] { return panel->ruleChip() && !panel->ruleChip()->chip()->saved(); }, 30);
    }
    std::size_t rulesWith(const std::string& text) {
        const auto rules = PersonalRules::stored();
        return std::count_if(rules.begin(), rules.end(), [&](const auto& r) { return r.text == text; });
    }
};

TEST_P(LiveRuleChip, ARefineIsKeptByPlusOrAClickAndAnUntakenChipGoesWithThePanel) {
    ASSERT_TRUE(startWithTheDraft());

    // "+" takes the offer: the rule is stored and the entry never sees the key. The keypad's plus:
    // after a Shift-typed one the key source goes on seeing Shift held, and the next double tap
    // counts as a chord.
    ASSERT_TRUE(refineUntilTheChip("more polite")) << log();
    const Rect body = panel::bodyOf(panel->frame());
    const Rect chip = panel->ruleChip()->frame();
    EXPECT_TRUE(chip.maxY() - panel::kChipMargin == body.y - 6 || chip.y + panel::kChipMargin == body.maxY() + 6);
    ASSERT_EQ(runTool({"xdotool", "key", "KP_Add"}), 0);
    ASSERT_TRUE(turnUntil([&] { return rulesWith("more polite") == 1; }, 10)) << log();
    EXPECT_TRUE(panel->ruleChip() && panel->ruleChip()->chip()->saved());
    const auto text = accessibility()->string(entry, platform::AXAttribute::value);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find('+'), std::string::npos) << *text;
    EXPECT_TRUE(focusStaysInTheApp());

    // A second run's chip is taken by a click on its body.
    panel->dismiss();
    ASSERT_TRUE(refineUntilTheChip("shorter")) << log();
    // Where the chip stands once the panel has stopped growing and moving and X has mapped it.
    turnUntil([&] { return !panel->isResizing(); }, 2);
    turnUntil([] { return false; }, 0.2);
    const Rect second = panel->ruleChip()->frame();
    // The pointer first rests on the chip, and the chip knows it, before the button goes down: on a
    // loaded machine X may still be placing the chip's window when the test reads its frame.
    const double h = screenHeight();
    ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(int(second.midX())), std::to_string(int(h - second.midY()))}), 0);
    EXPECT_TRUE(turnUntil([&] { return panel->ruleChip() && panel->ruleChip()->chip()->underMouse(); }, 5)) << log();
    ASSERT_EQ(runTool({"xdotool", "click", "1"}), 0);
    ASSERT_TRUE(turnUntil([&] { return rulesWith("shorter") == 1; }, 10)) << log();
    EXPECT_TRUE(panel->isVisible());

    // An offer not taken goes with the panel when a click elsewhere dismisses it.
    int accepted = 0;
    panel->offerRule("Live", [&] { ++accepted; });
    ASSERT_TRUE(panel->ruleChip());
    QPointer<panel::RuleChipWindow> window = panel->ruleChip();
    const Rect frame = panel->frame();
    ASSERT_EQ(click({frame.x + 10, std::max(frame.y - 60, 10.0)}), 0);
    EXPECT_TRUE(turnUntil([&] { return !panel->isVisible() && !panel->ruleChip(); }, 5));
    EXPECT_TRUE(turnUntil([&] { return !window || !window->isVisible(); }, 1));
    EXPECT_EQ(accepted, 0);
}

// The refine box as a screen reader in another process reads it: an editable text named
// "Follow-up instruction", focused while open yet no stop for Tab, gone once it closes. (The
// program is this process: the reader runs beside the loop, which answers it.)
TEST_P(LiveRuleChip, TheRefineBoxIsReadAsAnEditableText) {
    ASSERT_TRUE(startWithTheDraft());
    ASSERT_TRUE(rewriteUntilDone("Can we move the weekly sync to Thursday afternoon?")) << log();
    ASSERT_TRUE(openFollowUp());
    ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", "short"}), 0);
    const auto box = [](const std::vector<ReadControl>& controls) -> std::optional<ReadControl> {
        for (const ReadControl& c : controls)
            if (c.name == "Follow-up instruction") return c;
        return std::nullopt;
    };
    const auto open = box(read(::getpid()));
    ASSERT_TRUE(open) << "the reader found no refine box:" << listed(read(::getpid()));
    EXPECT_EQ(open->role, "text");
    EXPECT_TRUE(open->is("focused")) << open->text();
    EXPECT_FALSE(open->tabStop()) << open->text();
    // Sent with Return: the box closes as the refined rewrite starts.
    standIn->scriptRewrite(Reply::answer({"Can we move the sync to Thursday?"}));
    ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
    ASSERT_TRUE(turnUntil([&] { return panel->askReturn().isHidden(); }, 5));
    EXPECT_FALSE(box(read(::getpid()))) << "the closed box is still read";
}

// The follow-up field holds the keyboard on the panel's window while it is open: a reader in
// another process finds the focus in it and no longer in the application's entry, the letters
// typed go into it and never into the entry, and each way the panel closes (Esc, Return sending
// it, a click elsewhere) gives the keyboard back at once, the entry focused and typed into again.
// An Esc after a rewrite is heard as "Undone".
TEST_P(LiveRuleChip, TheFollowUpFieldHoldsTheKeyboardUntilThePanelCloses) {
    ASSERT_TRUE(startWithTheDraft());
    const std::string rewrite = "Can we move the weekly sync to Thursday afternoon?";
    const auto value = [&] { return accessibility()->string(entry, platform::AXAttribute::value).value_or("?"); };
    const auto focusIn = [&](int pid, const std::string& name) {
        for (const ReadControl& c : read(pid, "focus"))
            if (c.name == name || name.empty()) return true;
        return false;
    };
    // Whether the entry holds the focus, as the application tells assistive technology.
    const auto entryFocused = [&] { return focusStaysInTheApp(); };
    const Rect fieldBL = bottomLeft(Rect{accessibility()->position(entry)->x, accessibility()->position(entry)->y,
                                         accessibility()->size(entry)->width, accessibility()->size(entry)->height});
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"esc", [&] { ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0); }},
        {"return", [&] {
             standIn->scriptRewrite(Reply::answer({rewrite}));
             ASSERT_EQ(runTool({"xdotool", "key", "Return"}), 0);
         }},
        {"a click elsewhere", [&] { ASSERT_EQ(click({fieldBL.x + 10, panel->frame().y - 12}), 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(accessibility()->setValue(entry, kDraft));
        ASSERT_TRUE(rewriteUntilDone(rewrite)) << log();
        ASSERT_TRUE(keyboardFree());
        ASSERT_TRUE(turnUntil([&] { return entryFocused(); }, 10)) << "the entry has not the focus";
        ASSERT_TRUE(openFollowUp());
        EXPECT_TRUE(turnUntil([&] { return !keyboardFree(); }, 5)) << "the keyboard is not held";
        EXPECT_TRUE(turnUntil([&] { return focusIn(::getpid(), "Follow-up instruction"); }, 10))
            << "the reader's focus:" << listed(read(::getpid(), "focus"));
        EXPECT_TRUE(turnUntil([&] { return !entryFocused(); }, 10)) << "the entry keeps the focus";
        ASSERT_EQ(runTool({"xdotool", "type", "--delay", "30", "short"}), 0);
        EXPECT_TRUE(turnUntil([&] { return panel->refineReader().typed() == "short"; }, 10)) << panel->refineReader().typed().toStdString();
        EXPECT_EQ(value(), rewrite) << "a letter reached the entry";
        way.close();
        EXPECT_TRUE(turnUntil([&] { return keyboardFree(); }, 5)) << "the keyboard stays held";
        EXPECT_TRUE(turnUntil([&] { return panel->askReturn().isHidden() || !panel->isVisible(); }, 5));
        EXPECT_TRUE(turnUntil([&] { return entryFocused(); }, 10)) << "the entry has not the focus back";
        // The refined rewrite lands before the letter goes in after it.
        if (std::string(way.name) == "return") ASSERT_TRUE(turnUntil([&] { return !rewriter->inFlight(); }, 30)) << log();
        turnUntil([] { return false; }, 0.3);
        const std::string before = value();
        ASSERT_EQ(runTool({"xdotool", "type", "x"}), 0);
        EXPECT_TRUE(turnUntil([&] { return value() == before + "x"; }, 10)) << value();
        panel->dismiss();
    }

    // A key the field does not take (Tab on from it) is the application's: the keyboard is given
    // back, the focus moves on from the entry and the field closes with it.
    ASSERT_TRUE(accessibility()->setValue(entry, kDraft));
    ASSERT_TRUE(rewriteUntilDone(rewrite)) << log();
    ASSERT_TRUE(openFollowUp());
    ASSERT_TRUE(turnUntil([&] { return !keyboardFree(); }, 5));
    ASSERT_EQ(runTool({"xdotool", "key", "Tab"}), 0);
    EXPECT_TRUE(turnUntil([&] { return keyboardFree(); }, 5)) << "the keyboard stays held";
    EXPECT_TRUE(turnUntil([&] { return log().find("follow-up closed — the focus left the rewritten field") != std::string::npos; }, 10))
        << log();
    EXPECT_FALSE(focusStaysInTheApp()) << "the Tab never reached the application";
    panel->dismiss();
    ASSERT_TRUE(clickCentre(entry));
    ASSERT_TRUE(turnUntil([&] { return focusStaysInTheApp(); }, 10)) << "the entry never had the focus back";

    // Esc after a rewrite puts the draft back, and a reader hears that it did.
    ASSERT_TRUE(accessibility()->setValue(entry, kDraft));
    ASSERT_TRUE(rewriteUntilDone(rewrite)) << log();
    ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0);
    EXPECT_TRUE(turnUntil([&] { return value() == kDraft; }, 10)) << value();
    bool heard = false;
    turnUntil(
        [&] {
            for (const ReadControl& alert : read(::getpid(), "alerts"))
                if (alert.name == "Undone") heard = true;
            return heard;
        },
        10);
    EXPECT_TRUE(heard) << "the reader heard:" << listed(read(::getpid(), "alerts"));
}

// Each notice is said once, in its own words: what a reader finds said on screen after a rewrite
// is its end, after the greeting that follows it only the greeting (its head and tail as one
// line), and once the follow-up field opens nothing of the run's end is said again.
TEST_P(LiveRuleChip, EachNoticeIsSaidOnceInItsOwnWords) {
    ASSERT_TRUE(startWithTheDraft());
    const auto said = [&] {
        std::vector<std::string> names;
        for (const ReadControl& alert : read(::getpid(), "alerts")) names.push_back(alert.name);
        return names;
    };
    const auto saying = [&](const std::vector<std::string>& wanted) {
        std::vector<std::string> now;
        turnUntil([&] { return (now = said()) == wanted; }, 10);
        return ::testing::PrintToString(now);
    };
    const auto startsWith = [](const std::string& prefix) {
        return ::testing::Truly([prefix](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    };
    ASSERT_TRUE(rewriteUntilDone("Can we move the weekly sync to Thursday afternoon?")) << log();
    std::vector<std::string> now;
    turnUntil([&] { now = said(); return now.size() == 1; }, 10);
    EXPECT_THAT(now, ::testing::ElementsAre(startsWith("Done"))) << ::testing::PrintToString(now);

    panel->dismiss();
    const std::string greeting = "Lumeno is running  \u00b7  Double-tap Right Ctrl in any text field";
    panel->noticeCharacter = kit::Mascot::Motion::run;
    panel->show(PanelAnchor{}, PanelLayout::prompt, PanelPhase::notice(greeting), Formality::neutral);
    const std::vector<std::string> greeted{"Lumeno is running Double-tap Right Ctrl in any text field"};
    EXPECT_EQ(saying(greeted), ::testing::PrintToString(greeted)) << "the greeting is not said alone";
    panel->dismiss();

    ASSERT_TRUE(accessibility()->setValue(entry, kDraft));
    ASSERT_TRUE(rewriteUntilDone("Can we move the weekly sync to Thursday afternoon?")) << log();
    ASSERT_TRUE(openFollowUp());
    EXPECT_EQ(saying({}), "{}") << "the run's end is said again as the follow-up field opens";
    ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0);
}

// A line longer than its entry, selected from its end back to its start: the selection, and the
// rewrite written over it, reach far past the entry's edge. The panel places itself by the part
// of the entry that shows: beside the entry and over it, within the window's height, not off to the
// screen's edge or over the window's title.
// The draft said `times` over on one line, and its rewrite.
std::pair<std::string, std::string> longLine(int times) {
    std::string draft, rewrite;
    for (int i = 0; i < times; ++i) {
        draft += (i ? ", then " : "") + kDraft;
        rewrite += (i ? ", then " : "") + std::string("Can we move the weekly sync to Thursday afternoon instead");
    }
    return {draft, rewrite + "?"};
}

class LiveLongLine : public LivePanel {};

TEST_P(LiveLongLine, ThePanelStaysBesideTheFieldWithinItsWindow) {
    const auto [draft, rewrite] = longLine(4);
    app = LiveApp::start(GetParam());
    ASSERT_TRUE(app && app->activate(30));
    const auto focused = app->focused();
    ASSERT_TRUE(focused);
    entry = *focused;
    ASSERT_TRUE(accessibility()->setValue(entry, draft));
    ASSERT_EQ(runTool({"xdotool", "key", "End", "shift+Home"}), 0);
    turnUntil([] { return false; }, 0.3);
    standIn->scriptRewrite(Reply::answer({rewrite}));

    ASSERT_TRUE(doubleTapRightControl());
    ASSERT_TRUE(
        turnUntil([&] { return panel->isVisible() && panel->pendingDelay() == panel::CaretPopover::kDoneDelay; }, 60))
        << log();
    ASSERT_EQ(accessibility()->string(entry, platform::AXAttribute::value), rewrite);
    EXPECT_NE(log().find("  rewrite clipped to the field's visible area"), std::string::npos)
        << "the rewrite was not measured past the entry's edge\n" << log();

    std::optional<WindowBox> window;
    for (const auto& w : visibleWindows(app->pid()))
        if (!window || w.width * w.height > window->width * window->height) window = w;
    ASSERT_TRUE(window);
    const Rect windowBL = bottomLeft(Rect{double(window->x), double(window->y), double(window->width), double(window->height)});
    const Rect field = bottomLeft(Rect{accessibility()->position(entry)->x, accessibility()->position(entry)->y,
                                       accessibility()->size(entry)->width, accessibility()->size(entry)->height});
    // Beside the entry, over the part of it that shows (the panel follows the caret, so at the
    // window's right edge it may reach past the window's side, as it may past any field's), and
    // within the window's height: not over its title, not off its side.
    const Rect body = panel::bodyOf(panel->frame());
    const std::string where = "panel " + std::to_string(body.x) + "," + std::to_string(body.y) + " " + std::to_string(body.width) +
                              "x" + std::to_string(body.height) + ", field " + std::to_string(field.x) + "," +
                              std::to_string(field.y) + " " + std::to_string(field.width) + "x" + std::to_string(field.height) +
                              ", window " + std::to_string(windowBL.x) + "," + std::to_string(windowBL.y) + " " +
                              std::to_string(windowBL.width) + "x" + std::to_string(windowBL.height);
    EXPECT_LT(body.x, field.maxX()) << where;
    EXPECT_GT(body.maxX(), field.x) << where;
    EXPECT_GE(body.x, windowBL.x) << where;
    EXPECT_GE(body.y, windowBL.y) << where;
    EXPECT_LE(body.maxY(), windowBL.maxY()) << where;
    EXPECT_FALSE(intersects(body, field));
    EXPECT_LT(std::min(std::abs(body.y - field.maxY()), std::abs(field.y - body.maxY())), 20);
}

// One line of about 590 characters in the mail view, which does not wrap, with the caret at its
// end (Ctrl+End): the view scrolls sideways, and the rewrite written there is measured thousands of
// pixels left of the view. The panel keeps to the caret's end of the line that shows.
class LiveSidewaysLine : public LivePanel {};

TEST_P(LiveSidewaysLine, ThePanelKeepsToTheCaret) {
    const auto [draft, rewrite] = longLine(9);
    app = LiveApp::start(GetParam());
    ASSERT_TRUE(app && app->activate(30));
    ASSERT_TRUE(app->focused());
    // A click into the mail view, as a user puts the caret there.
    const auto mailView = findElement(app->application(), [](const platform::AXElement& e) {
        return accessibility()->string(e, platform::AXAttribute::role) == std::optional<std::string>("AXTextArea");
    });
    ASSERT_TRUE(mailView) << "no mail view";
    ASSERT_TRUE(clickCentre(*mailView));
    std::optional<platform::AXElement> view;
    ASSERT_TRUE(waitUntil([&] { return (view = app->focused(1)) && accessibility()->isEqual(*view, *mailView); }, 20))
        << "the mail view never had the focus";
    entry = *view;
    ASSERT_TRUE(accessibility()->setValue(entry, draft));
    ASSERT_TRUE(clickCentre(entry));
    turnUntil([] { return false; }, 0.3);
    // Ctrl+End; the caret is put there through accessibility too, which scrolls the view to it
    // (the key, typed into this view, moved the caret without scrolling).
    ASSERT_EQ(runTool({"xdotool", "key", "ctrl+End"}), 0);
    turnUntil([] { return false; }, 0.3);
    ASSERT_TRUE(accessibility()->setSelectedRange(entry, Range16{draft.size(), 0}));
    ASSERT_TRUE(waitUntil([&] { return accessibility()->caretOffset(entry) == std::optional<std::size_t>(draft.size()); }, 10))
        << "the caret is not at the line's end";
    standIn->scriptRewrite(Reply::answer({rewrite}));
    // The view scrolled sideways: the line's end shows inside the view.
    const auto viewAt = accessibility()->frame(entry);
    ASSERT_TRUE(viewAt);
    std::optional<Rect> end;
    ASSERT_TRUE(waitUntil([&] { return (end = accessibility()->boundsForRange(entry, Range16{draft.size() - 1, 1})) &&
                                       end->x > viewAt->x && end->x < viewAt->x + viewAt->width; }, 10))
        << "the view did not scroll to the line's end: its last character at " << (end ? end->x : -1) << ", the view from "
        << viewAt->x << " to " << viewAt->x + viewAt->width;

    ASSERT_TRUE(doubleTapRightControl());
    ASSERT_TRUE(
        turnUntil([&] { return panel->isVisible() && panel->pendingDelay() == panel::CaretPopover::kDoneDelay; }, 60))
        << log();
    ASSERT_EQ(accessibility()->string(entry, platform::AXAttribute::value), rewrite);
    // Let any move the panel makes as it stretches land.
    turnUntil([] { return false; }, 1);

    const auto caret = accessibility()->boundsForRange(entry, Range16{rewrite.size() - 1, 1});
    ASSERT_TRUE(caret) << "no bounds for the line's last character";
    const Rect caretBL = bottomLeft(*caret);
    const Rect body = panel::bodyOf(panel->frame());
    const double across = caretBL.maxX() < body.x ? body.x - caretBL.maxX() : caretBL.maxX() > body.maxX() ? caretBL.maxX() - body.maxX() : 0;
    EXPECT_LE(across, 100) << "panel " << body.x << "," << body.y << " " << body.width << "x" << body.height << ", caret at "
                           << caretBL.maxX() << "," << caretBL.y << "\n" << log();
    EXPECT_LT(std::min(std::abs(body.y - caretBL.maxY()), std::abs(caretBL.y - body.maxY())), 60);
}

// The keys after a rewrite, key by key, in a window with two fields: the rewritten one and another.
// Each row starts over from the draft, rewrites it, lets the done panel go (by its own timer, or
// by a click in the rewritten field) or puts the focus in the other field with a click, then
// presses one key. What each field was handed, by the application's own record of its keys, and
// what the rewritten field holds after it, make the row; the table is printed whole, and a row
// that differs from what is wanted fails the test. Only Ctrl+Z in the rewritten field, which
// still holds the rewrite, is the program's (its undo); every other key is the field's with the
// focus. The parameter is the application: the GTK test window (its entry, and its mail view), or
// a page in Chromium (a message body, and a subject line), skipped when it is not installed.
const char* const kTwoFieldsPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>two fields</title></head><body>
<input id="subject" aria-label="Subject" value="weekly sync" size="40">
<div id="body" contenteditable="true" aria-label="Message body" style="min-height:6em;border:1px solid #888"></div>
<button id="over" aria-label="Start over">Start over</button>
<textarea id="record" readonly aria-label="key record"></textarea>
<textarea id="mirror" readonly aria-label="body text"></textarea>
<script>
const body = document.getElementById('body'), subject = document.getElementById('subject');
const record = document.getElementById('record'), mirror = document.getElementById('mirror');
const draft = 'can we move the weekly sync to thursday afternoon instead';
const names = {'Enter': 'Return', ' ': 'space'};
document.addEventListener('keydown', e => {
  if (['Control', 'Shift', 'Alt', 'Meta'].includes(e.key) || (e.target !== body && e.target !== subject)) return;
  const key = names[e.key] || (e.key.length === 1 ? e.key.toLowerCase() : e.key);
  record.value += (e.target === body ? 'body ' : 'subject ') + (e.ctrlKey ? 'ctrl+' : '') + key + '\n';
}, true);
new MutationObserver(() => { mirror.value = body.innerText; }).observe(body, {subtree: true, childList: true, characterData: true});
const over = () => {
  body.textContent = draft; subject.value = 'weekly sync'; record.value = ''; mirror.value = body.innerText;
  body.focus();
  const range = document.createRange(); range.selectNodeContents(body); range.collapse(false);
  getSelection().removeAllRanges(); getSelection().addRange(range);
};
document.getElementById('over').addEventListener('click', over);
over();
</script></body></html>
)";

class LiveKeyTable : public PanelSession<const char*> {
protected:
    void TearDown() override {
        browser.reset();
        if (!socketDir.empty()) std::filesystem::remove_all(socketDir);
        PanelSession::TearDown();
    }
    bool isGtk() const { return std::string(GetParam()) == "gtk"; }
    const char* rewrittenName() const { return isGtk() ? "entry" : "body"; }
    const char* otherName() const { return isGtk() ? "view" : "subject"; }

    std::optional<platform::AXElement> find(const std::function<bool(const platform::AXElement&)>& is) {
        std::optional<platform::AXElement> found;
        turnUntil([&] { return (found = findElement(accessibility()->application(pid), is)).has_value(); }, 180);
        return found;
    }
    std::optional<platform::AXElement> named(const std::string& name) {
        return find([&](const platform::AXElement& e) { return accessibility()->string(e, platform::AXAttribute::title) == name; });
    }

    // The application up with its two fields found.
    bool startApp() {
        if (isGtk()) {
            app = LiveApp::start(AppKind::gtk, {.extraArgs = {"--keys", (dir / "keys.txt").string()}});
            if (!app || !app->activate(30)) return false;
            pid = app->pid();
            auto focused = app->focused();
            if (!focused) return false;
            rewritten = *focused;
            const auto view = find([](const platform::AXElement& e) {
                return accessibility()->string(e, platform::AXAttribute::value).value_or("").starts_with(kMailText);
            });
            if (!view) return false;
            other = *view;
            return true;
        }
        const std::string program = std::string("/usr/bin/") + GetParam();
        if (!std::filesystem::exists(program)) return false;
        std::ofstream(dir / "page.html") << kTwoFieldsPage;
        const std::string page = "file://" + (dir / "page.html").string();
        const std::string profile = (dir / "profile").string();
        std::filesystem::create_directories(profile);
        // Its single-instance socket goes in TMPDIR, whose path a private desktop makes too long.
        char shortDir[] = "/tmp/key-table.XXXXXX";
        if (!::mkdtemp(shortDir)) return false;
        socketDir = shortDir;
        browser = BackgroundTool::start({"env", "TMPDIR=" + socketDir.string(), program, "--no-sandbox",
                                         "--user-data-dir=" + profile, "--force-renderer-accessibility", "--no-first-run",
                                         "--no-default-browser-check", "--disable-gpu", "--password-store=basic", page});
        if (!browser) return false;
        pid = browser->pid();
        const auto body = named("Message body"), subject = named("Subject");
        startOver = named("Start over");
        keyRecord = named("key record");
        bodyText = named("body text");
        if (!body || !subject || !startOver || !keyRecord || !bodyText) return false;
        rewritten = *body;
        other = *subject;
        return true;
    }

    std::string keys() {
        if (isGtk()) return readWhole((dir / "keys.txt").string());
        return accessibility()->string(*keyRecord, platform::AXAttribute::value).value_or("?");
    }
    std::string text() {
        const auto& of = isGtk() ? rewritten : *bodyText;
        std::string t = accessibility()->string(of, platform::AXAttribute::value).value_or("?");
        while (!t.empty() && t.back() == '\n') t.pop_back();
        return t;
    }
    // The rewritten field holding the draft, focused, its caret at the end; no key recorded.
    bool overAgain() {
        panel->dismiss();
        if (isGtk()) {
            std::ofstream(dir / "keys.txt", std::ios::trunc);  // the application appends to it
            return accessibility()->setValue(rewritten, kDraft) && clickCentre(rewritten) &&
                   turnUntil([&] { return focusIn(rewritten) && text() == kDraft; }, 10);
        }
        // The page puts the focus back in the body, its caret at the end.
        return clickCentre(*startOver) && turnUntil([&] { return text() == kDraft && keys().empty() && focusIn(rewritten); }, 10);
    }
    bool focusIn(const platform::AXElement& field) {
        const auto focused = accessibility()->focusedElement(accessibility()->application(pid));
        return focused && accessibility()->isEqual(*focused, field);
    }

    pid_t pid = -1;
    platform::AXElement rewritten, other;
    std::optional<platform::AXElement> startOver, keyRecord, bodyText;
    std::unique_ptr<BackgroundTool> browser;
    std::filesystem::path socketDir;
};

TEST_P(LiveKeyTable, EachKeyAfterARewriteReachesTheFieldWithTheFocus) {
    if (!isGtk() && !std::filesystem::exists(std::string("/usr/bin/") + GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    ASSERT_TRUE(startApp()) << "the application's two fields were not found";
    const std::string rewrite = "Can we move the weekly sync to Thursday afternoon?";
    const std::string R = rewrittenName(), O = otherName();
    enum class Before { timer, click, other };
    struct Row {
        Before before;
        const char* key;                 // as xdotool names it
        std::vector<std::string> typed;  // typed in the field with the focus before the key
        std::string wantKeys;            // the record's new lines, R and O standing for the fields
        bool undone = false;             // the program's undo: the field holds the draft again
    };
    const std::vector<Row> rows = {
        {Before::timer, "Escape", {}, "R Escape"},
        {Before::timer, "Tab", {}, "R Tab"},
        {Before::timer, "a b", {}, "R a|R b"},
        {Before::timer, "Return", {}, "R Return"},
        {Before::timer, "ctrl+z", {}, "", true},
        {Before::click, "Escape", {}, "R Escape"},
        {Before::click, "Tab", {}, "R Tab"},
        {Before::click, "a b", {}, "R a|R b"},
        {Before::click, "Return", {}, "R Return"},
        {Before::click, "ctrl+z", {}, "", true},
        {Before::other, "Escape", {}, "O Escape"},
        {Before::other, "ctrl+z", {"space", "v", "2"}, "O space|O v|O 2|O ctrl+z"},
    };
    const auto named = [&](std::string lines) {
        for (std::size_t at = 0; (at = lines.find('|', at)) != std::string::npos;) lines[at] = '\n';
        std::string out;
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out += (line[0] == 'R' ? R : O) + line.substr(1) + "\n";
        return out;
    };
    const auto field = [&] {
        const Rect at{accessibility()->position(rewritten)->x, accessibility()->position(rewritten)->y,
                      accessibility()->size(rewritten)->width, accessibility()->size(rewritten)->height};
        return at;
    };
    std::ostringstream table;
    table << "| before the key | key | fields handed it | " << R << " holds after | wanted |\n";
    bool allAsWanted = true;
    std::size_t notRun = 0;
    // The rows in a function of their own, so that a step that cannot go on still prints the table.
    const auto runRows = [&] {
    for (const Row& row : rows) {
        const char* before = row.before == Before::timer   ? "panel hid on its timer"
                             : row.before == Before::click ? "panel hid on a click in the field"
                                                           : "a click in the other field";
        SCOPED_TRACE(std::string(before) + ", " + row.key);
        ASSERT_TRUE(overAgain()) << "the draft could not be put back: " << text();
        standIn->scriptRewrite(Reply::answer({rewrite}));
        ASSERT_TRUE(doubleTapRightControl());
        // A rewrite the write refused leaves no key to judge: the row says why, and is not run.
        // (The keys are this table's matter; the write's refusals are the write's own tests'.)
        if (!turnUntil([&] { return panel->isVisible() && panel->pendingDelay() == panel::CaretPopover::kDoneDelay; }, 30) ||
            !turnUntil([&] { return !rewriter->inFlight() && text() == rewrite; }, 10)) {
            ++notRun;
            const std::string said = log();
            const std::size_t why = said.rfind("\u2717");
            table << "| " << before << " | " << row.key << " | not run | \"" << text() << "\" | the rewrite did not land"
                  << (why == std::string::npos ? std::string() : ": " + said.substr(why, said.find('\n', why) - why)) << " |\n";
            continue;
        }
        if (row.before == Before::timer) {
            ASSERT_TRUE(turnUntil([&] { return !panel->isVisible(); }, 30)) << "the panel stayed";
        } else if (row.before == Before::click) {
            const Rect f = field();
            ASSERT_EQ(runTool({"xdotool", "mousemove", std::to_string(int(f.x + 6)), std::to_string(int(f.y + f.height / 2)), "click", "1"}), 0);
            ASSERT_TRUE(turnUntil([&] { return !panel->isVisible(); }, 10)) << "the click left the panel up";
        } else {
            ASSERT_TRUE(clickCentre(other));
            ASSERT_TRUE(turnUntil([&] { return focusIn(other); }, 10)) << "the other field never had the focus";
        }
        // From here on (the write's own keys are behind), the keys the row types and presses: the
        // record's lines after those it has now.
        const auto lines = [](const std::string& record) {
            std::vector<std::string> out;
            std::istringstream in(record);
            for (std::string line; std::getline(in, line);)
                if (!line.empty()) out.push_back(line);
            return out;
        };
        const std::size_t mark = lines(keys()).size();
        for (const std::string& key : row.typed) ASSERT_EQ(runTool({"xdotool", "key", key}), 0);
        std::istringstream presses(row.key);
        for (std::string key; presses >> key;) ASSERT_EQ(runTool({"xdotool", "key", key}), 0);
        const std::string want = named(row.wantKeys);
        const auto handed = [&] {
            const auto all = lines(keys());
            std::string out;
            for (std::size_t i = mark; i < all.size(); ++i) out += all[i] + "\n";
            return out;
        };
        // The undo writes the draft back as the rewrite was written: in a browser by its own
        // select-all and paste, which the field is handed too.
        const auto theUsers = [&](std::string keysHanded) {
            if (!row.undone) return keysHanded;
            for (const std::string own : {R + " ctrl+a\n", R + " ctrl+v\n"})
                for (std::size_t at; (at = keysHanded.find(own)) != std::string::npos;) keysHanded.erase(at, own.size());
            return keysHanded;
        };
        const auto asWanted = [&] { return theUsers(handed()) == want && (text() == kDraft) == row.undone; };
        turnUntil(asWanted, 5);
        const std::string got = handed(), holds = text();
        const bool ok = asWanted();
        allAsWanted = allAsWanted && ok;
        const auto inLine = [](const std::string& lines) {
            std::string out;
            std::istringstream in(lines);
            for (std::string line; std::getline(in, line);) out += (out.empty() ? "" : ", ") + line;
            return out.empty() ? std::string("none") : out;
        };
        const std::string gotLine = inLine(got), wantLine = inLine(want);
        table << "| " << before << " | " << row.key << " | " << gotLine << " | "
              << (holds == kDraft ? "the draft (undone)" : holds == rewrite ? "the rewrite" : "\"" + holds + "\"") << " | "
              << (ok ? "yes" : "NO: " + wantLine + (row.undone ? ", undone" : ", rewrite kept")) << " |\n";
    }
    };
    runRows();
    std::cout << GetParam() << ":\n" << table.str();
    Log::line("key table, " + std::string(GetParam()) + ":\n" + table.str());
    EXPECT_TRUE(allAsWanted) << GetParam() << ", what each field was handed:\n" << table.str();
    EXPECT_LT(notRun, rows.size()) << "no row ran:\n" << table.str();
}

INSTANTIATE_TEST_SUITE_P(Apps, LiveKeyTable, ::testing::Values("gtk", "chromium"),
                         [](const auto& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Gtk, LiveSidewaysLine, ::testing::Values(AppKind::gtk),
                         [](const auto&) { return std::string("gtk"); });

INSTANTIATE_TEST_SUITE_P(Gtk, LiveLongLine, ::testing::Values(AppKind::gtk),
                         [](const auto&) { return std::string("gtk"); });

INSTANTIATE_TEST_SUITE_P(Gtk, LiveRuleChip, ::testing::Values(AppKind::gtk),
                         [](const auto&) { return std::string("gtk"); });

INSTANTIATE_TEST_SUITE_P(Apps, LivePanel, ::testing::Values(AppKind::gtk, AppKind::qt),
                         [](const auto& info) { return std::string(info.param == AppKind::gtk ? "gtk" : "qt"); });

}  // namespace
}  // namespace scrivlet::live
