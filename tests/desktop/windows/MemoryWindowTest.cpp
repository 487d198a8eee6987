// The learnt profile's view on the fixture clock: what shows for an empty memory and a written
// profile, the progress bar's fill, the kept words and their chips, the learning switch, the
// forget alert and both of its outcomes, a removed word, and renders in both appearances.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "../KitTestSupport.h"
#include "core/memory/Memory.h"
#include "core/memory/MemoryStore.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/ToggleSwitch.h"
#include "desktop/kit/UsageBar.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/ChipRow.h"
#include "desktop/windows/MemoryWindow.h"
#include "MemoryFiles.h"
#include "platform/Defaults.h"

namespace scrivlet::windows {
namespace {

using kit::Appearance;

std::vector<std::string> chipWords(const ChipRow* row) {
    std::vector<std::string> out;
    for (Chip* c : row->chips()) out.push_back(c->word());
    return out;
}

class MemoryWindowTest : public kit::testing::KitTest {
protected:
    MemoryWindowTest() { Memory::setFileOverride(file()); }
    ~MemoryWindowTest() override { Memory::setFileOverride(std::nullopt); }

    std::string file() const { return (dir / "memory.json").string(); }
    void memory(int journalled, std::int64_t gathered, bool written, int words = 0) {
        testing::writeMemory(file(), journalled, gathered, written, words);
    }
    // The alert's button of that name, clicked.
    void answer(MemoryWindow& pane, const char* button) {
        QMessageBox* box = pane.forgetAlert();
        ASSERT_TRUE(box);
        box->findChild<QAbstractButton*>(button)->click();
    }

