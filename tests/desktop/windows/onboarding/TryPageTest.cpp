// The practice page on the fixture desktop and the virtual clock: what a change of destination
// does to the field's text, the field's geometry for the typing pill, the start-at-login box on a
// first onboarding and on a later opening, the rewrite-finished notice, the permission's look and
// the field's reach through platform::PracticeField; then its renders, light and dark.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../../KitTestSupport.h"
#include "core/session/Rewriter.h"
#include "desktop/fields/CaretBounds.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/CheckBox.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/Workspace.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/shell/Install.h"
#include "desktop/windows/onboarding/PracticeTextEdit.h"
#include "desktop/windows/onboarding/TryPage.h"
#include "platform/Notifications.h"
#include "platform/PracticeField.h"
#include "platform/fixture/FixtureDesktop.h"
#include "support/TempDir.h"

namespace scrivlet::onboarding {
namespace {

using kit::Appearance;
using kit::testing::countPixels;
using kit::testing::KitTest;
using Motion = kit::Mascot::Motion;

// Drives the practice page by its own methods, by Qt events and by the clock, and reads it back
// directly or through platform::PracticeField, a slot shared by the whole process. The usual
// course is to set isGranted, open() the page and play() it, which selects the example in the
// field. A posted Rewriter::didFinish then makes the field's text count as landed, so a change of
// destination may replace it. The slot and the login item outlive a page, so the fixture resets
// both. The renders pose the page while it is paused and count pixels.
const QSize kPage(620, 500);

// Rows are those of the picker; a new page starts with row 0.
std::string example(int row) { return TryPage::standIns()[std::size_t(row)].example; }
// Range16 counts UTF-16 units while the string holds UTF-8 bytes. A curly apostrophe is three
// bytes but one unit, so size() on the string would make the expected range too long.
std::size_t units(const std::string& s) { return std::size_t(QString::fromStdString(s).size()); }

// Sends the press alone; the check box switches on it without a release.
void press(QWidget* w) {
    const QPointF at(5, 5);
    QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Starts each test with the login item off and leaves it off, with no field installed, so the
// tests do not depend on their order.
class Practice : public KitTest {
protected:
    Practice() : desktop(env.clockPtr()) {
        desktop.install();
        Install::setLaunchesAtLogin(false);
    }
    ~Practice() override {
        Install::setLaunchesAtLogin(false);
        platform::PracticeField::install(nullptr);
    }
    // The page shown as its own window, as the onboarding window shows its current page.
    void open(TryPage& page) {
        page.resize(kPage);
        page.show();
        // Lets the work queued by show() run while the clock hardly moves.
        step(0.01);
    }
    void finished() {
        // The notice carries no text. The page takes what the field holds at that moment, so a
        // test sets the field first.
        platform::NotificationCenter::standard().post(Rewriter::didFinish);
        step(0.01);
    }
    platform::fixture::FixtureDesktop desktop;
};

TEST_F(Practice, ChangingTheDestinationReplacesOnlyTextsThatAreNotTheUsers) {
    const struct {
        const char* name;
        std::string text;  // the field's text before the pick ("<landed>": a rewrite that landed)
        int row;
        std::string expected;  // "<example>": the picked row's example
    } rows[] = {
        {"an empty field", "", 2, "<example>"},
        {"the first example", example(0), 1, "<example>"},
        {"another row's example", example(2), 3, "<example>"},
        {"the example of the row picked again", example(1), 1, "<example>"},
        {"a landed rewrite", "<landed>", 3, "<example>"},
        {"the user's own text", "please fix my sentence about the quarterly numbers", 3,
         "please fix my sentence about the quarterly numbers"},
        {"the user's edit of a rewrite", "<landed> and one more thing", 1, "<landed> and one more thing"},
    };
    for (const auto& row : rows) {
        TryPage page;
        page.isGranted = [] { return true; };
        open(page);
        page.play();
        auto& field = page.field();
        const std::string rewrite = "Could you fix the flaky timeout in my API call?";
        // Puts the real rewrite in place of the 8 characters of "<landed>". "<landed> and one more
        // thing" becomes the rewrite with those words after it, which no longer equals a landed
        // text and so counts as the user's.
        auto resolve = [&](std::string s) {
            if (s.starts_with("<landed>")) s.replace(0, 8, rewrite);
            return s;
        };
        // The bare rewrite has to be in the field when the notice comes, so that exactly this text
        // is recorded as landed. The row's own text, the same or edited, is set afterwards.
        if (row.text.starts_with("<landed>")) {
            field.setText(rewrite);
            finished();
        }
        field.setText(resolve(row.text));
        page.picker().setCurrentIndex(row.row);
        // Called directly, so the result does not rest on which signal of the combo box the page
        // follows.
        page.destinationChanged();
        const std::string expected = row.expected == "<example>" ? example(row.row) : resolve(row.expected);
        EXPECT_EQ(field.value(), expected) << row.name;
        // The whole text ends up selected in both cases, whether it was replaced or kept.
        EXPECT_EQ(field.selectedRange(), (Range16{0, units(expected)})) << row.name;
        EXPECT_TRUE(field.isEditing()) << row.name;
    }
}

TEST_F(Practice, TheFieldsGeometryHasACaretOrASelectionAndNoneWhileHidden) {
    TryPage page;
    page.isGranted = [] { return true; };
    // Already answered as absent before the page has a window, so callers must expect an empty
    // optional.
    EXPECT_FALSE(page.practiceFrame()) << "a window never shown";
    open(page);
    page.play();
    page.picker().setCurrentIndex(2);
    // The field's own frame has its origin at the top left, unlike the one practiceFrame() gives.
    const Rect top = *page.field().screenFrame();

    // Everything selected, as play() leaves it: a 1-point mark at the selection's start.
    auto frame = page.practiceFrame();
    ASSERT_TRUE(frame);
    // The y axis is turned over on a screen 900 high: a field at y 100 with a height of 110 gets
    // 900 - 100 - 110 = 690.
    EXPECT_EQ(frame->frame, (Rect{top.x, 900 - top.y - top.height, top.width, top.height})) << "bottom-left origin";
    ASSERT_TRUE(frame->selection);
    EXPECT_FALSE(frame->caret);
    EXPECT_EQ(frame->selection->width, 1);
    EXPECT_GT(frame->selection->height, 1);
    EXPECT_GE(frame->selection->y, frame->frame.y);
    EXPECT_LE(frame->selection->maxY(), frame->frame.maxY());
    EXPECT_EQ(frame->appName, "Apple Mail");
    EXPECT_EQ(frame->mode, page.standIn().mode);
    ASSERT_TRUE(frame->window);
    // At least the page's height, as a window frame may add a title bar.
    EXPECT_GE(frame->window->height, kPage.height());

    // A caret: the same 1-point mark, further right, as a caret.
    page.field().moveCursor(QTextCursor::End);
    // Moving the cursor without keeping the anchor drops the selection. The earlier frame is a
    // copy from before, so it is fetched anew.
    frame = page.practiceFrame();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->selection);
    ASSERT_TRUE(frame->caret);
    EXPECT_EQ(frame->caret->width, 1);
    EXPECT_GT(frame->caret->height, 1);

    // Not being edited: neither.
    page.startAtLogin().setFocus();
    // The field's frame still comes while the window is visible; only the selection and the caret
    // depend on the focus.
    frame = page.practiceFrame();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->selection);
    EXPECT_FALSE(frame->caret);

