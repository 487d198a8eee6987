#include "desktop/kit/Accessibility.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>
#include <mutex>
#include <optional>

namespace scrivlet::kit::Accessibility {

namespace {
constexpr const char* kRoleProperty = "scrivlet.accessibleRole";

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    const QVariant v = w->property(kRoleProperty);
    if (!v.isValid()) return nullptr;
    return new QAccessibleWidget(w, static_cast<QAccessible::Role>(v.toInt()));
}
}  // namespace

void expose(QWidget* w, QAccessible::Role role, const QString& name) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
    w->setProperty(kRoleProperty, static_cast<int>(role));
    w->setAccessibleName(name);
}

std::optional<QAccessible::Role> role(const QWidget* w) {
    const QVariant v = w->property(kRoleProperty);
    if (!v.isValid()) return std::nullopt;
    return static_cast<QAccessible::Role>(v.toInt());
}

}  // namespace scrivlet::kit::Accessibility
