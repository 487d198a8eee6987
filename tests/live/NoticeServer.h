#pragma once
// A small notification server of the test's own for the live desktop's private session bus: it
// answers GetCapabilities and Notify on a connection of its own, records every Notify with when
// it came, and reports clicks as the desktop's server does.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <chrono>
#include <mutex>
#include <vector>

namespace scrivlet::live {

inline constexpr const char* kNoticesName = "org.freedesktop.Notifications";
inline constexpr const char* kNoticesPath = "/org/freedesktop/Notifications";

class NoticeServer final : public QDBusVirtualObject {
public:
    using Clock = std::chrono::steady_clock;
    // The id the first notice gets; each next one gets the one after.
    static constexpr uint kFirstId = 7;

    explicit NoticeServer(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String(kNoticesName)) return false;
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QStringList{QStringLiteral("body"), QStringLiteral("actions")}));
            return true;
        }
        if (message.member() == QLatin1String("Notify")) {
            uint id = 0;
            {
                std::lock_guard lock(mutex_);
                id = next_++;
                calls_.push_back(message);
                arrivals_.push_back(Clock::now());
            }
            connection.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

    std::vector<QDBusMessage> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // When each Notify came, in the order of calls().
    std::vector<Clock::time_point> arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    QDBusConnection bus_;
    std::mutex mutex_;
    std::vector<QDBusMessage> calls_;
    std::vector<Clock::time_point> arrivals_;
    uint next_ = kFirstId;
};

// The signal a notification server sends when the user clicks an action of notice `id`.
inline QDBusMessage actionInvoked(uint id, const QString& action) {
    auto signal = QDBusMessage::createSignal(kNoticesPath, kNoticesName, QStringLiteral("ActionInvoked"));
    signal << id << action;
    return signal;
}

}  // namespace scrivlet::live
