#include "desktop/app/StatusItem.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "core/foundation/Log.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/MenuStyle.h"

namespace scrivlet::app {

namespace {

// The full-colour brand mark of the desktop entry: white on the brand's tile. A tray draws its
// own background, which has nothing to do with this program's palette (a light program on a
// black panel drew a black mark on black), and the tile reads on light and dark trays alike, in
// either appearance, so nothing about it changes when the appearance does. One picture per size a
// tray commonly asks for, so none is scaled from another.
QIcon trayIcon() {
    QIcon icon;
    for (int pixels : {16, 22, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(kit::Brand::trayIcon(pixels)));
    return icon;
}

// A window the desktop gives the keyboard while the menu still holds it (the one an item of the
// menu opened, shown before the menu was gone) becomes the focus window, but the toolkit lets the
// activation pass while a pop-up is up and, once the menu is gone, leaves the focus on the hidden
// menu: no window of the program is active, and Tab and the other keys typed in the window move
// nothing. Once no pop-up is up, the window that has the keyboard is made the active one.
void settleActiveWindow() {
    if (QApplication::activePopupWidget()) return;
    QWindow* front = QGuiApplication::focusWindow();
    if (!front) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() != front || !w->isVisible()) continue;
        if (QApplication::activeWindow() != w) {
            Log::line("tray: the window in front took the keyboard while the menu held it — made active");
            QApplication::setActiveWindow(w);
        }
        return;
    }
}

}  // namespace

StatusItem::StatusItem(Handlers handlers)
    : handlers_(std::move(handlers)), menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
    kit::MenuStyle::apply(*menu_);
    icon_->setIcon(trayIcon());
    icon_->setToolTip(QStringLiteral("Lumeno"));
    icon_->setContextMenu(menu_.get());
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
        if (handlers_.willOpen) handlers_.willOpen();
    });
    connect(menu_.get(), &QMenu::aboutToHide, this, [] { QTimer::singleShot(0, qApp, &settleActiveWindow); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [] { settleActiveWindow(); }, Qt::QueuedConnection);
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && handlers_.clicked) handlers_.clicked();
    });
}

StatusItem::~StatusItem() {
    icon_->setContextMenu(nullptr);
}

void StatusItem::show() {
    // Shown first: the look for a tray asks the desktop again what the showing asked already.
    icon_->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Log::line("tray: the desktop shows no tray right now — the item appears when one starts");
}

void StatusItem::setMenu(const std::vector<shell::MenuItem>& items) {
    menu_->clear();
    for (const auto& item : items) {
        if (item.separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QString::fromStdString(item.title));
        action->setEnabled(item.enabled);
        // A disabled line that leads nowhere says something: readable, and reached by the keys.
        if (!item.enabled && item.action == shell::MenuAction::none) kit::MenuStyle::markStatusLine(*action);
        if (!item.toolTip.empty()) action->setToolTip(QString::fromStdString(item.toolTip));
        if (!item.shortcut.empty()) action->setShortcut(QKeySequence(QString::fromStdString(item.shortcut)));
        if (item.action != shell::MenuAction::none) {
            connect(action, &QAction::triggered, this, [this, what = item.action] {
                if (handlers_.action) handlers_.action(what);
            });
        }
    }
}

}  // namespace scrivlet::app
