// The sign-in window on the fixture: its frame, its controls in each stage, the demo's play and
// pause, and its off-screen renders in light and dark.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QAccessible>
#include <QScreen>
#include <QLabel>
#include <cmath>
#include <iostream>
#include <QLineEdit>

#include <deque>

#include "core/account/SignInTexts.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Keyboard.h"
#include "desktop/kit/MiniSpinner.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/account/SignInWindow.h"
#include "desktop/KitTestSupport.h"
#include "desktop/render/RenderCheck.h"
#include "desktop/render/RenderHarness.h"

namespace scrivlet::account {
namespace {

using kit::Appearance;
using kit::testing::colorNear;
using kit::testing::countPixels;
using kit::testing::pixelAt;

// Stands in for the account behind the sign-in window: it answers at once and without a network,
// counts the starts asked of it and records the pages it is told to open. The tests keep a pointer
// to it, so they can read those counts and addresses after the window has acted.
class StubAccount final : public SignInAccount {
public:
    // What a start hands back. The default is a successful one, so a click on the main button
    // followed by work() takes the controller to its browser stage.
    Account::BrowserStart start = Account::BrowserStarted{"st", "https://lumeno.example/signin/app?s=st"};
    int starts = 0, stops = 0;
    bool reachable() override { return true; }
    Account::BrowserStart startBrowserSignIn() override {
        ++starts;
        return start;
    }
    // Never done, so a started sign-in stays in the browser stage until a test cancels it or
    // closes the window.
    bool browserSignInDone(const std::string&) override { return false; }
    void stopBrowserSignIn() override { ++stops; }
    // Passes the address to the real account's rule, so addresses given to the stub are judged as
    // they would be in the program.
    bool safeToOpen(const std::string& url) override { return Account::safeToOpen(url); }
    std::vector<std::string> opened;
    // Opens nothing: the address goes to the end of the record, and the empty result lets the
    // caller carry on as after an opened page.
    std::optional<std::string> openPage(const std::string& url) override {
        opened.push_back(url);
        return std::nullopt;
    }
    std::optional<Account::Profile> profile() override { return std::nullopt; }
    std::string webHost() override { return "lumeno.example"; }
    std::string webPage(std::string_view path) override { return "https://lumeno.example" + std::string(path); }
    std::optional<LoginGate::Era> era() override { return std::nullopt; }
};

class SignInWindowTest : public kit::testing::KitTest {
protected:
    std::shared_ptr<StubAccount> account = std::make_shared<StubAccount>();
    // Background work waits here until work() runs it. That gap lets a test look at the window
    // between a click and the end of the start it asked for.
    std::deque<std::function<void()>> jobs;
    int plays = 0, pauses = 0, poses = 0;

