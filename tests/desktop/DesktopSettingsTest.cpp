// The desktop's appearance settings: portal values, and a stand-in portal on a private session
// bus that answers Read and announces a change.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "KitTestSupport.h"
#include "desktop/kit/DesktopSettings.h"

namespace scrivlet::kit {
namespace {

TEST(DesktopSettingsTest, PortalValuesMapToAppearanceAndMotion) {
    using DesktopSettings::appearanceForColorScheme;
    EXPECT_EQ(appearanceForColorScheme(QVariant(1u)), Appearance::dark);
    EXPECT_EQ(appearanceForColorScheme(QVariant(2u)), Appearance::light);
    EXPECT_EQ(appearanceForColorScheme(QVariant(0u)), Appearance::light) << "no preference";
    EXPECT_EQ(appearanceForColorScheme(QVariant(QStringLiteral("dark"))), Appearance::light) << "not a scheme number";
    // Older portals nest the answer in a variant inside a variant.
    const QVariant nested = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u)))));
    EXPECT_EQ(appearanceForColorScheme(nested), Appearance::dark);
    EXPECT_EQ(DesktopSettings::reduceMotionForAnimations(QVariant(false)), true);
    EXPECT_EQ(DesktopSettings::reduceMotionForAnimations(QVariant(true)), false);
    EXPECT_EQ(DesktopSettings::reduceMotionForAnimations(QVariant(3)), std::nullopt);
}

TEST(DesktopSettingsTest, WithoutASessionBusNothingIsRead) {
    // The test environment has no session bus.
    DesktopSettings::Watcher watcher;
    EXPECT_FALSE(watcher.start());
    EXPECT_EQ(Theme::application(), Appearance::light);
}

}  // namespace

// A stand-in for the desktop portal's settings interface.
class FakePortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 1;
    bool animations = false;

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        QVariant value;
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) value = scheme;
        else if (nameSpace == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations")) value = animations;
        // Answers nested one level deeper, as older portals do.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

namespace {

class PortalOnPrivateBus : public testing::KitTest {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus_.waitForReadyRead(5000));
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
        ASSERT_FALSE(address_.isEmpty());

        // The portal answers from a thread of its own, so the watcher's blocking read on the main
        // thread can be served.
        portal_ = new FakePortal;
        QDBusConnection service = QDBusConnection::connectToBus(address_, QStringLiteral("portal"));
        ASSERT_TRUE(service.isConnected());
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal_,
                                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        portal_->moveToThread(&portalThread_);
        portalThread_.start();
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        if (portal_) QMetaObject::invokeMethod(portal_, &QObject::deleteLater);
        portalThread_.quit();
        portalThread_.wait();
        if (bus_.state() != QProcess::NotRunning) {
            bus_.terminate();
            bus_.waitForFinished(5000);
        }
    }

    // Processes the main thread's events until the condition holds (a bus round trip), at most 5 s.
    static bool waitFor(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return condition();
    }

    QProcess bus_;
    QString address_;
    QThread portalThread_;
    FakePortal* portal_ = nullptr;
};

TEST_F(PortalOnPrivateBus, ReadsTheSchemeAndFollowsItsChanges) {
    DesktopSettings::Watcher watcher;
    ASSERT_TRUE(watcher.start(QDBusConnection::connectToBus(address_, QStringLiteral("app"))));
    EXPECT_EQ(Theme::application(), Appearance::dark) << "the portal prefers dark";
    EXPECT_TRUE(Motion::reduced()) << "animations are off on the desktop";

    QMetaObject::invokeMethod(portal_, [p = portal_] {
        emit p->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QDBusVariant(2u));
    });
    EXPECT_TRUE(waitFor([] { return Theme::application() == Appearance::light; }));
    QMetaObject::invokeMethod(portal_, [p = portal_] {
        emit p->SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), QDBusVariant(true));
    });
    EXPECT_TRUE(waitFor([] { return !Motion::reduced(); }));
}

}  // namespace
}  // namespace scrivlet::kit

#include "DesktopSettingsTest.moc"
