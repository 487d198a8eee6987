#include "desktop/kit/DesktopSettings.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <string>

#include "core/foundation/Log.h"

namespace scrivlet::kit::DesktopSettings {

namespace {
constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
// A portal that does not answer must not hold up the start of the app.
constexpr int kCallTimeoutMs = 500;
}  // namespace

QVariant unwrap(const QVariant& value) {
    QVariant v = value;
    // Older portals answer Read with a variant inside a variant.
    for (int depth = 0; depth < 4 && v.canConvert<QDBusVariant>(); ++depth) v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

Appearance appearanceForColorScheme(const QVariant& value) {
    const QVariant v = unwrap(value);
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    return ok && scheme == 1 ? Appearance::dark : Appearance::light;
}

std::optional<bool> reduceMotionForAnimations(const QVariant& value) {
    const QVariant v = unwrap(value);
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return !v.toBool();
}

Watcher::Watcher(QObject* parent) : QObject(parent) {}

bool Watcher::start() { return start(QDBusConnection::sessionBus()); }

bool Watcher::start(QDBusConnection bus) {
    if (!bus.isConnected()) return false;
    for (const auto& [ns, key] : {std::pair{kAppearanceNamespace, kColorSchemeKey}, std::pair{kInterfaceNamespace, kAnimationsKey}}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        call << QString::fromLatin1(ns) << QString::fromLatin1(key);
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            apply(QString::fromLatin1(ns), QString::fromLatin1(key), reply.arguments().first());
    }
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    return true;
}

void Watcher::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    apply(nameSpace, key, value.variant());
}

void Watcher::apply(const QString& nameSpace, const QString& key, const QVariant& value) {
    if (nameSpace == QLatin1String(kAppearanceNamespace) && key == QLatin1String(kColorSchemeKey)) {
        const Appearance a = appearanceForColorScheme(value);
        if (a != Theme::application()) {
            Log::line(std::string("desktop appearance: ") + (a == Appearance::dark ? "dark" : "light"));
            Theme::setApplication(a);
        }
    } else if (nameSpace == QLatin1String(kInterfaceNamespace) && key == QLatin1String(kAnimationsKey)) {
        if (const auto reduce = reduceMotionForAnimations(value)) Motion::setReduced(*reduce);
    }
}

}  // namespace scrivlet::kit::DesktopSettings