    page.hide();
    EXPECT_FALSE(page.practiceFrame()) << "a hidden window";
}

// The page's own texts around the field go with the field's geometry (the hint only while it says
// something), and the pill by the selected draft stands clear of them: it stood over "Pretend this
// is", centred over the selection's start.
TEST_F(Practice, ThePillByTheSelectedDraftStandsClearOfThePagesLabels) {
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        TryPage page;
        page.isGranted = [granted] { return granted; };
        open(page);
        page.play();
        // These frames have a top-left origin, like screenFrame(), so they can be compared with
        // the field directly.
        const auto labels = page.labelFrames();
        const Rect field = *page.field().screenFrame();
        EXPECT_GE(labels.size(), 5u);
        for (const auto& label : labels) EXPECT_FALSE(intersects(label, field));
        EXPECT_EQ(page.field().practiceField()->labels(), labels);
        // Built in global coordinates like the label frames, since the count below looks for an
        // exactly equal rectangle.
        const Rect hint{double(page.hint().mapToGlobal(QPoint(0, 0)).x()), double(page.hint().mapToGlobal(QPoint(0, 0)).y()),
                        double(page.hint().width()), double(page.hint().height())};
        // With the permission the hint is empty and must be left out, or the pill would keep clear
        // of a blank line.
        EXPECT_EQ(std::count(labels.begin(), labels.end(), hint), granted ? 0 : 1);
        if (!granted) continue;

        const auto frame = page.practiceFrame();
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->labels.size(), labels.size());
        // The practice frame carries the same labels in the same order, turned over to the
        // bottom-left origin.
        EXPECT_EQ(frame->labels.front(), CaretBounds::cocoa(labels.front()));
        // Each screen has two rectangles, the full one and one that ends 25 lower at the top. Both
        // have their origin at the bottom left, as the practice frame does.
        pill::PracticeInputs in{.screens = {{{0, 0, 1440, 900}, {0, 0, 1440, 875}}}, .pillVisible = true, .fullWidth = 150,
                                .wordWidth = 119};
        const auto placed = pill::practicePlacement(*frame, in);
        ASSERT_TRUE(placed.dock);
        // The dock's point is taken as the pill's lower left corner and 119 is the word width
        // passed in above.
        const Rect pill{placed.dock->point.x, placed.dock->point.y, 119, pill::kBodyHeight};
        for (const auto& label : frame->labels) EXPECT_FALSE(intersects(pill, label));
        EXPECT_FALSE(intersects(pill, frame->frame)) << "over the draft";
        // With y growing upwards maxY() is the field's top edge, so this is the gap between the
        // draft and the pill above it.
        EXPECT_LT(pill.y - frame->frame.maxY(), 30) << "away from the field";
    }
}

