// The caret panel on the fixture desktop and the virtual clock: how long each phase stays, what
// each phase shows in both layouts, how big the body is, where the window stands and follows,
// and its glow, ring, shimmer and rim.
#include <gtest/gtest.h>

#include <QApplication>
#include <QConicalGradient>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <tuple>

#include "../KitTestSupport.h"
#include "core/account/ServiceAnswers.h"
#include "core/foundation/Log.h"
#include "core/language/RewriteTrailer.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/KeycapView.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/MiniSpinner.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/panel/PanelReader.h"
#include "desktop/panel/SignInCard.h"
#include "desktop/panel/StreakCelebration.h"
#include "platform/fixture/FixtureDesktop.h"

namespace scrivlet::panel {
namespace {

using kit::testing::KitTest;
using platform::fixture::FixtureDesktop;
using Kind = PanelPhase::Kind;

// Shared ground for the panel's tests. It joins a fixture desktop, a log file and one CaretPopover
// to the virtual clock that comes with KitTest, so time passes only when a test calls advance().
// StreakNotice builds on it further down.
class CaretPanel : public KitTest {
protected:
    // The member initialisers run before this body, so the panel is already constructed when the
    // desktop is installed and the badge style and log are set. A test that needs a panel built
    // under another badge style has to make its own after calling setBadgeStyle().
    CaretPanel() : desktop(env.clockPtr()) {
        desktop.install();
        setBadgeStyle(BadgeStyle::chevron);
        Log::resetForTesting({.enabled = true, .path = log.string()});
    }
    // Badge style and log settings are program-wide, so they are put back for the next test. The
    // explicit reset destroys the panel first, while the desktop is still installed and the test's
    // own style and log are still in force.
    ~CaretPanel() override {
        panel.reset();
        setBadgeStyle(BadgeStyle::chevron);
        Log::resetForTesting({});
    }

    // Moves the virtual clock by s seconds, fractions included. Nothing sleeps, so a test can
    // stand a millisecond to either side of a deadline.
    void advance(double s) { env.advance(platform::Seconds(s)); }
    // Reads the whole log file afresh at each call. A file that cannot be opened gives an empty
    // string, so a search in it finds nothing rather than raising an error.
    std::string logText() const {
        std::ifstream in(log);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A field in the middle of the primary screen, the caret in it.
    static PanelAnchor fieldAnchor() { return {Rect{400, 420, 2, 16}, Rect{300, 400, 500, 60}}; }
    // Shows the panel at neutral formality. The default anchor carries neither caret nor field, so
    // a call without one tests the panel's own choice of place, and a call with fieldAnchor()
    // tests placement by the text field.
    void showAt(PanelLayout layout, const PanelPhase& phase, PanelAnchor anchor = {}) {
        panel->show(anchor, layout, phase, Formality::neutral);
    }
    // One line of the 11.5-point medium system font, rounded up to whole points. SizingTable uses
    // it as the unit by which a long message makes the body taller, so that expectation follows
    // the font that is really loaded.
    double L() const { return std::ceil(kit::Fonts::lineHeight(kit::Fonts::system(11.5, kit::Weight::medium))); }

    // Declared before the panel, so it is built first and destroyed last: members go in reverse
    // order, and the panel leaves while its desktop still exists.
    FixtureDesktop desktop;
    std::filesystem::path log = folder() / "panel.log";
    std::unique_ptr<CaretPopover> panel = std::make_unique<CaretPopover>();
};

// --- timing

TEST_F(CaretPanel, EachPhaseStaysItsOwnTime) {
    // An empty stays means that the phase has no time limit of its own. Asking and working wait
    // for the user or the run, while done, failed and notice go by themselves.
    struct Case {
        PanelPhase phase;
        std::optional<double> stays;
    } cases[] = {
        {PanelPhase::done({}), 3.0},    {PanelPhase::failed("No"), 6.0}, {PanelPhase::notice("Hello"), 5.0},
        {PanelPhase::asking(""), {}},   {PanelPhase::working(), {}},
    };
    for (const auto& c : cases) {
        showAt(PanelLayout::register_, c.phase);
        ASSERT_TRUE(panel->isVisible());
        // Stops one millisecond short of the limit, and the next step goes one past it: done is
        // checked at 2.999 s and at 3.001 s. A phase without a limit is checked around 60 s
        // instead and must still be up both times.
        advance(c.stays.value_or(60) - 0.001);
        EXPECT_TRUE(panel->isVisible()) << int(c.phase.kind);
        advance(0.002);
        EXPECT_EQ(panel->isVisible(), !c.stays) << int(c.phase.kind);
        // Hides the phases that stay, so the next case starts from a hidden panel and its
        // countdown begins at its own show.
        panel->dismiss();
    }
}

// The notice alone would go after 5 s; with a card offered it stays 15. The card belongs to the
// phase it was offered on, so it has to be offered after the show, and it goes both when the time
// runs out and when another phase arrives.
TEST_F(CaretPanel, TheSignInCardKeepsTheNoticeUpFifteenSecondsAndPressesOnce) {
    int accepted = 0;
    showAt(PanelLayout::prompt, PanelPhase::notice(std::string(SignInTexts::kPanelHeadline)));
    panel->offerSignIn(SignInTexts::kCard, [&] { ++accepted; });
    ASSERT_TRUE(panel->signInCard());
    auto* card = panel->signInCard();
    EXPECT_EQ(card->buttonTitle(), "Log in");
    // A notice stands at the bottom of the screen: the card goes above it.
    EXPECT_GT(card->frame().y, bodyOf(panel->frame()).maxY());
    // Two presses in a row must run the callback once. The first one changes the title, and the
    // card then ignores the second.
    card->press();
    card->press();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(card->buttonTitle(), QString::fromUtf8("Opening\u2026"));
    // The two steps end at 14.99 s and 15.01 s after the card was offered. The presses took no
    // virtual time, so they do not shift the deadline that is measured here.
    advance(14.99);
    EXPECT_TRUE(panel->isVisible());
    advance(0.02);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->signInCard());

