#include "desktop/app/StatusItem.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>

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
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && handlers_.clicked) handlers_.clicked();
    });
}

StatusItem::~StatusItem() {
    icon_->setContextMenu(nullptr);
}

void StatusItem::show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Log::line("tray: the desktop shows no tray right now — the item appears when one starts");
    icon_->show();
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