    // The lambdas hold the fixture's this pointer, so a window built from these options must go
    // before the fixture does; each test keeps its window as a local for that reason. Tests that
    // want the real demo page set demo to null afterwards.
    SignInWindow::Options options() {
        SignInWindow::Options o;
        o.account = account;
        o.background = [this](std::string, std::function<void()> body) { jobs.push_back(std::move(body)); };
        o.demo = [this] {
            SignInDemo demo;
            // Made without a parent and handed over with the demo; the fixture keeps no pointer to
            // it and does not delete it.
            demo.view = new QWidget;
            demo.play = [this] { ++plays; };
            demo.pause = [this] { ++pauses; };
            demo.poseForReview = [this] { ++poses; };
            return demo;
        };
        return o;
    }
    // Runs the waiting jobs first in, first out, including those a job adds while running, then
    // what they posted to the main queue. A job queued by that last step stays until the next
    // call, so longer chains need work() more than once.
    void work() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
        env.runPending();
    }
    // Finds a named control at any depth, skipping those hidden in the present stage.
    // isVisibleTo(root) asks whether it would show if root did, so this also works on a window
    // that is rendered without being shown. Null when there is none.
    template <class T>
    static T* control(QWidget* root, const char* name) {
        for (auto* w : root->findChildren<T*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(root)) return w;
        return nullptr;
    }
};

TEST_F(SignInWindowTest, ShowsStartsOnceAndDropsALateStartAfterClosing) {
    SignInWindow window(options());
    window.show();
    QWidget* root = window.window();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->windowTitle(), QStringLiteral("Sign in to Lumeno"));
    // The designed size, no larger than the screen (the offscreen one is smaller than it).
    const QSize frame = root->frameGeometry().size() - root->size();
    // boundedTo takes the smaller width and the smaller height separately. With a 2 x 30 frame on
    // an 800 x 600 screen, 980 x 620 becomes 798 x 570.
    const QSize fits = QSize(980, 620).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size() - frame);
    EXPECT_EQ(root->size(), fits);
    EXPECT_EQ(root->minimumSize(), fits);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(plays, 1);

    auto* button = control<QAbstractButton>(root, "primary");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), std::string(SignInTexts::kBrowserButton));
    // A reader says the words, not the arrow drawn after them.
    EXPECT_EQ(button->accessibleName().toStdString(), std::string(SignInTexts::kBrowserButtonName));
    EXPECT_EQ(button->size(), QSize(320, 42));
    button->click();
    // Runs the main queue only, not the jobs, so the start is still waiting and the busy button
    // can be seen.
    env.runPending();
    auto* busy = control<QAbstractButton>(root, "primary");
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->text(), QStringLiteral("Opening your browser\u2026"));
    EXPECT_FALSE(busy->isEnabled());
    // click() on a disabled button does nothing, so no second start may join the jobs.
    busy->click();
    EXPECT_EQ(jobs.size(), 2u);  // the reachability check and one start

    // Closed while the start still waits in jobs. The work() below then runs it late: the account
    // counts it, but the controller must stay in its start stage.
    root->close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(pauses, 1);
    work();
    EXPECT_EQ(account->starts, 1);
    EXPECT_EQ(window.controller().stage(), SignInController::Stage::start);

    // Shown again: the start stage, the demo playing again, the same window.
    window.show();
    work();
    EXPECT_EQ(window.window(), root);
    EXPECT_EQ(plays, 2);
    ASSERT_NE(control<QAbstractButton>(root, "primary"), nullptr);
    control<QAbstractButton>(root, "primary")->click();
    work();
    EXPECT_EQ(window.controller().stage(), SignInController::Stage::browser);
    // dynamic_cast of null gives null, so a missing spinner fails here just as a widget of another
    // class does.
    EXPECT_NE(dynamic_cast<kit::MiniSpinner*>(control<QWidget>(root, "spinner")), nullptr);
    auto* cancel = control<QAbstractButton>(root, "cancel");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // Cancelling has to take effect on the main queue alone; no background job is run before the
    // stage is checked.
    env.runPending();
    EXPECT_EQ(window.controller().stage(), SignInController::Stage::start);
    EXPECT_NE(control<QAbstractButton>(root, "primary"), nullptr);
    root->close();
}

// The window opens with the focus ring on its first control (first start, and again after a log
// out), and Return presses it as Space does; so does the keypad's Enter.
TEST_F(SignInWindowTest, ReturnPressesTheButtonTheWindowOpensWith) {
    // One window serves both openings, so the second pass tests a window that has been closed and
    // shown again.
    SignInWindow window(options());
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                          {Qt::Key_Enter, Qt::KeypadModifier}};
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        const auto [key, modifiers] = keys[opening];
        window.show();
        QWidget* root = window.window();
        root->activateWindow();
        // activateWindow only asks the window system. setActiveWindow makes Qt treat the window as
        // active at once, which the focus checks below depend on.
        QApplication::setActiveWindow(root);
        QApplication::processEvents();
        auto* button = control<QAbstractButton>(root, "primary");
        ASSERT_NE(button, nullptr);
        // Used only if activation did not already put the focus there. The reason given is the one
        // for a window becoming active, not Tab or a click, so the ring must show without any key
        // having been used.
        if (QApplication::focusWidget() != button) button->setFocus(Qt::ActiveWindowFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(kit::Keyboard::ringTarget(), button);
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        // Goes straight to the button, and no release follows: the start has to come from the
        // press alone.
        QApplication::sendEvent(button, &down);
        work();
        // The count carries over from one opening to the next: 1 after Return, 2 after Enter.
        EXPECT_EQ(account->starts, opening + 1);
        EXPECT_EQ(window.controller().stage(), SignInController::Stage::browser);
        root->close();
        work();
    }
}