    // Another phase takes the card away.
    showAt(PanelLayout::prompt, PanelPhase::notice("Log in"));
    panel->offerSignIn(SignInTexts::kCard, [] {});
    // update() changes the phase without hiding the panel, so this shows that the card is removed
    // by the phase change itself and not merely along with the window.
    panel->update(PanelPhase::failed("No"), Formality::neutral);
    EXPECT_FALSE(panel->signInCard());
}

// Leaving the body starts the full 3 s again and does not resume what was left. The pointer enters
// 2 s into the countdown, so a resumed timer would end 1 s after it leaves; the panel is still up
// at 2.99 s and gone at 3.01 s.
TEST_F(CaretPanel, HoveringTheBodyHoldsTheCountdownAndLeavingRestartsIt) {
    showAt(PanelLayout::register_, PanelPhase::done({}));
    advance(2);
    panel->bodyEntered();
    advance(10);
    EXPECT_TRUE(panel->isVisible());
    panel->bodyExited();
    advance(2.99);
    EXPECT_TRUE(panel->isVisible());
    advance(0.02);
    EXPECT_FALSE(panel->isVisible());

    // Dismissed under the pointer: the next result still counts down.
    showAt(PanelLayout::register_, PanelPhase::done({}));
    // No bodyExited() follows this one, as a window that hides under the pointer may not be told
    // that it left. dismiss() has to clear the hover state itself, or the next result would stay
    // up without end.
    panel->bodyEntered();
    panel->dismiss();
    showAt(PanelLayout::register_, PanelPhase::done({}));
    advance(3.01);
    EXPECT_FALSE(panel->isVisible());

    showAt(PanelLayout::register_, PanelPhase::done({}));
    // Going from a result to the refine box must cancel the result's countdown and not just
    // outlast it: hasDismissTimer() is already false before the clock moves.
    panel->update(PanelPhase::asking(""), Formality::neutral);
    EXPECT_FALSE(panel->hasDismissTimer());
    advance(30);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(CaretPanel, PressesElsewhereDismissOnlyOutsideTheWindow) {
    showAt(PanelLayout::register_, PanelPhase::working(), fieldAnchor());
    const Rect body = bodyOf(panel->frame());
    // The window is wider than the visible body by 34 points on each side, so a press 20 points
    // left of the body still falls inside the window, in its clear margin. Such a press must not
    // dismiss the panel.
    desktop.pressPointer({body.x - 20, body.midY()});  // in the margin, another application's
    env.runPending();
    EXPECT_TRUE(panel->isVisible());
    desktop.pressPointer({body.x - 200, body.y - 200}, true);  // the program's own window
    // Runs what the press queued before the panel is looked at. Without it, the check that the
    // panel is still visible could pass merely because the press had not been handled yet.
    env.runPending();
    EXPECT_TRUE(panel->isVisible());
    // The same point as the press before it, this time without the flag for the program's own
    // window. That flag alone decides between staying and going.
    desktop.pressPointer({body.x - 200, body.y - 200});
    env.runPending();
    EXPECT_FALSE(panel->isVisible());
    // The hidden panel watches no more.
    showAt(PanelLayout::register_, PanelPhase::working(), fieldAnchor());
    // Turned off while the panel is up, followed by a dismiss and a new show, so the setting has
    // to outlive both. A press in the far corner of the screen then leaves the panel where it is.
    panel->dismissesOnOutsideClick = false;
    panel->dismiss();
    showAt(PanelLayout::register_, PanelPhase::working(), fieldAnchor());
    desktop.pressPointer({1, 1});
    env.runPending();
    EXPECT_TRUE(panel->isVisible());
}

// moveClear() gives the panel a place that a later show() must respect while the window is up,
// even when that show brings the original field anchor again. onAppear belongs to the step from
// hidden to visible, so the second show does not call it.
TEST_F(CaretPanel, ShowWhileUpAndMovedClearKeepsItsPlaceAndAppearsOnce) {
    int appeared = 0, returned = 0;
    panel->onAppear = [&](const Rect&) { ++appeared; };
    panel->onReturned = [&] { ++returned; };
    showAt(PanelLayout::register_, PanelPhase::working(), fieldAnchor());
    panel->moveClear({300, 100, 400, 48});
    // Lets the move settle before the frame is recorded; the comparison below needs the resting
    // place and not a point on the way.
    advance(0.4);
    const Rect moved = panel->frame();
    showAt(PanelLayout::register_, PanelPhase::done({}), fieldAnchor());
    EXPECT_EQ(panel->frame().x, moved.x);
    EXPECT_EQ(panel->frame().y, moved.y);
    EXPECT_EQ(appeared, 1);

    panel->dismiss();
    // onReturned stays at 0 through both dismissals because no homeRect has been set: a panel that
    // did not come from the pill has no home to return to.
    panel->dismiss();  // hidden: only state is cleared
    EXPECT_EQ(returned, 0);

    // From the pill's home: dismissing calls onReturned once.
    panel->homeRect = [] { return std::optional<Rect>(Rect{1300, 40, 80, 24}); };
    showAt(PanelLayout::register_, PanelPhase::working());
    // The body's right edge lines up with the right edge of the home rectangle, 1300 + 80 = 1380.
    // The body is measured here and not the window, whose clear margin reaches further right.
    EXPECT_EQ(bodyOf(panel->frame()).maxX(), 1380);
    panel->dismiss();
    EXPECT_EQ(returned, 1);
}

// forgetPosition() hides the panel, ends the following and leaves the window at its parking place.
// The y of 96 is the window's own; with the 34-point margin the body stands at 130.
TEST_F(CaretPanel, ForgetPositionParksAtTheBottomCentre) {
    panel->setLiveAnchor([] { return std::optional<PanelAnchor>(fieldAnchor()); });
    showAt(PanelLayout::register_, PanelPhase::working(), fieldAnchor());
    EXPECT_TRUE(panel->isFollowing());
    panel->forgetPosition();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->isFollowing());
    EXPECT_EQ(panel->frame().x + panel->frame().width / 2, 720);
    EXPECT_EQ(panel->frame().y, 96);

    showAt(PanelLayout::register_, PanelPhase::working(), fieldAnchor());
    const Rect before = panel->frame();
    // With no screen left there is no bottom centre to compute. The window then keeps its frame as
    // it was, but the following must still end, or the panel would go on asking for the live
    // anchor.
    desktop.setScreens({});
    panel->forgetPosition();
    EXPECT_FALSE(panel->isFollowing());
    EXPECT_EQ(panel->frame(), before);
}

// Dismissing must stop the work in hand: the poll of the live anchor, the growth of the body, the
// fades and the effects. The virtual queue must then hold no timer and the frame driver no layer,
// which are the two ways the panel could keep waking the program.
TEST_F(CaretPanel, AHiddenPanelRunsNoTimerAndNoFrame) {
    panel->setLiveAnchor([] { return std::optional<PanelAnchor>(fieldAnchor()); });
    for (auto layout : {PanelLayout::prompt, PanelLayout::register_}) {
        showAt(layout, PanelPhase::working(), fieldAnchor());
        panel->update(PanelPhase::done({"Guessed: x"}), Formality::neutral);
        // Dismisses 0.1 s into the change from working to done, while growth and fades are still
        // under way. Waiting until they ended would not show that dismiss() calls them off.
        advance(0.1);
        panel->dismiss();
        // Flushes queued work and gives the frame driver one more tick before counting, so layers
        // that are let go at the next frame are not counted as still active.
        env.runPending();
        kit::FrameDriver::tick();
        EXPECT_EQ(env.queue().timerCount(), 0u);
        EXPECT_EQ(kit::FrameDriver::activeLayers(), 0u);
    }
    // The empty refine box turns through its examples on a timer of its own, which the working and
    // done phases above do not use.
    showAt(PanelLayout::prompt, PanelPhase::asking(""));
    panel->dismiss();
    EXPECT_EQ(env.queue().timerCount(), 0u);
}

// The result's controls are told they go once, when the window goes: each such notice is one a
// screen reader hears, and the next run sets the hidden panel up without hiding them again.
TEST_F(CaretPanel, TheResultsControlsAreToldOnceThatTheyGo) {
    // An application-wide filter that counts the Hide events each object gets. It returns false,
    // so the event still reaches its object and the panel behaves as it does without the filter.
    struct Hides : QObject {
        std::map<QObject*, int> counts;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Hide) ++counts[o];
            return false;
        }
    } hides;
    qApp->installEventFilter(&hides);
    std::vector<QObject*> parts;
    // The controls' child widgets are watched too, since hiding a parent sends each of its visible
    // children a Hide event of its own.
    for (QWidget* control : {static_cast<QWidget*>(&panel->followUpHint()), static_cast<QWidget*>(&panel->undoButton())}) {
        parts.push_back(control);
        for (QWidget* child : control->findChildren<QWidget*>()) parts.push_back(child);
    }
    for (auto layout : {PanelLayout::register_, PanelLayout::prompt}) {
        showAt(layout, PanelPhase::working(), fieldAnchor());
        panel->update(PanelPhase::done({"Guessed: x"}), Formality::neutral);
        advance(0.6);
        // Forgets the hides that came with the setup, so the count covers the dismissal and the
        // show after it. Showing the working phase again hides controls that are already hidden,
        // and that must not raise the count from 1 to 2.
        hides.counts.clear();
        panel->dismiss();
        advance(1);
        showAt(layout, PanelPhase::working(), fieldAnchor());
        for (QObject* part : parts) EXPECT_EQ(hides.counts[part], 1) << part->metaObject()->className();
        panel->dismiss();
        advance(1);
    }
    qApp->removeEventFilter(&hides);
}

// --- rendering

TEST_F(CaretPanel, ResultNotesByLayout) {
    // One note of each sort. The register layout drops the two plain ones and rewords the others:
    // "picked:" becomes "Chose:" and the marked note becomes "Note:". The prompt layout keeps the
    // plain ones under "Changed:". Four line breaks in the tool tip mean that all five notes are
    // listed there.
    const std::vector<std::string> notes{"Tightened the opening", "assumed", "Guessed: a gym", "picked: a table",
                                         "\u0001note:kept your link"};
    showAt(PanelLayout::register_, PanelPhase::done(notes));
    EXPECT_EQ(panel->addedNote(), (std::vector<std::string>{"Guessed: a gym", "Chose: a table", "Note: kept your link"}));
    EXPECT_FALSE(panel->statusLabel().isHidden());
    EXPECT_EQ(panel->statusLabel().toolTip().count('\n'), 4);

    showAt(PanelLayout::prompt, PanelPhase::done(notes));
    EXPECT_EQ(panel->addedNote()[1], "Changed: assumed");
    EXPECT_EQ(panel->addedNote()[0], "Changed: Tightened the opening");

    // Only plain notes: no tick, no text in the register layout; the tool tip still lists them.
    showAt(PanelLayout::register_, PanelPhase::done({"Tightened the opening"}));
    EXPECT_TRUE(panel->statusLabel().isHidden());
    EXPECT_TRUE(panel->statusIcon().isHidden());
    EXPECT_EQ(panel->statusLabel().toolTip(), "Tightened the opening");

    std::vector<std::string> seven;
    for (int i = 1; i <= 7; ++i) seven.push_back("Changed line " + std::to_string(i));
    showAt(PanelLayout::prompt, PanelPhase::done(seven));
    EXPECT_EQ(panel->statusText().count(QString::fromUtf8("\u2022")), 5);
    EXPECT_TRUE(panel->statusText().contains("Changed: Changed line 5"));
    EXPECT_FALSE(panel->statusText().contains("line 6"));
    EXPECT_EQ(panel->statusLabel().toolTip().count('\n'), 6);

    // With no notes the prompt layout shows a success headline and a tick. The same empty result
    // shows no headline when the field was left alone, as the next loop checks.
    showAt(PanelLayout::prompt, PanelPhase::done({}));
    EXPECT_EQ(panel->statusText(), "Prompt expanded");
    EXPECT_EQ(panel->statusIcon().symbol(), "checkmark.circle.fill");
    EXPECT_EQ(panel->statusIcon().tint(), kit::Brand::marigold());

    // A field left as it was says so in both layouts, with no tick and no success headline.
    for (auto layout : {PanelLayout::register_, PanelLayout::prompt}) {
        showAt(layout, PanelPhase::done({"left it alone"}));
        EXPECT_FALSE(panel->statusLabel().isHidden());
        EXPECT_TRUE(panel->statusText().contains("left it alone")) << panel->statusText().toStdString();
        EXPECT_FALSE(panel->statusText().contains("Prompt expanded"));
        EXPECT_EQ(panel->statusIcon().symbol(), "minus.circle");
        EXPECT_EQ(panel->statusIcon().accessibleName(), "Left as it was");
    }
}

