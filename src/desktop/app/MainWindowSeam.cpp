/*
 * Translates between the delegate's MainTab and the window's own tabs, and passes the other calls
 * straight to a shared windows::MainWindow. makeMainWindow puts that window together: it creates
 * it, sets the overview and team panes and the account block, then wraps it. The writing and
 * settings tabs get their panes later, from RulesEditorSeam and PanesSeam.
 */
#include "desktop/app/MainWindowSeam.h"

#include <QApplication>
#include <QWidget>

#include "desktop/windows/OverviewPane.h"
#include "desktop/windows/account/AccountBlock.h"
#include "desktop/windows/rules/TeamPane.h"

namespace scrivlet::app {

windows::Tab tabFor(MainTab tab) {
    switch (tab) {
        case MainTab::overview: return windows::Tab::overview;
        case MainTab::writing: return windows::Tab::writing;
        case MainTab::settings: return windows::Tab::settings;
    }
    return windows::Tab::overview;
}

MainWindowSeam::MainWindowSeam(std::shared_ptr<windows::MainWindow> window) : window_(std::move(window)) {}

void MainWindowSeam::show(MainTab tab) { window_->show(tabFor(tab)); }

MainTab MainWindowSeam::current() const {
    switch (window_->current()) {
        case windows::Tab::writing: return MainTab::writing;
        case windows::Tab::settings: return MainTab::settings;
        // The team tab has no case above, so while it is open the answer is overview, and
        // show(current()) would switch tabs.
        default: return MainTab::overview;
    }
}

bool MainWindowSeam::exists() const { return window_->exists(); }
void MainWindowSeam::close() { window_->close(); }
void MainWindowSeam::forget() { window_->forget(); }
void MainWindowSeam::setWhenSignedOut(std::function<void()> whenSignedOut) {
    window_->setWhenSignedOut(std::move(whenSignedOut));
}

void MainWindowSeam::restoreMinimised() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Qt::Tool is several bits (0xb) and shares 0x1 with every ordinary window, so the whole
        // mask is compared; a plain non-zero test would skip them all.
        if (!w->isWindow() || !w->isMinimized() || (w->windowFlags() & Qt::Tool) == Qt::Tool) continue;
        w->showNormal();
        // One window at most comes back per call: the first match in Qt's list.
        return;
    }
}

void placeAccountBlock(windows::MainWindow& window, std::function<void()> logIn) {
    // The lambda copies logIn into the options instead of moving it, so it can build a block more
    // than once.
    window.setAccountBlock([logIn = std::move(logIn)]() -> QWidget* {
        account::AccountBlock::Options options;
        options.logIn = logIn;
        return new account::AccountBlock(std::move(options));
    });
}

std::shared_ptr<MainWindowSeam> makeMainWindow(std::function<void()> logIn) {
    auto window = windows::MainWindow::create();
    // The panes register here as they are built.
    window->setPane(windows::Tab::overview, std::make_shared<windows::OverviewPane>());
    window->setPane(windows::Tab::team, std::make_shared<rules::TeamPane>());
    placeAccountBlock(*window, std::move(logIn));
    return std::make_shared<MainWindowSeam>(std::move(window));
}

}  // namespace scrivlet::app
