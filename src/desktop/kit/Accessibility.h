#pragma once
// Accessibility roles for the kit's drawn views, which Qt would otherwise expose as plain
// widgets: the spinner is a progress indicator, the mascot an image.
#include <QAccessible>
#include <optional>

class QWidget;

namespace scrivlet::kit::Accessibility {

// Exposes the widget with this role and name.
void expose(QWidget* w, QAccessible::Role role, const QString& name);
// The role set with expose(), or none.
std::optional<QAccessible::Role> role(const QWidget* w);

}  // namespace scrivlet::kit::Accessibility
