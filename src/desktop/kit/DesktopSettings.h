#pragma once
// The desktop's appearance preferences, read from the desktop portal's settings over the session
// bus: the colour scheme (light or dark) and whether animations are switched off. The app applies
// them at launch and follows their changes; without a session bus or a portal nothing changes and
// the kit stays light, with motion on.
#include <QObject>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QVariant>
#include <optional>

#include "desktop/kit/Appearance.h"

namespace scrivlet::kit::DesktopSettings {

inline constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
inline constexpr const char* kColorSchemeKey = "color-scheme";
inline constexpr const char* kInterfaceNamespace = "org.gnome.desktop.interface";
inline constexpr const char* kAnimationsKey = "enable-animations";

// The appearance a portal colour-scheme value asks for: 1 prefers dark, 2 prefers light, 0 (no
// preference) and anything else light.
Appearance appearanceForColorScheme(const QVariant& value);
// Whether motion should be reduced for an "enable-animations" value: when it is false. None for
// a value that is not a Boolean.
std::optional<bool> reduceMotionForAnimations(const QVariant& value);
// Unwraps the variants the portal nests its answers in.
QVariant unwrap(const QVariant& value);

// Reads the settings once, applies them (Theme::setApplication, Motion::setReduced) and follows
// the portal's change signal for the life of the object. Every call to the bus is bounded.
class Watcher final : public QObject {
    Q_OBJECT
public:
    explicit Watcher(QObject* parent = nullptr);
    // Reads and watches the portal on the session bus (or on `bus`). False when the bus is not
    // connected; then nothing is read or watched.
    bool start();
    bool start(QDBusConnection bus);

private slots:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void apply(const QString& nameSpace, const QString& key, const QVariant& value);
};

}  // namespace scrivlet::kit::DesktopSettings