TEST_F(Practice, AFirstOnboardingTurnsStartingAtLoginOnAtTheFirstPlayOnly) {
    TryPage page(HotkeyMonitor::Trigger::doubleRightCommand, /*everCompleted=*/false);
    // The box is on from the start, but the login item follows only at the first play().
    EXPECT_TRUE(page.startAtLogin().isOn());
    EXPECT_FALSE(Install::launchesAtLogin()) << "nothing is written before the page is reached";
    page.play();
    EXPECT_TRUE(Install::launchesAtLogin());
    EXPECT_TRUE(std::filesystem::exists(Install::autostartEntryPath()));
    // Applied once per page: switched off elsewhere, a second play leaves it off.
    Install::setLaunchesAtLogin(false);
    page.pause();
    page.play();
    EXPECT_FALSE(Install::launchesAtLogin());
}

TEST_F(Practice, ALaterOpeningStartsFromTheLoginItemAndWritesOnlyAUsersChange) {
    {
        // The user switched starting at login off after the first onboarding.
        TryPage page(HotkeyMonitor::Trigger::doubleRightCommand, /*everCompleted=*/true);
        // After a completed onboarding the box starts from the login item, which the fixture
        // switched off, and not from the first run's default.
        EXPECT_FALSE(page.startAtLogin().isOn());
        // A play without a user's change must not write the box's state.
        page.play();
        EXPECT_FALSE(Install::launchesAtLogin());
        open(page);
        press(&page.startAtLogin());
        EXPECT_TRUE(page.startAtLogin().isOn());
        EXPECT_TRUE(Install::launchesAtLogin()) << "the user's change is written";
        press(&page.startAtLogin());
        EXPECT_FALSE(Install::launchesAtLogin());
    }
    {
        // On when the page was built, switched off elsewhere before the page is reached: left off.
        Install::setLaunchesAtLogin(true);
        TryPage page(HotkeyMonitor::Trigger::doubleRightCommand, /*everCompleted=*/true);
        EXPECT_TRUE(page.startAtLogin().isOn());
        // The page's box still reads on. A play() that wrote the box's state would switch the
        // login item back on here.
        Install::setLaunchesAtLogin(false);
        page.play();
        EXPECT_FALSE(Install::launchesAtLogin());
    }
}

TEST_F(Practice, ARewriteFinishingWhileTheWindowIsHiddenChangesNothing) {
    TryPage page;
    page.isGranted = [] { return true; };
    // Played but not shown, so the notice below must come from a rewrite in another application.
    page.play();
    page.field().setText("Something another application got.");
    finished();
    // One second also passes the later reading at 0.6 s, which must not pick the text up either.
    step(1);
    EXPECT_TRUE(page.landed().empty());
    EXPECT_FALSE(page.celebrated());
    EXPECT_EQ(page.character().motion(), Motion::pointing);

    open(page);
    page.hide();
    finished();
    EXPECT_TRUE(page.landed().empty()) << "hidden after showing";
}

