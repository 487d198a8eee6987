// The panes seam on the fixture desktop: it lists the Settings tab in the main window and hands
// the settings pane the delegate's three callbacks, which a model picked on the Overview reaches;
// it puts the learnt profile into "Your writing" beside the rules editor.
// The rules editor seam: the Overview's way into the quiz opens the real quiz sheet over the main
// window, and asking again brings that same sheet forward.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

#include "desktop/app/PanesSeam.h"
#include "desktop/app/RulesSeam.h"
#include "core/memory/Memory.h"
#include "desktop/kit/TextButton.h"
#include "desktop/windows/MemoryWindow.h"
#include "desktop/windows/rules/QuizSheet.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/SettingsWindow.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::app {
namespace {

using Trigger = HotkeyMonitor::Trigger;
using windows::Tab;

class PlainPane final : public windows::Pane {
public:
    ~PlainPane() override { delete view_.data(); }
    QWidget* view() override {
        if (!view_) view_ = new QLabel("overview");
        return view_;
    }
    bool isBuilt() const override { return !view_.isNull(); }
    void setCallbacks(windows::PaneCallbacks c) override { callbacks = std::move(c); }
    windows::PaneCallbacks callbacks;

private:
    QPointer<QWidget> view_;
};

// The fixture desktop and a main window whose Overview is a plain pane.
class SeamTest : public ::testing::Test {
protected:
    SeamTest() : desktop(env.clockPtr()) {
        desktop.install();
        window = windows::MainWindow::create();
        window->setPane(Tab::overview, overview);
    }

    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureDesktop desktop;
    std::shared_ptr<PlainPane> overview = std::make_shared<PlainPane>();
    std::shared_ptr<windows::MainWindow> window;
};

TEST_F(SeamTest, PanesSeamListsSettingsAndHandsThePaneTheDelegatesCallbacks) {
    auto panes = makePanes(window);
    // The window makes its insights pane itself.
    EXPECT_EQ(window->tabs(), (std::vector<Tab>{Tab::overview, Tab::insights}));
    panes->handToMainWindow();
    EXPECT_EQ(window->tabs(), (std::vector<Tab>{Tab::overview, Tab::insights, Tab::settings}));

    int changes = 0;
    std::vector<Trigger> chosen;
    panes->setSettingsCallbacks([] { return std::optional<Trigger>(Trigger::doubleLeftCommand); },
                                [&](Trigger t) { chosen.push_back(t); }, [&] { ++changes; });
    window->show(Tab::settings);
    auto& settings = panes->settings();
    EXPECT_EQ(settings.parts().trigger->currentText(), "Double-tap Left Ctrl");
    settings.parts().trigger->setCurrentIndex(2);
    emit settings.parts().trigger->activated(2);
    EXPECT_EQ(chosen, std::vector<Trigger>{Trigger::doubleRightOption});
    // A model picked on the Overview is a change of settings.
    ASSERT_TRUE(overview->callbacks.onModelChange);
    overview->callbacks.onModelChange();
    EXPECT_EQ(changes, 1);
    window.reset();
}

TEST_F(SeamTest, PanesSeamPutsTheLearntProfileBesideTheRulesEditor) {
    scrivlet::testing::TempDir dir;
    Memory::setFileOverride((dir / "memory.json").string());
    auto rules = makeRulesEditor(window);
    auto panes = makePanes(window);
    rules->handToMainWindow();
    panes->handToMainWindow();
    window->show(Tab::writing);
    ASSERT_TRUE(window->window());
    kit::TextButton* learned = nullptr;
    for (auto* b : window->window()->findChildren<kit::TextButton*>())
        if (b->text() == "What Lumeno has learned") learned = b;
    ASSERT_TRUE(learned);
    learned->click();
    QWidget* profile = panes->memory().parts().root;
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->window(), window->window());
    EXPECT_TRUE(profile->isVisible());

    // The forget alert sits over the main window, modal to it alone.
    panes->memory().forget();
    QMessageBox* alert = panes->memory().forgetAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->parentWidget(), window->window());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    alert->reject();
    QApplication::processEvents();
    window.reset();
    Memory::setFileOverride(std::nullopt);
}

// The visible quiz sheets: dialogs holding the quiz's content.
std::vector<QDialog*> quizSheets() {
    std::vector<QDialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible() && dialog->findChild<rules::QuizSheetView*>()) out.push_back(dialog);
    }
    return out;
}

TEST_F(SeamTest, RulesSeamTheOverviewsQuizRouteOpensTheSheetOverTheMainWindow) {
    auto seam = makeRulesEditor(window);
    seam->handToMainWindow();
    window->show(Tab::overview);
    ASSERT_TRUE(window->window());
    ASSERT_TRUE(overview->callbacks.onOpenQuiz);
    EXPECT_TRUE(quizSheets().empty());

    overview->callbacks.onOpenQuiz();
    auto sheets = quizSheets();
    ASSERT_EQ(sheets.size(), 1u);
    // A sheet of the main window: its child, modal to that window alone.
    EXPECT_EQ(sheets.front()->parentWidget(), window->window());
    EXPECT_EQ(sheets.front()->windowModality(), Qt::WindowModal);

    // Asked again while it is open, the same sheet comes forward.
    QPointer<QDialog> first = sheets.front();
    overview->callbacks.onOpenQuiz();
    sheets = quizSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets.front(), first.data());

    first->reject();
    QApplication::processEvents();
    window.reset();
    seam.reset();
}

}  // namespace
}  // namespace scrivlet::app