    platform::fixture::ScopedDefaultsStore store;
    scrivlet::testing::TempDir dir;
};

TEST_F(MemoryWindowTest, AnEmptyMemoryShowsOnlyWhatToDo) {
    MemoryWindow pane;
    pane.refresh();  // before a build: nothing to fill
    ASSERT_TRUE(pane.pane());
    const auto& p = pane.parts();
    EXPECT_EQ(p.headline->fullText(), "Nothing learned yet.");
    EXPECT_EQ(p.progressNote->fullText(),
              "Press the trigger a few times and this fills in on its own. Nothing to set up.");
    for (QWidget* hidden : {static_cast<QWidget*>(p.progressBar), p.editorScroll, static_cast<QWidget*>(p.editNote),
                            p.vocabularyBox, p.fixesBox, p.tonesBox})
        EXPECT_FALSE(pane.shows(hidden));
    EXPECT_FALSE(p.forgetButton->isEnabled());
    EXPECT_TRUE(p.learnSwitch->isOn());
    // The page keeps its width with every wide part hidden.
    EXPECT_EQ(p.root->minimumWidth(), MemoryWindow::kWidth);
    EXPECT_EQ(pane.pane(), p.root);  // the same view on every call

    // A view deleted by whoever held it: the memory's next change builds nothing on it.
    delete p.root;
    Memory::removeWord("any");
    env.runPending();
    EXPECT_NE(pane.pane(), nullptr);
}

TEST_F(MemoryWindowTest, TheBarFillsTowardsTheNextProfile) {
    memory(3, 3, false);
    MemoryWindow pane;
    pane.pane();
    kit::UsageBar* bar = pane.parts().progressBar;
    ASSERT_TRUE(pane.shows(bar));
    EXPECT_EQ(bar->track().width(), 968);
    EXPECT_DOUBLE_EQ(bar->fillWidth(), 484);
    EXPECT_EQ(bar->fill().fillColor(), kit::Brand::marigold());
    EXPECT_EQ(bar->caption().text(), "3 more rewrites to your first full profile");

    memory(0, 12, true);
    Memory::removeWord("nothing");  // any change of the memory refreshes the pane
    env.runPending();
    EXPECT_DOUBLE_EQ(bar->fillWidth(), 968);
    EXPECT_EQ(bar->fill().fillColor(), kit::Brand::ember());
    EXPECT_TRUE(pane.shows(pane.parts().editorScroll));
    EXPECT_EQ(pane.parts().learnedRows->count(), 2);
    EXPECT_TRUE(pane.parts().forgetButton->isEnabled());
}

// Each line of what it learned and of what it fixes most reads to a screen reader as a label with
// its words (the painted bullets left out).
TEST_F(MemoryWindowTest, TheProfilesLinesAreLabelsWithTheirText) {
    memory(0, 12, true);
    MemoryWindow pane;
    pane.pane();
    const auto& p = pane.parts();
    for (QVBoxLayout* rows : {p.learnedRows, p.fixesRows}) {
        ASSERT_EQ(rows->count(), 2);
        for (int i = 0; i < rows->count(); ++i) {
            QAccessibleInterface* line = QAccessible::queryAccessibleInterface(rows->itemAt(i)->widget());
            ASSERT_TRUE(line);
            EXPECT_EQ(line->role(), QAccessible::StaticText);
            const QString name = line->text(QAccessible::Name);
            EXPECT_GT(name.size(), 10) << name.toStdString();
            EXPECT_FALSE(name.contains(QChar(0x2022)) || name.contains(QChar(0x25CF))) << name.toStdString();
        }
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(p.learnedRows->itemAt(0)->widget())->text(QAccessible::Name),
              "You skip the greeting in chat.");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(p.fixesRows->itemAt(0)->widget())
                    ->text(QAccessible::Name)
                    .startsWith("Cut the greeting, 12"))
        << QAccessible::queryAccessibleInterface(p.fixesRows->itemAt(0)->widget())->text(QAccessible::Name).toStdString();
}

TEST_F(MemoryWindowTest, FifteenKeptWordsFoldBehindShowAll) {
    memory(1, 1, false, 15);
    MemoryWindow pane;
    pane.pane();
    const auto& p = pane.parts();
    EXPECT_EQ(p.vocabularyChips->chips().size(), 14u);
    ASSERT_FALSE(p.vocabularyMore->isHidden());
    EXPECT_EQ(p.vocabularyMore->text(), "Show all 15");
    p.vocabularyMore->click();
    EXPECT_EQ(p.vocabularyChips->chips().size(), 15u);
    EXPECT_EQ(p.vocabularyMore->text(), "Show fewer");
    // Chips wrap inside the row's width, and the row takes the height of its lines.
    for (Chip* c : p.vocabularyChips->chips()) EXPECT_LE(c->geometry().right(), 910);
    EXPECT_EQ(p.vocabularyChips->height(), p.vocabularyChips->chips().back()->geometry().bottom() + 1);

    memory(1, 1, false, 14);
    pane.refresh();
    EXPECT_EQ(p.vocabularyChips->chips().size(), 14u);
    EXPECT_TRUE(p.vocabularyMore->isHidden());
}

TEST_F(MemoryWindowTest, ARemovedWordLeavesAfterTheMemorysNotification) {
    memory(1, 1, true, 3);
    MemoryWindow pane;
    pane.pane();
    ChipRow* row = pane.parts().vocabularyChips;
    Chip* chip = row->chips()[1];
    ASSERT_TRUE(chip->removable());
    EXPECT_EQ(chip->removeButton()->toolTip(), "Stop keeping \u201Cterm1\u201D as written");
    EXPECT_EQ(chip->buttonOpacity(), 0);
    step(0.05);
    EXPECT_FALSE(kit::FrameDriver::isRunning());  // a still pane runs no timer
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(chip, &enter);
    step(0.12);
    EXPECT_DOUBLE_EQ(chip->buttonOpacity(), 1);

    const QPointF at(7, 7);
    QMouseEvent release(QEvent::MouseButtonRelease, at, chip->removeButton()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chip->removeButton(), &release);
    EXPECT_EQ(Memory::snapshot().profile.vocabulary, (std::vector<std::string>{"term0", "term2"}));
    EXPECT_EQ(chipWords(row).size(), 3u);  // the view follows the memory's notification
    env.runPending();
    EXPECT_EQ(chipWords(row), (std::vector<std::string>{"term0", "term2"}));
}

TEST_F(MemoryWindowTest, ChipsOnTwoLinesMakeTheRowTwoChipsAndAGapHigh) {
    ChipRow row({"alpha", "beta"});
    row.setFixedWidth(60);
    row.setWords(row.words());
    const auto chips = row.chips();
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_FALSE(chips[0]->removable());
    EXPECT_EQ(chips[1]->y(), chips[0]->height() + ChipRow::kGap);
    EXPECT_EQ(row.measured(), chips[0]->height() + chips[1]->height() + ChipRow::kGap);
    EXPECT_EQ(row.height(), row.measured());
}

TEST_F(MemoryWindowTest, TheSwitchPausesLearningAndKeepsWhatItKnows) {
    memory(3, 3, true);
    MemoryWindow pane;
    pane.pane();
    const auto& p = pane.parts();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(p.learnSwitch, &press);
    EXPECT_FALSE(platform::Defaults::standard().boolValue("learnsFromWriting"));
    EXPECT_EQ(p.headline->fullText(), "Learning is paused. Nothing new is being recorded.");
    EXPECT_EQ(p.progressNote->fullText(), "Turn it back on and it picks up where it left off.");
    EXPECT_FALSE(pane.shows(p.progressBar));
    EXPECT_TRUE(pane.shows(p.editorScroll));
    EXPECT_EQ(p.editNote->fullText(), "Paused. This is what it had learned when you turned it off.");
    EXPECT_EQ(p.status->fullText(), "Paused. What it already knows is kept; Forget everything removes it.");
    p.learnSwitch->toggle();
    EXPECT_EQ(p.status->fullText(), "Learning again.");
    EXPECT_TRUE(pane.shows(p.progressBar));
}

TEST_F(MemoryWindowTest, ForgettingAsksFirstAndSaysWhatHappened) {
    memory(3, 3, true, 2);
    MemoryWindow pane;
    pane.pane();
    const auto& p = pane.parts();

    p.forgetButton->click();
    QMessageBox* box = pane.forgetAlert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Forget everything Lumeno has learned?");
    EXPECT_TRUE(box->informativeText().contains("deleted from this computer"));
    // Return answers Cancel: the button that erases is never the default.
    EXPECT_EQ(box->defaultButton()->objectName(), "cancel");
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);  // no window of its own to sit over
    answer(pane, "cancel");
    EXPECT_EQ(Memory::snapshot().profile.samplesSeen, 24);
    EXPECT_EQ(p.status->fullText(), "");