// A model server's error body reaches the panel inside the failure's message: it shows as one
// line, its control characters and line breaks written out, never acted on.
TEST_F(CaretPanel, AFailureQuotingAServerShowsAsOneEscapedLine) {
    const std::string body = "API error 500: \x1b]0;PWNED-TITLE\x07\x1b[2J\x1b]52;c;cHduZWQ=\x07\r\n fake: line\u009b31m\u202e end";
    showAt(PanelLayout::register_, PanelPhase::failed(body));
    const QString shown = panel->statusText();
    EXPECT_EQ(shown.toStdString(), "API error 500: \\u{1b}]0;PWNED-TITLE\\u{7}\\u{1b}[2J\\u{1b}]52;c;cHduZWQ=\\u{7}\\r\\n fake: "
                                   "line\\u{9b}31m\\u{202e} end");
    // Both categories are needed: U+009B counts as a control character, while U+202E is a format
    // character that a test for controls alone would let through.
    for (const QChar c : shown) {
        EXPECT_FALSE(c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            << "U+" << std::hex << int(c.unicode()) << " in " << shown.toStdString();
    }
    EXPECT_EQ(panel->statusLabel().toolTip(), shown);
}

// The panel never takes the focus: a screen reader hears the end of a run through its alert, and
// the refine box is an editable text holding what was typed, never the drawn caret. (The events
// that tell a reader are sent only with assistive technology on, which the offscreen platform
// never is: the live reader test hears them.)
TEST_F(CaretPanel, AScreenReaderHearsTheRunsEndAndTheTypedInstruction) {
    // How a run may end, with the words that its alert must contain. The parts are looked up one
    // by one, so the test does not fix what stands between them or in which order they come.
    struct End {
        PanelLayout layout;
        PanelPhase phase;
        std::vector<QString> said;
    };
    const End ends[] = {
        {PanelLayout::prompt, PanelPhase::done({}), {"Done", "Prompt expanded"}},
        {PanelLayout::register_, PanelPhase::done({"Tightened the opening", "Guessed: a gym"}), {"Done", "Guessed: a gym"}},
        {PanelLayout::register_, PanelPhase::done({"left it alone"}), {"Left as it was", "left it alone"}},
        {PanelLayout::prompt, PanelPhase::failed("The service is busy."), {"Error", "The service is busy."}},
    };
    for (const auto& end : ends) {
        // Begins with a working phase and then updates, as a real run does, so the alert is raised
        // by the change of phase on a panel that is already up.
        showAt(end.layout, PanelPhase::working());
        panel->update(end.phase, Formality::neutral);
        QWidget* alert = &panel->endAlert();
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(alert);
        // A notification: the panel never holds the focus, and readers speak an alert only of
        // the window the user is in.
        EXPECT_EQ(i->role(), QAccessible::Notification);
        EXPECT_TRUE(alert->isVisible());
        for (const auto& part : end.said) EXPECT_TRUE(i->text(QAccessible::Name).contains(part)) << i->text(QAccessible::Name).toStdString();
        EXPECT_FALSE(panel->isActiveWindow()) << "the panel never takes the focus";
    }

    showAt(PanelLayout::register_, PanelPhase::asking(""));
    RefineReader& box = panel->refineReader();
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(&box);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name), "Follow-up instruction");
    // Focused and focusable are set apart on purpose: the reader is told that the box has the
    // typing, though Qt never gives it the focus. Making the box focusable would turn it into a
    // Tab stop and could draw the keys away from the user's own application.
    EXPECT_TRUE(field->state().editable && field->state().focused);
    // No stop for Tab in any window: its keys come through the key watch.
    EXPECT_FALSE(field->state().focusable);
    EXPECT_EQ(box.focusPolicy(), Qt::NoFocus);
    // Typing reaches the panel as repeated asking phases, each carrying the whole text so far. The
    // reader's value must therefore be replaced and not appended to, and end as "short".
    for (const char* typed : {"s", "sh", "short"}) panel->update(PanelPhase::asking(typed), Formality::neutral);
    EXPECT_EQ(field->text(QAccessible::Value), "short");
    ASSERT_TRUE(field->textInterface());
    EXPECT_EQ(field->textInterface()->text(0, field->textInterface()->characterCount()), "short");
    // The visible label holds markup and a drawn caret after the text. Its accessible name must be
    // the bare words, which an exact comparison proves.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&panel->statusLabel())->text(QAccessible::Name), "short");
    panel->update(PanelPhase::working(), Formality::neutral);
    EXPECT_FALSE(field->state().focused);
    EXPECT_TRUE(panel->endAlert().isHidden()) << "a new run takes the last one's words away";

    // The notes are read as words, not as the markup that lays them out.
    panel->update(PanelPhase::done({"Tightened the opening", "Guessed: a gym"}), Formality::neutral);
    const QString notes = QAccessible::queryAccessibleInterface(&panel->statusLabel())->text(QAccessible::Name);
    EXPECT_TRUE(notes.contains("Guessed: a gym")) << notes.toStdString();
    EXPECT_FALSE(notes.contains('<')) << notes.toStdString();

    // A demo's embedded copy, in another window, neither opens a box to type into nor speaks.
    CaretPopover demo;
    // Declared after demo, so it is destroyed first and takes the embedded view, by then its
    // child, along with it. The popover must cope with its view going before itself.
    QWidget host;
    demo.embeddedView()->setParent(&host);
    demo.showEmbedded(PanelPhase::asking("shorter"), PanelLayout::register_, Formality::neutral);
    EXPECT_FALSE(demo.refineReader().isOpen());
    demo.showEmbedded(PanelPhase::done({"Tightened the opening"}), PanelLayout::register_, Formality::neutral);
    EXPECT_TRUE(demo.endAlert().said().isEmpty());
    // It is read as one picture: its tone cells and undo control, drawings that do nothing, are no
    // buttons to press.
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(demo.body());
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->childCount(), 0);
    EXPECT_FALSE(picture->text(QAccessible::Name).isEmpty());
}

// What the panel says once it has gone (an undo hides it at its key): a notification in a window
// of its own, off every screen, that a reader hears as it shows and can read for a while; said
// twice, it shows afresh. The panel stays hidden and nothing takes the focus.
TEST_F(CaretPanel, WhatIsSaidAfterThePanelWentIsHeardOffScreen) {
    showAt(PanelLayout::register_, PanelPhase::done({}));
    panel->dismiss();
    ASSERT_FALSE(panel->isVisible());
    for (int time = 0; time < 2; ++time) {
        panel->say("Undone");
        PanelVoice* voice = panel->voice();
        ASSERT_TRUE(voice);
        ASSERT_TRUE(voice->isVisible());
        // Looks for the alert inside the voice's own window; the panel's endAlert() is another
        // widget and stays out of this.
        QWidget* alert = kit::Accessibility::announcement(voice);
        ASSERT_TRUE(alert && alert->isVisible());
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(alert);
        EXPECT_EQ(i->role(), QAccessible::Notification);
        EXPECT_EQ(i->text(QAccessible::Name), "Undone");
        for (const QScreen* screen : QGuiApplication::screens())
            EXPECT_FALSE(screen->geometry().intersects(voice->geometry())) << "the voice shows on a screen";
        EXPECT_FALSE(voice->isActiveWindow());
        EXPECT_FALSE(panel->isVisible()) << "saying brings the panel back";
        // Checks 1 s before the end of the holding time and then 0.5 s past it. The second pass of
        // the loop therefore begins with a voice that is hidden again.
        advance(PanelVoice::kHeldFor - 1);
        EXPECT_TRUE(voice->isVisible()) << "gone before a reader could read it again";
        advance(1.5);
        EXPECT_FALSE(voice->isVisible()) << "the voice stays on";
    }
    // A demo's copy says nothing of its own.
    CaretPopover demo;
    QWidget host;
    demo.embeddedView()->setParent(&host);
    demo.say("Undone");
    EXPECT_FALSE(demo.voice());
}

