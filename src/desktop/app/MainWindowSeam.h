#pragma once
// The main window as the delegate reaches it, and the one place where the program hands the
// window its panes.
#include <functional>
#include <memory>

#include "desktop/app/Seams.h"
#include "desktop/windows/MainWindow.h"

namespace scrivlet::app {

windows::Tab tabFor(MainTab tab);

class MainWindowSeam final : public MainWindow {
public:
    explicit MainWindowSeam(std::shared_ptr<windows::MainWindow> window);

    void show(MainTab tab) override;
    MainTab current() const override;
    bool exists() const override;
    void close() override;
    void forget() override;
    void setWhenSignedOut(std::function<void()> whenSignedOut) override;
    void restoreMinimised() override;

    windows::MainWindow& window() { return *window_; }

private:
    std::shared_ptr<windows::MainWindow> window_;
};

// Hands the window the account block for the foot of its sidebar; its "Log in" runs `logIn`.
void placeAccountBlock(windows::MainWindow& window, std::function<void()> logIn);

// The program's main window with every pane built so far and the account block, whose "Log in"
// runs `logIn` (the sign-in window's show, which leaves this window open).
std::shared_ptr<MainWindowSeam> makeMainWindow(std::function<void()> logIn);

}  // namespace scrivlet::app