    p.forgetButton->click();
    answer(pane, "forgetEverything");
    EXPECT_EQ(Memory::snapshot(), Memory::Store{});
    EXPECT_EQ(p.status->fullText(), "Forgotten. It starts again from your next rewrite.");
    EXPECT_EQ(p.headline->fullText(), "Nothing learned yet.");
    EXPECT_FALSE(p.forgetButton->isEnabled());

    // A copy kept aside that cannot be removed: the pane does not claim it is gone.
    memory(3, 3, true);
    std::filesystem::create_directories(dir / "memory.json.unreadable-20260101T000000Z" / "inside");
    pane.refresh();
    p.forgetButton->click();
    answer(pane, "forgetEverything");
    EXPECT_EQ(p.status->fullText(), "Not all of it could be deleted. Try Forget everything again.");
}

// The question is a window of its own, which takes no palette from the window it opens over: in a
// dark window on a light desktop it is dark too.
TEST_F(MemoryWindowTest, TheForgetQuestionTakesTheAppearanceOfTheWindowItOpensOver) {
    memory(3, 3, true, 2);
    kit::Theme::setApplication(Appearance::light);
    QWidget window;
    kit::Theme::set(&window, Appearance::dark);
    MemoryWindow pane;
    pane.pane()->setParent(&window);
    pane.parts().forgetButton->click();
    QMessageBox* box = pane.forgetAlert();
    ASSERT_TRUE(box);
    EXPECT_EQ(kit::Theme::effective(box), Appearance::dark);
    EXPECT_EQ(box->palette().color(QPalette::Window), kit::SystemColor::windowBackground().resolve(Appearance::dark));
    answer(pane, "cancel");
}

TEST_F(MemoryWindowTest, RendersInBothAppearances) {
    memory(2, 6, true, 9);
    for (auto [app, tone] : std::vector<std::pair<std::string, int>>{{"Mail", 5}, {"Slack", 1}, {"Notion", 3}})
        for (int i = 0; i < 3; ++i) Memory::notePickedTone(tone, app);
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(a == Appearance::dark ? "dark" : "light");
        kit::Theme::setApplication(a);
        MemoryWindow pane;
        QWidget* view = pane.pane();
        const QImage image = render(*view, a, a == Appearance::dark ? "memory-dark" : "memory-light");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), 2 * MemoryWindow::kWidth);
        const auto& p = pane.parts();
        auto rectOf = [&](QWidget* w) { return QRectF(w->mapTo(view, QPoint(0, 0)), QSizeF(w->size())); };
        const QColor ink = kit::SystemColor::label().resolve(a);
        EXPECT_GT(kit::testing::countPixels(image, rectOf(p.headline), ink, 40), 100);
        EXPECT_GT(kit::testing::countPixels(image, rectOf(p.tonesRow), ink, 40), 100);
        // Half the track in ember, the rest in the track's colour.
        kit::UsageBar* bar = p.progressBar;
        const QRectF track = rectOf(&bar->track());
        EXPECT_TRUE(kit::testing::colorNear(kit::testing::pixelAt(image, track.left() + 100, track.center().y()),
                                            kit::Brand::ember(), 8));
        EXPECT_FALSE(kit::testing::near(kit::testing::pixelAt(image, track.right() - 100, track.center().y()),
                                        kit::Brand::ember(), 40));
        // Every chip stands on its marigold wash.
        for (Chip* c : p.vocabularyChips->chips()) {
            const QRectF r = rectOf(c);
            EXPECT_GT(kit::testing::countPixels(image, r, kit::testing::over(c->fillColor(), kit::SystemColor::windowBackground().resolve(a)), 12), 40);
        }
    }
}

}  // namespace
}  // namespace scrivlet::windows