// The refine hint and the undo control stand centred on the body, their key caps whole inside it,
// in the 38-point body of a prompt that ends with no notes as in the taller register body.
TEST_F(CaretPanel, TheHintAndUndoKeysStandWholeInTheBody) {
    for (auto layout : {PanelLayout::prompt, PanelLayout::register_}) {
        SCOPED_TRACE(layout == PanelLayout::prompt ? "prompt" : "register");
        showAt(layout, PanelPhase::done({}));
        // Waits until the body has its final size and the controls have faded in; positions taken
        // during the growth would be compared with a moving body.
        advance(0.6);
        QWidget* body = panel->body();
        const QRect inside = body->rect();
        for (QWidget* control : {static_cast<QWidget*>(&panel->followUpHint()), static_cast<QWidget*>(&panel->undoButton())}) {
            ASSERT_FALSE(control->isHidden());
            const QRect r(control->mapTo(body, QPoint(0, 0)), control->size());
            EXPECT_NEAR(r.top() + r.height() / 2.0, inside.height() / 2.0, 1) << r.top() << " in " << inside.height();
            int keys = 0;
            for (QWidget* w : control->findChildren<QWidget*>())
                if (dynamic_cast<kit::KeycapView*>(w)) {
                    ++keys;
                    const QRect key(w->mapTo(body, QPoint(0, 0)), w->size());
                    EXPECT_TRUE(inside.contains(key)) << "key cap " << key.top() << "-" << key.bottom() << " in " << inside.height();
                }
            // Makes sure that a key cap was really found in the control. Without this count, a
            // control that had lost its cap would pass, as the check inside the loop would not run
            // at all.
            EXPECT_EQ(keys, 1);
        }
    }
}

// The small words a user reads on the panel ("refine" over its key, the tone cells not chosen)
// stand at 4.5:1 or more on the glass, at scale 1 as on the screen and in the sharper render.
TEST_F(CaretPanel, TheSmallWordsReadAtFourAndAHalfToOne) {
    showAt(PanelLayout::register_, PanelPhase::done({}));
    advance(0.6);
    QWidget& body = *panel->body();
    const Size s = panel->bodySize();
    const QImage sharp = render(body, kit::Appearance::light, "words", QSize(int(s.width), int(s.height)));
    const QImage screen = body.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int read = 0;
    for (QLabel* label : body.findChildren<QLabel*>()) {
        const QString words = label->text();
        if (words != "refine" && words != "Casual" && words != "Formal") continue;
        ++read;
        const QRect box(label->mapTo(&body, QPoint(0, 0)), label->size());
        const double atOne = kit::testing::inkContrast(screen, box, screen.width() / s.width);
        const double rendered = kit::testing::inkContrast(sharp, box, sharp.width() / s.width);
        std::cout << words.toStdString() << ": " << std::round(atOne * 100) / 100 << " at scale 1, " << std::round(rendered * 100) / 100
                  << " rendered\n";
        EXPECT_GE(atOne, 4.5) << words.toStdString() << " at scale 1";
        EXPECT_GE(rendered, 4.5) << words.toStdString() << " rendered";
    }
    // Neutral is the chosen cell, so the words read are "refine", "Casual" and "Formal". Should
    // one of the labels be renamed, the count falls short and the test fails instead of quietly
    // checking less.
    EXPECT_EQ(read, 3);
}

// An empty instruction shows examples in turn and a typed one stops them. 1.6 s after the show the
// second example is up, and at 9.6 s the first has come round again. Each layout has its own list,
// so the register's second example is "friendlier".
TEST_F(CaretPanel, AskingCyclesTheExamplesThenShowsTheTypedTextWithItsCaret) {
    showAt(PanelLayout::prompt, PanelPhase::asking(""));
    EXPECT_EQ(panel->statusText(), QString::fromUtf8("e.g. \u201cshorter\u201d"));
    advance(1.6);
    EXPECT_EQ(panel->statusText(), QString::fromUtf8("e.g. \u201cadd examples\u201d"));
    advance(8.0);
    EXPECT_EQ(panel->statusText(), QString::fromUtf8("e.g. \u201cshorter\u201d"));
    showAt(PanelLayout::register_, PanelPhase::asking(""));
    advance(1.6);
    EXPECT_EQ(panel->statusText(), QString::fromUtf8("e.g. \u201cfriendlier\u201d"));
    EXPECT_FALSE(panel->askReturn().isHidden());

    // The label is laid out as rich text because the caret has its own colour. What the user types
    // must therefore be escaped, or "<b>" would vanish as a tag and make the rest bold.
    panel->update(PanelPhase::asking("make it <b>"), Formality::neutral);
    const QString text = panel->statusText();
    EXPECT_TRUE(text.startsWith("make it &lt;b&gt;")) << text.toStdString();
    EXPECT_TRUE(text.contains(kit::Brand::marigold().name() + QString::fromUtf8("\">\u258f"))) << text.toStdString();
    advance(3.2);  // the examples have stopped
    EXPECT_TRUE(panel->statusText().startsWith("make it"));
}

TEST_F(CaretPanel, ReturnAndTabCapsNameThisKeyboardsKeys) {
    EXPECT_EQ(panel->askReturn().text(), "enter");
    EXPECT_EQ(tabKeyLabel(), "tab");
}

// A notice is split at a middle dot with two spaces on each side, and only when exactly two parts
// result: the mascot then stands between them. Without a character the text stays whole, dot
// included.
TEST_F(CaretPanel, NoticesSplitAroundTheMascotOnlyWithACharacter) {
    const std::string text = "Good morning  \u00b7  ready when you are";
    showAt(PanelLayout::prompt, PanelPhase::notice(text));
    EXPECT_EQ(panel->statusText().toStdString(), text);
    EXPECT_TRUE(panel->noticeTail().isHidden());
    EXPECT_TRUE(panel->mascot().isHidden());

    panel->noticeCharacter = kit::Mascot::Motion::waveHello;
    showAt(PanelLayout::prompt, PanelPhase::notice(text));
    EXPECT_EQ(panel->statusText(), "Good morning");
    EXPECT_EQ(panel->noticeTail().text(), "ready when you are");
    EXPECT_FALSE(panel->mascot().isHidden());
    EXPECT_EQ(panel->mascot().motion(), kit::Mascot::Motion::waveHello);
    EXPECT_EQ(panel->noticeText(), std::optional<std::string>("Good morning"));

    // The character from above is still set, so the text itself is what prevents the split here:
    // it has three parts, and there is no one place for the mascot.
    showAt(PanelLayout::prompt, PanelPhase::notice("a  \u00b7  b  \u00b7  c"));
    EXPECT_TRUE(panel->noticeTail().isHidden());
}

// --- the streak notice

class StreakNotice : public CaretPanel {
protected:
    // Six days of rewrites up to today, after a day without: a streak of 6.
    static std::vector<Streak::Day> week() {
        std::vector<Streak::TimePoint> dates;
        // Seven days in a row counted from the clock's epoch, so the week does not depend on the
        // date of the run. The last index, 6, stands for today and index 0 is the day without a
        // rewrite.
        for (int i = 0; i < 7; ++i) dates.push_back(Streak::TimePoint{} + std::chrono::days(i));
        return Streak::week({0, 2, 1, 3, 1, 1, 1}, dates, text::Calendar::current());
    }
    // Where the burst's design box stands in the body.
    QPointF boxOrigin() const {
        // The burst's widget is larger than its design box by kBleed, room for what is drawn
        // beyond the box. Its frames are given in box coordinates, so they must be moved by this
        // origin before they are compared with the body or with a picture of it.
        const StreakBurst& burst = panel->streakBurst();
        return burst.mapTo(panel->body(), QPointF(StreakBurst::kBleed, StreakBurst::kBleed));
    }
};