TEST_F(Practice, ALandedRewriteCheersThenBreathesAndTheNextEditPointsAgain) {
    TryPage page;
    page.isGranted = [] { return true; };
    open(page);
    page.play();
    page.field().setText("The rewrite as written.");
    finished();
    EXPECT_TRUE(page.celebrated());
    EXPECT_EQ(page.character().motion(), Motion::cheer);
    EXPECT_EQ(page.character().resting(), TryPage::happyPose());
    // What the field holds 0.6 s later landed too.
    step(0.2);
    page.field().setText("The rewrite, settled.");
    // The clock is now about 0.7 s past the notice. The second text was set at about 0.2 s, so it
    // is the one found at 0.6 s.
    step(0.5);
    // The first text is kept beside the second, so either one can later be replaced by a change of
    // destination.
    EXPECT_EQ(page.landed(), (std::set<std::string>{"The rewrite as written.", "The rewrite, settled."}));
    step(1.0);
    EXPECT_EQ(page.character().motion(), Motion::breathe);

    // insertPlainText() goes in as an edit, unlike setText(), which left the celebration running
    // above.
    page.field().insertPlainText("!");  // the user types
    EXPECT_FALSE(page.celebrated());
    EXPECT_EQ(page.character().motion(), Motion::raisePoint);
    // The raising of the arm is a passage: within half a second it gives way to the resting point.
    step(0.5);
    EXPECT_EQ(page.character().motion(), Motion::pointing);
    EXPECT_EQ(page.character().resting(), TryPage::pointingPose());
}

TEST_F(Practice, WithoutThePermissionTheFieldIsOffAndWarnsAndThePlayAfterTheGrantSelectsIt) {
    TryPage page;
    open(page);
    page.play();  // no hook: not granted
    EXPECT_FALSE(page.field().isEnabled());
    EXPECT_EQ(page.hint().fullText().toStdString(), TryPage::kWarning);
    EXPECT_EQ(page.hint().palette().color(QPalette::WindowText), kit::Brand::alert());

    bool granted = true;
    // The hook is set on a page that has already played. The pause and second play are what bring
    // the new answer into the field and the hint.
    page.isGranted = [&] { return granted; };
    page.pause();
    page.play();
    EXPECT_TRUE(page.field().isEnabled());
    EXPECT_TRUE(page.hint().fullText().isEmpty());
    EXPECT_TRUE(page.field().isEditing());
    EXPECT_EQ(page.field().selectedRange(), (Range16{0, units(example(0))}));
}

TEST_F(Practice, TheFieldIsInstalledWhilePlayingInAShownWindowAndReadThroughIt) {
    TryPage page;
    page.isGranted = [] { return true; };
    page.play();
    // Playing is not enough: the slot is filled only when the page also stands in a shown window.
    EXPECT_NE(platform::PracticeField::current(), page.field().practiceField()) << "not in an open window";
    open(page);
    // Showing a page that is already playing installs its field without another play().
    EXPECT_EQ(platform::PracticeField::current(), page.field().practiceField());

    auto field = platform::PracticeField::current();
    EXPECT_EQ(field->value(), example(0));
    EXPECT_EQ(field->selection(), (Range16{0, units(example(0))}));
    ASSERT_TRUE(field->frame());
    EXPECT_EQ(*field->frame(), *page.field().screenFrame());
    ASSERT_TRUE(field->selectionRect());
    // Here the rectangle spans the selected text, whereas practiceFrame() reduces the selection to
    // a mark 1 wide.
    EXPECT_GT(field->selectionRect()->width, 40);

    // A rewrite with light markup shows it and reads back plain; plain text goes in as it is.
    EXPECT_TRUE(field->setMarkup("Fix the **timeout** first.", 13));
    EXPECT_EQ(field->value(), "Fix the timeout first.");
    QTextCursor bold(page.field().document());
    // "Fix the " takes 8 characters, so position 10 lies inside "timeout" and its format is that
    // of the bold word.
    bold.setPosition(10);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
    // False says that the text had no markup; such text goes in by setPlainText().
    EXPECT_FALSE(field->setMarkup("no markup here", 13));
    field->setPlainText("a plain undo");
    EXPECT_EQ(page.field().value(), "a plain undo");
    EXPECT_FALSE(page.celebrated()) << "the program's own writes are no edits";

    page.pause();
    EXPECT_EQ(platform::PracticeField::current(), nullptr);
    page.play();
    // The page is playing again, so it is the hiding alone that must empty the slot this time.
    page.hide();
    EXPECT_EQ(platform::PracticeField::current(), nullptr) << "the window closed";
    {
        auto kept = page.field().practiceField();
        // kept now belongs to a second page and outlives it. The handle must notice that its field
        // is gone and not reach into freed memory.
        TryPage* gone = new TryPage;
        kept = gone->field().practiceField();
        delete gone;
        EXPECT_EQ(kept->value(), "") << "a field that is gone answers nothing";
        EXPECT_FALSE(kept->frame());
        // There is nothing to compare: the write has to be dropped without touching the deleted
        // field.
        kept->setPlainText("ignored");
    }
}

