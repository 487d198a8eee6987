// The panes seam on the fixture desktop: it lists the Settings tab in the main window and hands
// the settings pane the delegate's three callbacks, which a model picked on the Overview reaches.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPointer>

#include "desktop/app/PanesSeam.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/SettingsWindow.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"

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

TEST(PanesSeam, ListsSettingsAndHandsThePaneTheDelegatesCallbacks) {
    platform::fixture::FixtureEnvironment env;
    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureDesktop desktop(env.clockPtr());
    desktop.install();
    auto overview = std::make_shared<PlainPane>();
    auto window = windows::MainWindow::create();
    window->setPane(Tab::overview, overview);
    auto panes = makePanes(window);
    EXPECT_EQ(window->tabs(), std::vector<Tab>{Tab::overview});
    panes->handToMainWindow();
    EXPECT_EQ(window->tabs(), (std::vector<Tab>{Tab::overview, Tab::settings}));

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

}  // namespace
}  // namespace scrivlet::app