TEST_F(StreakNotice, ShowsTheBurstBetweenTheBrandAndTheTail) {
    const std::string text = Streak::message(6);
    panel->noticeCharacter = kit::Mascot::Motion::cheer;
    // Character and week are set before the show, since the notice is laid out when its phase
    // arrives.
    panel->noticeStreak = week();
    showAt(PanelLayout::prompt, PanelPhase::notice(text));
    const StreakBurst& burst = panel->streakBurst();
    ASSERT_FALSE(burst.isHidden());
    EXPECT_EQ(burst.days(), *panel->noticeStreak);
    EXPECT_EQ(burst.finalHead(), "6-day streak!");
    EXPECT_EQ(burst.beforeHead(), std::optional<std::string>("5-day streak!"));
    // Played: the headline counts up from yesterday and today's ring is drawing.
    EXPECT_EQ(burst.headline(), "5-day streak!");
    EXPECT_TRUE(burst.ringAnimations(6)->has("draw"));
    EXPECT_TRUE(panel->statusLabel().isHidden());
    // The burst draws the headline itself, so the notice's own text is empty, though still present
    // as an optional. The tool tip keeps the whole message for the label that is hidden.
    EXPECT_EQ(panel->noticeText(), std::optional<std::string>(""));
    EXPECT_EQ(panel->noticeTail().text(), "Come back tomorrow for 7");
    EXPECT_FALSE(panel->noticeTail().isHidden());
    EXPECT_EQ(panel->statusLabel().toolTip().toStdString(), text);

    // Brand, headline and strip, mascot, tail: left to right, none over another, all in the body.
    const QRectF box(boxOrigin(), burst.intrinsicContentSize());
    EXPECT_GE(box.left(), panel->brandMark().geometry().right());
    EXPECT_LE(box.right(), panel->mascot().geometry().left());
    EXPECT_LE(panel->mascot().geometry().right(), panel->noticeTail().geometry().left());
    EXPECT_LE(panel->noticeTail().geometry().right(), panel->bodySize().width);
    EXPECT_EQ(box.height(), 27);

    // Without a character the tail stays hidden; the strip still shows.
    panel->noticeCharacter.reset();
    showAt(PanelLayout::prompt, PanelPhase::notice(text));
    EXPECT_FALSE(burst.isHidden());
    EXPECT_TRUE(panel->noticeTail().isHidden());
    EXPECT_EQ(panel->noticeTail().text(), "");
}

// The body of a streak notice is never wider than 580 points here. When headline, strip, mascot
// and tail need more, the tail is what gives way and the strip stays.
TEST_F(StreakNotice, BeyondFiveHundredEightyPointsTheTailGoes) {
    panel->noticeCharacter = kit::Mascot::Motion::cheer;
    panel->noticeStreak = week();
    const std::string tail = "Come back tomorrow for 13";
    showAt(PanelLayout::prompt,
           PanelPhase::notice("12-day streak! Twelve days of writing in a row, every one of them counted  \u00b7  " + tail));
    EXPECT_FALSE(panel->streakBurst().isHidden());
    // Checks the premise first: headline, 169 points of fixed parts and the tail must really pass
    // 580 with the font in use. With a narrower font the tail would fit, and the checks below
    // would then fail for a reason that has nothing to do with the panel.
    EXPECT_GT(panel->streakBurst().headWidth() + 169 + kit::Fonts::textWidth(panel->noticeTail().font(), QString::fromStdString(tail)), 580)
        << "the case must not fit with its tail";
    EXPECT_TRUE(panel->noticeTail().isHidden());
    EXPECT_EQ(panel->bodySize().width, 580);
    EXPECT_EQ(panel->noticeText(), std::optional<std::string>(""));
}

// Takes away one condition at a time. First the week is there but the text names no days; then the
// text names six days but dismiss() has cleared the week. In both cases the plain label shows, and
// in the second it keeps the flame that the burst's headline leaves out.
TEST_F(StreakNotice, WithoutADayCountOrAWeekItIsAPlainNotice) {
    panel->noticeCharacter = kit::Mascot::Motion::cheer;
    panel->noticeStreak = week();
    showAt(PanelLayout::prompt, PanelPhase::notice("Welcome back  \u00b7  ready when you are"));
    EXPECT_TRUE(panel->streakBurst().isHidden());
    EXPECT_EQ(panel->statusText(), "Welcome back");
    EXPECT_EQ(panel->noticeText(), std::optional<std::string>("Welcome back"));
    // Dismissing forgets the week: the same streak text then reads as a plain notice.
    panel->dismiss();
    EXPECT_FALSE(panel->noticeStreak.has_value());
    panel->noticeCharacter = kit::Mascot::Motion::cheer;
    showAt(PanelLayout::prompt, PanelPhase::notice(Streak::message(6)));
    EXPECT_TRUE(panel->streakBurst().isHidden());
    EXPECT_EQ(panel->statusText().toStdString(), "\U0001F525 6-day streak!");
}

// The next phase hides the burst mid-celebration and leaves nothing of it running.
TEST_F(StreakNotice, AnotherPhaseEndsTheCelebration) {
    panel->noticeStreak = week();
    showAt(PanelLayout::register_, PanelPhase::notice(Streak::message(6)));
    // Chosen to fall inside the celebration: today's ring is partly drawn and the roll from "5-day
    // streak!" to the final headline is still waiting. The assertion after it stops the test if
    // the moment was missed.
    advance(StreakBurst::kPlayDelay + 0.1);  // the ring is drawing, the headline not yet rolled
    const StreakBurst& burst = panel->streakBurst();
    ASSERT_LT(burst.look(6).ring, 1);
    panel->update(PanelPhase::asking("shorter"), Formality::neutral);
    EXPECT_TRUE(burst.isHidden());
    // An interrupted celebration jumps to its final headline. Were it left at "5-day streak!", the
    // wrong number could turn up when the burst is next seen.
    EXPECT_EQ(burst.headline(), "6-day streak!");
    EXPECT_FALSE(burst.ringAnimations(6)->has("draw"));
    EXPECT_TRUE(burst.fillAnimations(6).keys().empty());
    // Goes past the moment when the headline would have changed. A swap that was still scheduled
    // would start the flame's jump here, on a burst nobody sees.
    advance(1);
    EXPECT_FALSE(burst.flameAnimations().has("jump")) << "the headline's swap was called off";
    panel->dismiss();
    env.runPending();
    kit::FrameDriver::tick();
    EXPECT_EQ(env.queue().timerCount(), 0u);
    EXPECT_EQ(kit::FrameDriver::activeLayers(), 0u);
}

// The line that no model ran shows whole in both layouts, light and dark.
TEST_F(CaretPanel, TheNoModelLineShowsInEveryLayout) {
    const std::string line = std::string(RewriteTrailer::programNotePrefix) + Account::kEchoPanelLine;
    for (auto layout : {PanelLayout::register_, PanelLayout::prompt}) {
        // The same result carries the note about the untouched field and a note from the program
        // itself, marked by its prefix. The line has to show in the register layout too, where
        // plain notes are dropped.
        showAt(layout, PanelPhase::done({"left it alone", line}));
        EXPECT_FALSE(panel->statusLabel().isHidden());
        EXPECT_TRUE(panel->statusText().contains(QString::fromUtf8(Account::kEchoPanelLine))) << panel->statusText().toStdString();
        advance(0.6);
        const Size s = panel->bodySize();
        for (auto a : {kit::Appearance::light, kit::Appearance::dark}) {
            const std::string name = std::string(layout == PanelLayout::prompt ? "prompt" : "register") +
                                     (a == kit::Appearance::dark ? "-dark" : "-light");
            render(*panel, a, "no-model-" + name, panel->size());
            // The label's rectangle in the body's coordinates. Containment in the body is what
            // shows that the line is not cut off; text that is merely present in the label could
            // still run past the edge.
            const QRect label(panel->statusLabel().mapTo(panel->body(), QPoint(0, 0)), panel->statusLabel().size());
            EXPECT_TRUE(QRect(0, 0, int(s.width), int(s.height)).contains(label)) << name << ": the line is cut off";
        }
    }
}

