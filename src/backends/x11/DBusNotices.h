#pragma once
// Desktop notices through the freedesktop notification service on the session bus. The service
// answers GetCapabilities when it runs; Notify posts; ActionInvoked reports a click. A click is
// passed on only when it comes from the very connection that took that notice, so no other client
// of the bus can click for the user.
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <map>
#include <mutex>

#include "platform/DesktopNotices.h"

namespace scrivlet::x11 {

class DBusNotices final : public QObject, public platform::DesktopNotices {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    bool available(platform::Seconds timeout) override;
    std::optional<std::uint32_t> post(const platform::DesktopNotice& notice) override;
    void setActionHandler(ActionHandler handler) override;

private slots:
    void actionInvoked(uint id, const QString& action, const QDBusMessage& message);
    void closed(uint id, uint reason, const QDBusMessage& message);

private:
    // Notices posted and not yet closed, with the unique bus name of the service that took each.
    static constexpr std::size_t kKept = 64;
    std::mutex mutex_;
    std::map<std::uint32_t, QString> owners_;
    ActionHandler handler_;
    bool listening_ = false;
};

}  // namespace scrivlet::x11
