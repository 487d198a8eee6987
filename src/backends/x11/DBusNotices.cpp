/*
 * Posts desktop notices over the session bus and routes clicks on them back to one handler. post
 * records which bus connection took each notice, actionInvoked compares a click's sender with that
 * record, and closed removes it. The mutex guards the records, the handler and the listening flag,
 * and is not held during bus calls or while the handler runs.
 */
#include "backends/x11/DBusNotices.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <cmath>

#include "platform/PlatformLog.h"

namespace scrivlet::x11 {
namespace {

int milliseconds(platform::Seconds timeout) {
    // Rounds to whole milliseconds and keeps at least 1, so 0.0004 s becomes 1, not 0. A negative
    // value would make Qt use its own default time-out.
    return static_cast<int>(std::clamp(std::lround(timeout.count() * 1000), 1L, 60'000L));
}

// The bound on a Notify call: a service that took GetCapabilities answers at once.
constexpr platform::Seconds kPostTimeout{2.0};

}  // namespace

bool DBusNotices::available(platform::Seconds timeout) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, milliseconds(timeout));
    return reply.type() == QDBusMessage::ReplyMessage;
}

std::optional<std::uint32_t> DBusNotices::post(const platform::DesktopNotice& notice) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QStringList actions;
    // The service expects one flat list, with each key followed by its label.
    for (const auto& [key, label] : notice.actions) actions << QString::fromStdString(key) << QString::fromStdString(label);
    QVariantMap hints;
    if (notice.silent) hints.insert(QStringLiteral("suppress-sound"), true);
    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The casts fix the D-Bus types, which must match Notify's signature. The empty string is the
    // icon, and -1 leaves the expiry to the service.
    call << QString::fromStdString(notice.appName) << static_cast<uint>(notice.replacesId) << QString()
         << QString::fromStdString(notice.title) << QString::fromStdString(notice.body) << actions << hints
         << static_cast<int>(-1);
    const QDBusMessage reply = bus.call(call, QDBus::Block, milliseconds(kPostTimeout));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
    bool ok = false;
    const uint id = reply.arguments().front().toUInt(&ok);
    if (!ok || id == 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    // The map is ordered by id, so the lowest id goes; a later click on that notice is ignored.
    if (owners_.size() >= kKept) owners_.erase(owners_.begin());
    owners_[id] = reply.service();
    return id;
}

void DBusNotices::setActionHandler(ActionHandler handler) {
    {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
        // Later calls only swap the handler; the signals are connected once.
        if (listening_) return;
        listening_ = true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The trailing QDBusMessage parameter gives the slots the sender's name.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString, QDBusMessage)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(closed(uint, uint, QDBusMessage)));
}

void DBusNotices::actionInvoked(uint id, const QString& action, const QDBusMessage& message) {
    ActionHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto it = owners_.find(id);
        if (it == owners_.end()) return;  // a notice of another program
        if (it->second != message.service()) {
            platform::logLine("notices: ignored a click on notice " + std::to_string(id) + " sent by " +
                              message.service().toStdString() + ", not by the service that took it");
            return;
        }
        handler = handler_;
    }
    // Called on a copy after the lock is released, so the handler may itself call post or
    // setActionHandler without a deadlock.
    if (handler) handler(id, action.toStdString());
}

void DBusNotices::closed(uint id, uint, const QDBusMessage& message) {
    std::lock_guard lock(mutex_);
    auto it = owners_.find(id);
    if (it != owners_.end() && it->second == message.service()) owners_.erase(it);
}

}  // namespace scrivlet::x11