TEST_F(StreakNotice, RendersWithTheStripDrawn) {
    // Holds the charts still, so the picture shows the strip in its finished state and the pixel
    // counts below do not depend on where an animation stood.
    kit::Charts::setStill(true);
    panel->noticeCharacter = kit::Mascot::Motion::cheer;
    panel->noticeStreak = week();
    showAt(PanelLayout::prompt, PanelPhase::notice(Streak::message(6)));
    advance(0.6);
    const Size s = panel->bodySize();
    const QImage image = render(*panel->body(), kit::Appearance::light, "streak-notice", QSize(int(s.width), int(s.height)));
    const StreakBurst& burst = panel->streakBurst();
    const QPointF o = boxOrigin();
    EXPECT_GT(kit::testing::countPixels(image, StreakBurst::flameFrame().translated(o), kit::Brand::marigold(), 8), 60) << "the flame";
    for (std::size_t day = 1; day < 7; ++day) {
        // Samples 3 points in from the disc's left edge at mid-height, on its plain fill and away
        // from the centre. The disc's frame is in the burst's box coordinates and is moved into
        // the body's first.
        const QRectF disc = burst.dayFrame(day).translated(o);
        EXPECT_TRUE(kit::testing::colorNear(kit::testing::pixelAt(image, disc.left() + 3, disc.center().y()), kit::Brand::marigold(), 6))
            << "the disc of day " << day;
    }
    const QRectF empty = burst.dayFrame(0).translated(o);
    // The tolerance is wide here, 40 where the discs had 6, because the claim is turned round: the
    // empty day must not come even roughly near marigold.
    EXPECT_FALSE(kit::testing::colorNear(kit::testing::pixelAt(image, empty.center().x(), empty.center().y()), kit::Brand::marigold(), 40))
        << "no disc on the day without a rewrite";
    EXPECT_GT(kit::testing::countPixels(image, burst.headFrame().translated(o), QColor(0, 0, 0), 80), 30) << "the headline";
    EXPECT_GT(kit::testing::countPixels(image, QRectF(panel->noticeTail().geometry()), QColor(0, 0, 0), 80), 30) << "the tail";
}

// A late result must not alter a panel that has been dismissed. The panel keeps what it had last:
// it still counts as having been working, and the note of the ignored phase is not taken over.
TEST_F(CaretPanel, UpdateOnAHiddenPanelChangesNothing) {
    showAt(PanelLayout::register_, PanelPhase::working());
    panel->dismiss();
    panel->update(PanelPhase::done({"Guessed: x"}), Formality::formal);
    EXPECT_TRUE(panel->wasWorking());
    EXPECT_TRUE(panel->addedNote().empty());
    EXPECT_FALSE(panel->isVisible());
}

// Follows one change along the clock, with and without reduced motion. Normally the body grows and
// the controls stay clear: at 0.18 s their alpha is still 0, at 0.48 s growth and fades are over,
// and at 0.53 s the rim's flash has ended too. With reduced motion the final look is there at
// once.
TEST_F(CaretPanel, WorkingToDoneGrowsOnceAndFadesTheControlsIn) {
    for (bool reduced : {false, true}) {
        kit::Motion::setReduced(reduced);
        showAt(PanelLayout::register_, PanelPhase::working());
        EXPECT_EQ(panel->cell(Formality::neutral).badge(), FormalityCell::Badge::working);
        panel->update(PanelPhase::done({}), Formality::neutral);
        EXPECT_EQ(panel->cell(Formality::neutral).badge(), FormalityCell::Badge::done);
        EXPECT_EQ(panel->isResizing(), !reduced);
        EXPECT_EQ(panel->phaseFade().has("phase"), !reduced);
        EXPECT_EQ(panel->controlsAlpha(), reduced ? 1 : 0);
        advance(0.18);
        EXPECT_EQ(panel->controlsAlpha(), reduced ? 1 : 0);
        advance(0.3);
        EXPECT_EQ(panel->controlsAlpha(), 1);
        EXPECT_FALSE(panel->isResizing());
        EXPECT_FALSE(panel->phaseFade().has("phase"));
        EXPECT_EQ(panel->bodySize().width, CaretPopover::registerWidth());
        advance(0.05);
        EXPECT_FALSE(panel->glassEdge().isFlashing());
        panel->dismiss();
    }
}

// --- sizing

TEST_F(CaretPanel, SizingTable) {
    const double cw = FormalityCell::width();
    const double R = CaretPopover::registerWidth();
    // Spells out the parts of the full register width, so a change to one of them shows up here:
    // 47 points up to the cells, three cells, a gap of 2, then the hint, a gap of 6, the 38-point
    // undo control and 4 at the end. While working, the body ends after the gap of 2.
    EXPECT_EQ(R, 47 + 3 * cw + 2 + CaretPopover::hintWidth() + 6 + 38 + 4);

    showAt(PanelLayout::register_, PanelPhase::working());
    EXPECT_EQ(panel->bodySize(), (Size{47 + 3 * cw + 2, 62}));
    showAt(PanelLayout::register_, PanelPhase::done({}));
    EXPECT_EQ(panel->bodySize(), (Size{R, 62}));
    // The window adds a margin of 34 points on each side of the body, 68 in all. Placement checks
    // elsewhere take that margin off to compare bodies.
    EXPECT_EQ(panel->frame().width, R + 68);

    showAt(PanelLayout::register_, PanelPhase::failed("Oops"));
    EXPECT_EQ(panel->bodySize(), (Size{392, 38}));
    std::string longText;
    for (int i = 0; i < 60; ++i) longText += "failing words ";
    showAt(PanelLayout::register_, PanelPhase::failed(longText));
    // The 840 characters make the body taller, not wider: it keeps 392 points and adds four line
    // heights to the 38 points that already hold one line.
    EXPECT_EQ(panel->bodySize(), (Size{392, 38 + 4 * L()}));

    // A notice grows with its text between two bounds: 200 letters stop at 470 points and a
    // two-letter greeting still gets 392.
    showAt(PanelLayout::prompt, PanelPhase::notice(std::string(200, 'x')));
    EXPECT_EQ(panel->bodySize(), (Size{470, 38}));
    showAt(PanelLayout::prompt, PanelPhase::notice("Hi"));
    EXPECT_EQ(panel->bodySize(), (Size{392, 38}));

    showAt(PanelLayout::prompt, PanelPhase::working());
    EXPECT_GE(panel->bodySize().width, 281);
    EXPECT_LE(panel->bodySize().width, 470);
    EXPECT_EQ(panel->bodySize().height, 38);

    // The same phase again sets no size and moves no window.
    const int applied = panel->resizesApplied();
    showAt(PanelLayout::prompt, PanelPhase::working());
    EXPECT_EQ(panel->resizesApplied(), applied);
}

TEST_F(CaretPanel, WithoutTheMarkTheLayoutsAreNarrower) {
    setBadgeStyle(BadgeStyle::none);
    // Built after the style was changed, since the fixture's own panel was constructed with the
    // chevron. Without the mark the register row begins at 24 points and not at 47, and the
    // smallest prompt body shrinks by the same 23 points, from 281 to 258.
    auto plain = std::make_unique<CaretPopover>();
    plain->show({}, PanelLayout::register_, PanelPhase::working(), Formality::casual);
    EXPECT_TRUE(plain->brandMark().isHidden());
    EXPECT_EQ(plain->bodySize().width, 24 + 3 * FormalityCell::width() + 2);
    plain->show({}, PanelLayout::prompt, PanelPhase::done({}), Formality::casual);
    EXPECT_GE(plain->bodySize().width, 258);
    CaretPopover::logGeometry();
    EXPECT_NE(logText().find("prompt=258x38"), std::string::npos);
}

// --- placement

TEST_F(CaretPanel, PlacementOnTheFixtureScreens) {
    const platform::ScreenInfo second{{1440, 0, 1920, 1080}, {1440, 0, 1920, 1050}};
    desktop.setScreens({{{0, 0, 1440, 900}, {0, 0, 1440, 875}}, second});
    // Gives a field but no caret, as some applications report no caret position. The field alone
    // must choose the second screen, and the panel must stay inside that screen's visible part,
    // which is 30 points lower than the whole.
    showAt(PanelLayout::register_, PanelPhase::working(), {std::nullopt, Rect{2000, 500, 300, 40}});
    EXPECT_TRUE(second.visibleFrame.contains(bodyOf(panel->frame())));
    EXPECT_NE(logText().find("above field at"), std::string::npos);

    panel->dismiss();
    showAt(PanelLayout::register_, PanelPhase::working());
    // Without an anchor the body is centred, so it has to grow to both sides: the point that stays
    // fixed is half its width. Its lower edge stands 28 points above the bottom of the screen, as
    // y counts upwards.
    EXPECT_EQ(panel->growthAnchorX(), panel->bodySize().width / 2);
    EXPECT_EQ(bodyOf(panel->frame()).y, 28);
}

TEST_F(CaretPanel, FollowingMovesOnlyForRealMoves) {
    PanelAnchor now = fieldAnchor();
    // Captures the anchor by reference, so the changes made below are what the panel finds the
    // next time it asks. The waits of 0.25 s give it time to ask.
    panel->setLiveAnchor([&] { return std::optional<PanelAnchor>(now); });
    showAt(PanelLayout::register_, PanelPhase::working(), now);
    const Rect start = panel->frame();
    // A field that grows by 3 points, as when a line is being wrapped, does not count as a move,
    // nor does a wider field with its left edge in place. Small changes are measured from the last
    // accepted place, so the extra point below brings the height to 4.
    now.field->height += 3;
    advance(0.25);
    EXPECT_EQ(panel->frame(), start);
    now.field->width += 300;
    advance(0.25);
    EXPECT_EQ(panel->frame(), start);
    now.field->height += 1;  // the top is 4 points up now
    now.caret->y += 40;
    advance(0.25);
    EXPECT_NE(panel->frame(), start);
    panel->dismiss();
    EXPECT_FALSE(panel->isFollowing());
}

