#pragma once
// The tray item: the brand mark in the desktop's tray, with a menu rebuilt whole from the plain
// menu model each time the delegate rebuilds it. Opening the menu is the delegate's "menu will
// open"; a click on the icon itself reopens the program.
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/shell/StatusMenu.h"

class QMenu;

namespace scrivlet::app {

class StatusItem final : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(shell::MenuAction)> action;
        std::function<void()> willOpen;
        std::function<void()> clicked;
    };
    explicit StatusItem(Handlers handlers);
    ~StatusItem() override;

    // Shows the item in the tray (when the desktop has one: a missing tray is logged once).
    void show();
    // Replaces every item of the menu with these.
    void setMenu(const std::vector<shell::MenuItem>& items);

    QMenu& menu() const { return *menu_; }
    QSystemTrayIcon& icon() const { return *icon_; }

private:
    Handlers handlers_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace scrivlet::app