// On a small screen the window and its minimum shrink to the free area and the whole frame stays
// inside it; on a large one it opens at its designed size, centred.
TEST_F(SignInWindowTest, TheFrameStaysOnTheScreen) {
    // The free area in desktop coordinates, what the frame adds to the width and height, and the
    // content size expected without that frame. In the second case 573 - 30 leaves 543 for the
    // height, while 1024 - 2 still has room for the full 980.
    struct Case {
        QRect area;
        QSize frame;
        QSize content;
    };
    const Case cases[] = {
        {{0, 0, 1024, 600}, {0, 0}, {980, 600}},
        {{0, 27, 1024, 573}, {2, 30}, {980, 543}},
        {{0, 0, 800, 600}, {0, 0}, {800, 600}},
        {{1920, 0, 2560, 1440}, {2, 30}, {980, 620}},
    };
    for (const auto& c : cases) {
        const QRect placed = placedOn(c.area, c.frame);
        EXPECT_EQ(placed.size(), c.content) << c.area.width() << "x" << c.area.height();
        // The placed rectangle has the content's size, so the frame is added back before asking
        // whether the whole lies in the area.
        EXPECT_TRUE(c.area.contains(QRect(placed.topLeft(), placed.size() + c.frame))) << c.area.width() << "x" << c.area.height();
    }
    // With no frame given, the spare room is halved: 1920 + 790 = 2710 across and 410 down.
    EXPECT_EQ(placedOn({1920, 0, 2560, 1440}).topLeft(), QPoint(1920 + (2560 - 980) / 2, (1440 - 620) / 2));

    SignInWindow window(options());
    window.show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window.window()->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                      << " on " << area.width() << "x" << area.height();
    window.window()->close();
}

// Shrunk to a small screen's free area (scale 1.5 on 1280 x 800), nothing in the window is cut.
TEST_F(SignInWindowTest, AtAShrunkSizeNothingIsCut) {
    auto o = options();
    o.demo = nullptr;
    SignInWindow window(o);
    QWidget* root = window.renderForReview("start");
    ASSERT_TRUE(root);
    // Lifts the window's own minimum; otherwise resize() would stop at it and the smaller size
    // would never be tested.
    root->setMinimumSize(1, 1);
    root->show();
    // 1280 x 800 at scale 1.5 is about 853 x 533 units, which 849 x 497 fits inside.
    for (const QSize size : {QSize(980, 620), QSize(849, 497)}) {
        root->resize(size);
        QApplication::processEvents();
        render::layOut(*root);
        // Compared with an empty list instead of tested for emptiness, so a failure prints the
        // faults found.
        EXPECT_EQ(render::RenderCheck::widgetFaults(*root), std::vector<std::string>{}) << size.width();
        const QImage image = render(*root, Appearance::light, "small-" + std::to_string(size.width()), size);
        ASSERT_FALSE(image.isNull());
    }
}

// The steps still to come, right of the current one in the bar, read at 4.5:1 or more in both
// appearances.
TEST_F(SignInWindowTest, TheStepsStillToComeAreReadable) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Set before the window is built. The theme belongs to the whole application, so it is put
        // back to light after the loop for the tests that follow.
        kit::Theme::setApplication(appearance);
        auto o = options();
        o.demo = nullptr;
        SignInWindow window(o);
        QWidget* root = window.renderForReview("start");
        const QImage image = render(*root, appearance, "steps", QSize(980, 620));
        // "THE BASICS › PERMISSION › TRY IT": the right half of the bar, past the current step.
        const double ratio = kit::testing::inkContrast(image, QRectF(490, 12, 260, 30), render::kPixelRatio);
        // Rounded for printing only. The check below uses the exact ratio, so 4.496 prints as 4.5
        // and still fails.
        std::cout << "steps still to come, " << (appearance == Appearance::dark ? "dark: " : "light: ") << std::round(ratio * 100) / 100 << "\n";
        EXPECT_GE(ratio, 4.5) << (appearance == Appearance::dark ? "dark" : "light");
    }
    kit::Theme::setApplication(Appearance::light);
}