TEST_F(CaretPanel, MoveClearRidesAlongAGrowingBodyAndAnInterruptedGrowthRestarts) {
    showAt(PanelLayout::register_, PanelPhase::working(), fieldAnchor());
    panel->update(PanelPhase::done({}), Formality::neutral);
    ASSERT_TRUE(panel->isResizing());
    // Catches the growth at 0.1 s of its 0.32 s, so the move has to join a resize that is already
    // running. The body must still reach its full width, and the window must end at the new place.
    advance(0.1);
    panel->moveClear({300, 100, 400, 48});
    EXPECT_NE(logText().find("as it stretches"), std::string::npos);
    advance(0.3);
    EXPECT_FALSE(panel->isResizing());
    // The panel ends 8 points above the rectangle it has to clear: its top is at 100 + 48, the
    // body stands at 156 and the window 34 lower, at 122.
    EXPECT_EQ(panel->frame().y, 100 + 48 + 8 - 34);
    EXPECT_EQ(panel->frame().x, 294 - 34);

    // No room: it stays.
    const Rect before = panel->frame();
    // This rectangle reaches from 10 to 860 points, nearly the height of the screen. With no room
    // on either side the panel stays put; moving it half off the screen would be worse than
    // covering some text.
    panel->moveClear({100, 10, 400, 850});
    EXPECT_EQ(panel->frame(), before);
    EXPECT_NE(logText().find("no room above or below the rewrite \u2014 panel stays"), std::string::npos);

    // A new growth from where the last one got to takes the full 0.32 s again.
    panel->update(PanelPhase::working(), Formality::casual);
    ASSERT_TRUE(panel->isResizing());
    advance(0.1);
    const double reached = panel->bodySize().width;
    panel->update(PanelPhase::done({}), Formality::casual);
    // Turning round in mid-growth must not jump: the new growth begins at the width reached so
    // far. Its time starts over, so it is still running 0.31 s later and has ended at 0.35 s.
    EXPECT_EQ(panel->bodySize().width, reached);
    advance(0.31);
    EXPECT_TRUE(panel->isResizing());
    advance(0.04);  // the first frame past its end, frames coming sixty a second
    EXPECT_FALSE(panel->isResizing());
}

// --- effects and controls

TEST_F(CaretPanel, GlowRingAndShimmer) {
    showAt(PanelLayout::prompt, PanelPhase::working());
    EXPECT_TRUE(panel->glow().has("breathe"));
    EXPECT_TRUE(panel->ring().has("turn"));
    EXPECT_TRUE(panel->isShimmering());
    EXPECT_TRUE(panel->shimmerBand().has("sweep"));
    advance(0.6);
    const double turned = panel->ring().value("transform.rotation.z", 0);
    panel->setRing(true);
    // Asking for the ring while it is already on must not restart its turn. The angle is read just
    // before and just after at the same virtual time, so a restart would show as a jump back.
    EXPECT_EQ(panel->ring().value("transform.rotation.z", 0), turned);  // the same turn goes on
    EXPECT_EQ(panel->ringOpacity(), 0.95);

    panel->setRing(true, Size{200, 30});
    // The corner radius is half the height, up to 19 points: a height of 30 gives 15, and a height
    // of 60 would give 30 but is held at 19.
    EXPECT_EQ(panel->ringRadius(), 15);
    panel->setRing(true, Size{200, 60});
    EXPECT_EQ(panel->ringRadius(), 19);

    panel->dismiss();
    // Set while the panel is hidden, because the effects are started at the show. Glow and ring
    // are then there at a fixed strength, without breathing, turning or shimmering.
    kit::Motion::setReduced(true);
    showAt(PanelLayout::prompt, PanelPhase::working());
    EXPECT_EQ(panel->glowOpacity(), 0.34);
    advance(1);
    EXPECT_EQ(panel->glowOpacity(), 0.34);
    EXPECT_FALSE(panel->ring().has("turn"));
    EXPECT_EQ(panel->ringOpacity(), 0.95);
    EXPECT_FALSE(panel->isShimmering());
}

TEST_F(CaretPanel, TheFlashFadesOverHalfASecond) {
    auto& edge = panel->glassEdge();
    edge.flashAccent();
    EXPECT_EQ(edge.accent(), 1);
    advance(0.2501);
    // Halfway through the half second the rim has lost only a quarter of its strength; a linear
    // fade would stand at 0.5. The flash lingers first and then drops faster.
    EXPECT_NEAR(edge.accent(), 0.75, 0.01);
    advance(0.25);
    EXPECT_EQ(edge.accent(), 0);
    EXPECT_FALSE(edge.isFlashing());
}

// A rim that changes repaints only the band along the edge: every pixel the widest rim (the
// flash's two points, the ring's 1.75) touches lies in it, on short and tall bodies, and the
// middle of the body does not.
TEST(RimBand, HoldsEveryPixelTheRimTouches) {
    // The sizes include a body of 38 points whose radius of 19 is exactly half its height, and a
    // tiny one of 60 by 24 with a radius of 12. There the corners meet, and a band built for tall
    // bodies might miss pixels or cover the middle.
    for (const auto& [w, h, radius] : std::vector<std::tuple<int, int, double>>{{333, 130, 19}, {651, 90, 19}, {431, 38, 19}, {60, 24, 12}}) {
        QImage drawn(w, h, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            // The two widest strokes are drawn into the same picture. Inset by 0.5, the 2-point
            // pen reaches 1.5 points into the body; inset by 0.75, the 1.75-point pen reaches
            // 1.625. The radius shrinks with the second inset so that the curve stays parallel to
            // the edge.
            p.setPen(QPen(Qt::black, 2));
            p.drawPath(roundedPath(QRectF(0, 0, w, h).adjusted(0.5, 0.5, -0.5, -0.5), radius));
            p.setPen(QPen(Qt::black, 1.75));
            p.drawPath(roundedPath(QRectF(0, 0, w, h).adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75));
        }
        const QRegion band = rimBand(QRect(0, 0, w, h), radius);
        int outside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (qAlpha(drawn.pixel(x, y)) > 0 && !band.contains(QPoint(x, y))) ++outside;
        EXPECT_EQ(outside, 0) << w << "x" << h;
        // The other half of the bargain: a band that covered the whole body would pass the check
        // above, but would save no repainting.
        EXPECT_FALSE(band.intersects(QRect(w / 2 - 5, h / 2 - 5, 10, 10))) << w << "x" << h;
    }
}

// The ring and the flashing rim are painted through coverage kept of their outline, and the
// hairlines and the cells' translucent looks in bands of rows: the pixels are those of the shape
// drawn whole in its brush,
// at the painter's opacity, over a translucent ground, on a body taller than the raster engine
// blends in one piece.
TEST(Coverage, PaintsThePixelsOfTheShapeDrawnWholeInItsBrush) {
    const QSize size(400, 130);
    QImage ground(size, QImage::Format_ARGB32_Premultiplied);
    ground.fill(QColor(120, 160, 200, 180));
    QConicalGradient turning(QPointF(200, 65), 137);
    turning.setColorAt(0, kit::Brand::emberLight());
    turning.setColorAt(0.5, QColor::fromRgbF(0.7, 0.42, 1.0));
    turning.setColorAt(1, kit::Brand::emberLight());
    // What to stroke and how: a turning gradient at partial opacity for the ring, a translucent
    // plain colour at full opacity for the flash. Between them they cover brush alpha and painter
    // opacity.
    struct Case {
        const char* what;
        QBrush brush;
        double width;
        double opacity;
    };
    for (const Case& c : {Case{"ring", QBrush(turning), 1.75, 0.53125}, Case{"flash", QColor(250, 200, 60, 200), 1.6, 1}}) {
        // The outline is inset by half the pen's width, so the stroke's outer edge lies on the
        // body's edge, and the radius of 19 is reduced by the same amount.
        const QPainterPath path = roundedPath(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(c.width / 2, c.width / 2, -c.width / 2, -c.width / 2),
                                              19 - c.width / 2);
        QImage whole = ground, through = ground;
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            p.setOpacity(c.opacity);
            p.setPen(QPen(c.brush, c.width));
            p.drawPath(path);
        }
        Coverage coverage;
        // The mask is drawn in opaque white, because only its coverage matters: colour and opacity
        // come in when it is painted through. The shape is thus drawn once and can be coloured
        // anew for each step of the turning gradient.
        coverage.update(size, 1, {c.width}, [&](QPainter& m) {
            m.setRenderHint(QPainter::Antialiasing);
            m.setPen(QPen(Qt::white, c.width));
            m.drawPath(path);
        });
        {
            QPainter p(&through);
            p.setOpacity(c.opacity);
            coverage.paint(p, c.brush, rimBand(QRect(QPoint(0, 0), size), 19));
        }
        // Exact equality, with no tolerance. The kept mask stands in for the direct drawing, and a
        // difference of one level along the rim would show as a seam.
        EXPECT_EQ(through, whole) << c.what;
    }
    const QPainterPath cell = roundedPath(QRectF(1, 1, 398, 128), 8);
    const QPainterPath hairline = roundedPath(QRectF(0.5, 0.5, 399, 129), 19);
    for (const auto& [what, draw] : std::vector<std::pair<const char*, std::function<void(QPainter&)>>>{
             {"cell", [&](QPainter& p) { p.fillPath(cell, QColor(0, 0, 0, 20)); }},
             {"hairline", [&](QPainter& p) {
                  p.setPen(QPen(QColor(0, 0, 0, 56), 1));
                  p.drawPath(hairline);
              }}}) {
        QImage whole = ground, banded = ground;
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p);
        }
        {
            QPainter p(&banded);
            p.setRenderHint(QPainter::Antialiasing);
            // The same drawing is run through the bands. Its colours are translucent, so a row
            // painted by two bands would come out darker and a row left between them would stay
            // bare; either breaks the equality below.
            paintInBands(p, QRectF(QPointF(0, 0), QSizeF(size)), 8, [&] { draw(p); });
        }
        EXPECT_EQ(banded, whole) << what;
    }
}

