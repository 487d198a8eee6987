#pragma once
// The desktop's settings portal as the tests' own, on the live desktop's private session bus: it
// answers Read for the colour scheme and the animations switch and announces a change with
// SettingChanged, as the desktop's portal does when the user flips them. It answers on a thread
// of its own, so a program that reads it while the test waits gets its answer.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <memory>
#include <mutex>

namespace scrivlet::live {

class PortalSettings final : public QDBusVirtualObject {
public:
    static constexpr const char* kName = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Settings";

    // Owns the portal's name with the colour scheme (1 dark, 2 light) and animations on or off;
    // none when the name cannot be had.
    static std::unique_ptr<PortalSettings> start(uint colorScheme, bool animations) {
        std::unique_ptr<PortalSettings> portal(new PortalSettings(colorScheme, animations));
        portal->thread_.start();
        portal->moveToThread(&portal->thread_);
        if (!portal->bus_.isConnected() || !portal->bus_.registerVirtualObject(kPath, portal.get()) ||
            !portal->bus_.registerService(kName))
            return nullptr;
        return portal;
    }

    ~PortalSettings() override {
        bus_.unregisterService(kName);
        bus_.unregisterObject(kPath);
        thread_.quit();
        thread_.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    // The user picks another colour scheme: read from now on and announced.
    void setColorScheme(uint scheme) {
        {
            std::lock_guard lock(mutex_);
            colorScheme_ = scheme;
        }
        QDBusMessage changed = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        bus_.send(changed);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String(kInterface) || message.member() != QLatin1String("Read") ||
            message.arguments().size() != 2)
            return false;
        const QString ns = message.arguments()[0].toString(), key = message.arguments()[1].toString();
        QVariant value;
        {
            std::lock_guard lock(mutex_);
            if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
                value = QVariant::fromValue(colorScheme_);
            else if (ns == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations"))
                value = QVariant::fromValue(animations_);
        }
        if (!value.isValid()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), ns + "." + key));
            return true;
        }
        // Read answers a variant inside a variant.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    PortalSettings(uint colorScheme, bool animations)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"))),
          colorScheme_(colorScheme),
          animations_(animations) {}

    QDBusConnection bus_;
    QThread thread_;
    std::mutex mutex_;
    uint colorScheme_;
    bool animations_;
};

}  // namespace scrivlet::live
