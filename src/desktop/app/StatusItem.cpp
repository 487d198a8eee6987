#include "desktop/app/StatusItem.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPalette>
#include <QPixmap>

#include "core/foundation/Log.h"
#include "desktop/kit/Brand.h"

namespace scrivlet::app {

namespace {

// The mark in the text colour of the desktop's palette, so it reads on light and dark trays alike.
QIcon trayIcon() {
    const QImage mark = kit::Brand::menuBarMark(16);
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    return QIcon(QPixmap::fromImage(kit::Brand::tinted(mark, ink)));
}

}  // namespace

StatusItem::StatusItem(Handlers handlers)
    : handlers_(std::move(handlers)), menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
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