// To a screen reader the window is a frame, and the agreement's two pages are links (with a press
// that opens them), not words inside a label.
TEST_F(SignInWindowTest, TheWindowIsAFrameAndItsTermsAreLinks) {
    SignInWindow window(options());
    window.show();
    QWidget* root = window.window();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(root)->role(), QAccessible::Window);
    const struct {
        const char* name;
        QString title;
        std::string page;
    } links[] = {{"termsLink", "Terms of Service", "https://lumeno.example/terms"},
                 {"privacyLink", "Privacy Policy", "https://lumeno.example/privacy"}};
    for (const auto& l : links) {
        auto* link = control<QAbstractButton>(root, l.name);
        ASSERT_NE(link, nullptr) << l.name;
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(link);
        EXPECT_EQ(i->role(), QAccessible::Link);
        EXPECT_EQ(i->text(QAccessible::Name), l.title);
        // Compared with the whole flag, so a wider policy that includes Tab, such as StrongFocus,
        // passes too.
        EXPECT_EQ(link->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        ASSERT_TRUE(i->actionInterface());
        // Pressed through the accessibility interface, as a screen reader would do it, not by
        // click(). The page must be recorded before doAction returns, since no queue is run in
        // between.
        i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_FALSE(account->opened.empty());
        EXPECT_EQ(account->opened.back(), l.page);
    }
    root->close();
}

// A closed window, its demo included, leaves nothing on the main queue that would wake it.
TEST_F(SignInWindowTest, AClosedWindowSchedulesNothing) {
    auto o = options();
    o.demo = nullptr;  // the real example-drafts page
    SignInWindow window(o);
    window.show();
    work();
    control<QAbstractButton>(window.window(), "primary")->click();
    work();
    ASSERT_EQ(window.controller().stage(), SignInController::Stage::browser);
    // Three seconds in the browser stage give the spinner, the demo and any repeated checks time
    // to set their timers before the window closes.
    step(3);
    work();
    window.window()->close();
    // Time for whatever was already under way at the close to run out before the timers are
    // counted.
    step(1);
    step(1);
    // Catches even a timer set further ahead than the ten seconds advanced next.
    EXPECT_EQ(env.queue().timerCount(), 0u);
    const auto before = env.advance(platform::Seconds(10));
    EXPECT_EQ(before, 0u);
}