TEST_F(Practice, TheBodyNamesTheTriggerKeyAndTheDestinationsKeepTheirProfiles) {
    // find() is compared with npos, so the sentence may stand anywhere in the body. The blank line
    // after it belongs to the match.
    EXPECT_NE(TryPage::body(HotkeyMonitor::Trigger::doubleRightCommand)
                  .find("It is already selected: double-tap Right Ctrl without leaving this window.\n\n"),
              std::string::npos);
    EXPECT_NE(TryPage::body(HotkeyMonitor::Trigger::doubleRightOption).find("double-tap Right Alt without"),
              std::string::npos);
    TryPage page;
    // standIn() follows the picker's row, with no play() or shown window needed.
    page.picker().setCurrentIndex(3);
    EXPECT_TRUE(page.standIn().blockEditor) << "Notion";
    page.picker().setCurrentIndex(2);
    EXPECT_FALSE(page.standIn().blockEditor) << "Mail";
    EXPECT_EQ(page.standIn().bundleID(), "com.apple.mail");
}

TEST_F(Practice, APickerItemShowsTheInstalledApplicationsIconElseItsSymbol) {
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The hook holds its own copy of the image and answers for one identifier only, so the other
    // rows have to fall back to their symbols.
    kit::Workspace::install({.applicationIconForBundleID = [red](const std::string& id) -> std::optional<QImage> {
        if (id == "com.tinyspeck.slackmacgap") return red;
        return std::nullopt;
    }});
    TryPage page;
    // Removed as soon as the page is built, since the hook is shared by the process. The check
    // below therefore also shows that the icons were fetched during construction.
    kit::Workspace::install({});
    const QImage slack = page.picker().itemIcon(1).pixmap(16, 16).toImage();
    ASSERT_FALSE(slack.isNull());
    // The middle is worked out from the image's real size, which may exceed 16 on a dense display.
    EXPECT_EQ(slack.pixelColor(slack.width() / 2, slack.height() / 2), QColor(Qt::red));
    for (int row : {0, 2, 3}) {
        const QImage symbol = page.picker().itemIcon(row).pixmap(16, 16).toImage();
        ASSERT_FALSE(symbol.isNull()) << row;
        EXPECT_NE(symbol.pixelColor(symbol.width() / 2, symbol.height() / 2), QColor(Qt::red)) << row;
    }
}

// --- renders

class PracticeRenders : public Practice {};