TEST_F(CaretPanel, CellsAndMarks) {
    auto& cell = panel->cell(Formality::formal);
    cell.setSelected(true);
    // Sent by hand, since no real pointer enters a widget in the tests. Selected and hovered
    // together is the case that matters: both states have a fill, and the selected one must win.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&cell, &enter);
    EXPECT_TRUE(cell.isHovered());
    EXPECT_EQ(cell.iconAlpha(), 1.0);
    const QImage picture = render(cell, kit::Appearance::light, "selected-hovered");
    // The raised fill, not the hover tint, in the cell's lower part.
    EXPECT_TRUE(kit::testing::colorNear(kit::testing::pixelAt(picture, 4, 38),
                                        kit::Brand::hudRaised().resolve(kit::Appearance::light), 12));

    for (auto style : {BadgeStyle::square, BadgeStyle::none}) {
        setBadgeStyle(style);
        // Only the chevron badge has parts to animate. With the other two styles celebrate() must
        // do nothing and leave no animation behind.
        panel->brandMark().celebrate();
        EXPECT_FALSE(panel->brandMark().chevron(0).has("celebrate"));
    }
    setBadgeStyle(BadgeStyle::chevron);
    auto& mark = panel->brandMark();
    // Kept as the reference for both ends: the picture must differ from it 0.2 s into the
    // celebration and match it exactly after 1.2 s. A cached drawing that is not refreshed fails
    // the first check, one that is not restored fails the second.
    const QImage resting = mark.grab().toImage();
    mark.celebrate();
    EXPECT_TRUE(mark.chevron(1).has("celebrate"));
    // The kept drawing follows the chevrons out, tinted, and back to rest.
    step(0.2);
    EXPECT_NE(mark.grab().toImage(), resting) << "the celebration's frame showed the resting badge";
    step(1.0);
    EXPECT_EQ(mark.grab().toImage(), resting);
}

// --- pictures

TEST_F(CaretPanel, RendersOfEveryPhase) {
    // One sample of each phase, with working and done in both layouts. The name also labels the
    // picture and any failure message.
    struct Case {
        const char* name;
        PanelLayout layout;
        PanelPhase phase;
    } cases[] = {
        {"working-register", PanelLayout::register_, PanelPhase::working()},
        {"done-register", PanelLayout::register_, PanelPhase::done({"Guessed: a gym nearby"})},
        {"working-prompt", PanelLayout::prompt, PanelPhase::working()},
        {"done-prompt", PanelLayout::prompt, PanelPhase::done({"Added the audience", "Guessed: a friendly tone for a team that meets on Thursdays and likes notes"})},
        {"failed", PanelLayout::register_, PanelPhase::failed("The service did not answer. Try again in a moment.")},
        {"asking", PanelLayout::register_, PanelPhase::asking("shorter and warmer")},
        {"notice", PanelLayout::prompt, PanelPhase::notice("Good morning  \u00b7  ready when you are")},
    };
    // Stills the charts so that the pictures come out the same from run to run.
    kit::Charts::setStill(true);
    for (const auto& c : cases) {
        // Set before each show, although only the notice makes use of it; the last case checks
        // that the mascot is there.
        panel->noticeCharacter = kit::Mascot::Motion::waveHello;
        panel->show({}, c.layout, c.phase, Formality::neutral);
        advance(0.6);  // past the flash, the growth and the first frames
        QWidget& body = *panel->body();
        const Size s = panel->bodySize();
        const QImage image = render(body, kit::Appearance::light, c.name, QSize(int(s.width), int(s.height)));
        // The body is the light veil; the rim darkens its very edge.
        EXPECT_TRUE(kit::testing::colorNear(kit::testing::pixelAt(image, s.width / 2, s.height - 3), QColor(255, 255, 255), 10))
            << c.name;
        const QRectF row(0, 0, s.width, s.height);
        switch (c.phase.kind) {
            case Kind::working:
                // The ring runs round the body's outline in the brand's warm colours.
                EXPECT_GT(kit::testing::countPixels(image, QRectF(0, 0, s.width, 2), kit::Brand::ember(), 90), 10) << c.name;
                break;
            case Kind::done: {
                EXPECT_GT(kit::testing::countPixels(image, row, kit::Brand::marigold(), 12), 20) << c.name;  // the tick
                // The undo control's arrow and key cap are drawn.
                const QRect undo = panel->undoButton().geometry();
                int ink = 0;
                // Counts the dark pixels inside the undo control, sampled at the middle of each
                // point. The comparison adds 1 for a lightness below 200, so more than 20 means
                // that arrow and key cap were drawn and the place is not bare.
                for (int y = undo.top(); y <= undo.bottom(); ++y)
                    for (int x = undo.left(); x <= undo.right(); ++x)
                        ink += kit::testing::pixelAt(image, x + 0.5, y + 0.5).lightness() < 200;
                EXPECT_GT(ink, 20) << c.name;
                break;
            }
            case Kind::failed: {
                EXPECT_GT(kit::testing::countPixels(image, row, kit::Brand::alert(), 12), 15) << c.name;  // the triangle
                // The error's words stand out from the veil as text must, at 4.5:1 or more.
                const QLabel& words = panel->statusLabel();
                // The label's rectangle in points of the body. The picture is sharper than that,
                // so the contrast check is given the pixel ratio to find the same area in it.
                const QRectF at(words.mapTo(&body, QPoint(0, 0)), words.size());
                EXPECT_GE(kit::testing::inkContrast(image, at, render::kPixelRatio), 4.5) << c.name;
                break;
            }
            case Kind::asking:
                EXPECT_GT(kit::testing::countPixels(image, row, kit::Brand::marigold(), 12), 10) << c.name;  // chevron, caret
                break;
            case Kind::notice: EXPECT_FALSE(panel->mascot().isHidden()); break;
        }
        // Ends the phase, so the next case appears afresh from a hidden panel and does not grow
        // out of this one.
        panel->dismiss();
    }
}

TEST_F(CaretPanel, TheEmbeddedBodyDrawsTheSameInAHost) {
    panel->show({}, PanelLayout::register_, PanelPhase::done({}), Formality::casual);
    const Size s = panel->bodySize();
    // The body is taken out of the panel's own window and placed in a plain host after it was
    // shown, so size and content must survive the change of parent. The host gets the body's exact
    // size, without the clear margin the panel's window has.
    QWidget* root = panel->embeddedView();
    QWidget host;
    root->setParent(&host);
    root->move(0, 0);
    host.setFixedSize(int(s.width), int(s.height));
    const QImage image = render(host, kit::Appearance::light, "embedded", QSize(int(s.width), int(s.height)));
    EXPECT_TRUE(kit::testing::colorNear(kit::testing::pixelAt(image, s.width / 2, s.height - 3), QColor(255, 255, 255), 10));
    // The selected cell's raised fill shows.
    EXPECT_GT(kit::testing::countPixels(image, QRectF(0, 0, s.width, s.height), kit::Brand::marigold(), 12), 0);
}

}  // namespace
}  // namespace scrivlet::panel