TEST_F(SignInWindowTest, TheColumnSitsInTheLeftAreaUnderTheStepsBar) {
    SignInWindow window(options());
    QWidget* root = window.renderForReview("start");
    // The window is not shown here, so its layout has to be run by hand before any geometry is
    // read.
    render::layOut(*root);
    auto* column = control<QWidget>(root, "column");
    ASSERT_NE(column, nullptr);
    // 200 is the middle of the 400-wide left area. QRect::center rounds down: a column 320 wide
    // starting at 40 ends at 359 and gives 199, hence the tolerance of 1.
    EXPECT_NEAR(column->geometry().center().x(), 200, 1);
    EXPECT_GE(column->geometry().top(), 52 + 16);
    auto* title = control<kit::WrappingLabel>(root, "title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fullText(), QStringLiteral("Let\u2019s get you set up"));
    EXPECT_NE(control<QLabel>(root, "terms"), nullptr);
    EXPECT_EQ(poses, 1);
}

TEST_F(SignInWindowTest, RendersEveryStageInLightAndDark) {
    // Indexed by appearance: light first, dark second.
    const QColor corner[2] = {QColor(0xFF, 0xF8, 0xF2), QColor(0x24, 0x19, 0x12)};
    for (const char* stage : {"start", "browser", "notOpened", "offline", "done", "noKeyring"}) {
        for (Appearance appearance : {Appearance::light, Appearance::dark}) {
            SCOPED_TRACE(std::string(stage) + (appearance == Appearance::dark ? " dark" : " light"));
            kit::Theme::setApplication(appearance);
            auto o = options();
            o.demo = nullptr;  // the real example-drafts page
            SignInWindow window(o);
            QWidget* root = window.renderForReview(stage);
            const QImage image = render(*root, appearance, stage, QSize(980, 620));
            ASSERT_FALSE(image.isNull());
            // A point just right of the 400-wide left area and just below the steps bar, where the
            // plain background of the demo's side shows.
            EXPECT_TRUE(colorNear(pixelAt(image, 401, 53), corner[appearance == Appearance::dark ? 1 : 0], 4));
            // The marigold underline under the first step.
            EXPECT_GT(countPixels(image, QRectF(280, 30, 420, 12), kit::Brand::marigold(), 30), 10);
            auto* button = control<QWidget>(root, "primary");
            const std::string name(stage);
            if (name == "start" || name == "offline" || name == "noKeyring") {
                ASSERT_NE(button, nullptr);
                // The image covers the window from its top-left corner, so a position mapped to
                // root is also the position in the image.
                const QRectF r = QRectF(button->mapTo(root, QPoint(0, 0)), QSizeF(button->size()));
                // Trimming 20 at the sides and 10 above and below keeps the edges and corners out;
                // a 320 x 42 button leaves 280 x 22, of which the label covers only a part.
                EXPECT_GT(countPixels(image, r.adjusted(20, 10, -20, -10), kit::Brand::action(), 40), 500);
            } else {
                EXPECT_EQ(button, nullptr);
            }
            auto* note = control<QWidget>(root, "note");
            // Comparing two truth values tests both ways: the note must be there when offline and
            // absent in the other stages.
            EXPECT_EQ(note != nullptr, name == "offline");
            if (note) {
                const QRectF r = QRectF(note->mapTo(root, QPoint(0, 0)), QSizeF(note->size()));
                EXPECT_GT(countPixels(image, r, kit::Brand::alert(), 60), 20);
            }
            // Why the sign-in will not outlive this run: whole, in the column, above the terms.
            auto* forgotten = control<kit::WrappingLabel>(root, "forgotten");
            EXPECT_EQ(forgotten != nullptr, name == "noKeyring");
            if (forgotten) {
                EXPECT_EQ(forgotten->fullText().toStdString(), SignInTexts::kForgottenAtExit);
                const QRect r(forgotten->mapTo(root, QPoint(0, 0)), forgotten->size());
                EXPECT_TRUE(QRect(0, 0, 400, root->height()).contains(r)) << r.y() << "+" << r.height();
                // 0x2026 is the ellipsis. fullText() holds the words as set, so only text() can
                // show that they were shortened to fit.
                EXPECT_FALSE(forgotten->text().contains(QChar(0x2026))) << forgotten->text().toStdString();
                EXPECT_GE(r.height(), forgotten->sizeHint().height());
                auto* terms = control<QWidget>(root, "terms");
                ASSERT_NE(terms, nullptr);
                EXPECT_LE(r.bottom(), terms->mapTo(root, QPoint(0, 0)).y());
            }
            EXPECT_EQ(control<QWidget>(root, "spinner") != nullptr, name == "browser" || name == "notOpened");
            // The address the browser did not open, whole in its field, with "Copy" beside it,
            // inside the column.
            auto* address = control<QLineEdit>(root, "address");
            auto* copy = control<QAbstractButton>(root, "copy");
            EXPECT_EQ(address != nullptr, name == "notOpened");
            EXPECT_EQ(copy != nullptr, name == "notOpened");
            // A control missing from its stage has already failed above; this keeps the rest from
            // using a null pointer.
            if (address && copy) {
                EXPECT_EQ(address->text(), QStringLiteral("https://lumeno.example/signin/app?s=x"));
                const QRect field(address->mapTo(root, QPoint(0, 0)), address->size());
                const QRect button(copy->mapTo(root, QPoint(0, 0)), copy->size());
                EXPECT_FALSE(field.intersects(button));
                // united() gives the smallest rectangle around both, so one test holds the field
                // and the button inside the column.
                EXPECT_TRUE(QRect(0, 0, 400, root->height()).contains(field.united(button)));
                EXPECT_GE(field.width(), 180);
            }
        }
    }
}

}  // namespace
}  // namespace scrivlet::account