TEST_F(PracticeRenders, GrantedAndWaitingForThePermission) {
    for (const bool granted : {true, false})
        for (Appearance a : {Appearance::light, Appearance::dark}) {
            TryPage page;
            page.isGranted = [granted] { return granted; };
            page.pause();
            page.poseForReview();
            const std::string name = std::string(granted ? "granted" : "waiting") + (a == Appearance::dark ? "-dark" : "-light");
            const QImage image = render(page, a, name, kPage);
            // Mapped to the page's coordinates, in points, which the pixel helpers take for the
            // image as well.
            const QRectF field(page.field().mapTo(&page, QPoint(0, 0)), QSizeF(page.field().size()));
            EXPECT_GE(field.width(), 460) << name;
            EXPECT_GE(field.height(), 110) << name;
            EXPECT_LE(field.bottom(), kPage.height()) << name;
            // The field's fill, and its text: ink that is not the fill.
            const QColor fill = kit::SystemColor::controlBackground().resolve(a);
            // The inset of 8 leaves out the field's border, and 120 are cut off on the right.
            const QRectF inside = field.adjusted(8, 8, -120, -8);
            // The area in pixels, four to a square point. The smallest field allowed, 460 x 110,
            // leaves 332 x 94 inside, which makes 124832.
            const int area = int(inside.width() * inside.height() * 4);
            // Fill must take more than a third but less than 97 in 100. In that smallest field
            // about 3700 pixels at least have to be something else, which an empty field would not
            // reach.
            EXPECT_GT(countPixels(image, inside, fill, 10), area / 3) << name;
            EXPECT_LT(countPixels(image, inside, fill, 10), area * 97 / 100) << name << ": no text in the field";
            // The mascot beside the field's trailing corner draws something over the page.
            const QRectF mascot(page.character().mapTo(&page, QPoint(0, 0)), QSizeF(page.character().size()));
            // The mascot stands out 22 past the field's right edge, give or take 1.5.
            EXPECT_NEAR(mascot.right(), field.right() + 22, 1.5) << name;
            // Under the field's corner, not over it (the text's end and the pill stand there), and
            // clear of the lines under the field, whole on the page.
            EXPECT_FALSE(mascot.intersects(field)) << name << ": the mascot covers the field's corner";
            EXPECT_LE(mascot.bottom(), kPage.height()) << name;
            // The hint and the check box have different types, so both are cast to give the list a
            // single one.
            for (const QWidget* line : {static_cast<const QWidget*>(&page.hint()), static_cast<const QWidget*>(&page.startAtLogin())}) {
                const QRectF r(line->mapTo(&page, QPoint(0, 0)), QSizeF(line->size()));
                // A line that is hidden or empty, as the hint is after the grant, cannot be
                // covered and is passed over.
                EXPECT_FALSE(line->isVisible() && !r.isEmpty() && mascot.intersects(r))
                    << name << ": the mascot covers " << line->metaObject()->className();
            }
            const QColor ground = kit::SystemColor::windowBackground().resolve(a);
            // The strip right of the field that only the mascot reaches, about 22 - 2 = 20 wide.
            const QRectF besideField(field.right() + 2, mascot.top(), mascot.right() - field.right() - 2, mascot.height());
            // More than 40 pixels of the strip must differ from the window's background.
            EXPECT_LT(countPixels(image, besideField, ground, 6), int(besideField.width() * besideField.height() * 4) - 40)
                << name << ": no mascot";
            // The warning in the alert colour, only while the permission is missing.
            const QRectF hint(page.hint().mapTo(&page, QPoint(0, 0)), QSizeF(page.hint().size()));
            if (!granted) { EXPECT_GT(hint.width(), 300) << name << ": the warning is cut short"; }
            // Counted inside the hint only, so the same colour elsewhere on the page does not
            // matter.
            const int alert = countPixels(image, hint, kit::Brand::alert(), 60);
            if (granted) EXPECT_EQ(alert, 0) << name;
            else EXPECT_GT(alert, 20) << name;
        }
}

// Run from its build folder the program is not offered starting at login: the box is off and
// cannot be switched, the first play writes nothing, and a note under it says where it is offered.
TEST_F(PracticeRenders, FromABuildFolderStartingAtLoginIsOffAndSaysWhere) {
    testing::TempDir build;
    // This file beside the pretended program is what marks the folder as a build folder.
    std::ofstream(build / "CMakeCache.txt") << "\n";
    // Set before the pages are built, because the box takes its state in the constructor.
    Install::testing::setExecutable((build / "scrivlet").string());
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        TryPage page(HotkeyMonitor::Trigger::doubleRightCommand, /*everCompleted=*/false);
        // An unfinished onboarding would otherwise start with the box on, so the build folder wins
        // over that default.
        EXPECT_FALSE(page.startAtLogin().isOn());
        EXPECT_FALSE(page.startAtLogin().isEnabled());
        page.pause();
        page.poseForReview();
        const std::string name = std::string("build-folder") + (a == Appearance::dark ? "-dark" : "-light");
        const QImage image = render(page, a, name, kPage);
        kit::WrappingLabel* note = nullptr;
        // The note is found by its full text, at any depth, so its place in the layout may change.
        for (auto* label : page.findChildren<kit::WrappingLabel*>())
            if (label->fullText() == Install::kLoginItemFromInstalledCopy) note = label;
        ASSERT_TRUE(note) << name;
        const QRect box(note->mapTo(&page, QPoint(0, 0)), note->size());
        // Wholly inside the page, so a longer text that pushed the note past the bottom edge would
        // fail.
        EXPECT_TRUE(QRect(QPoint(0, 0), kPage).contains(box)) << name << ": the note is cut off";
        EXPECT_GT(box.height(), 10) << name;
        // Played after the render: this is the first play, which from an installed copy would
        // switch the login item on.
        page.play();
        EXPECT_FALSE(Install::launchesAtLogin()) << name;
    }
    // The path holds for the whole process, so it is cleared before other tests build a page.
    Install::testing::setExecutable(std::nullopt);
}

}  // namespace
}  // namespace scrivlet::onboarding
