#pragma once
// Accessibility for the kit's drawn views, which Qt would otherwise expose as plain widgets with
// no role, name or state: the spinner is a progress indicator, the mascot an image, a drawn check
// box a check box with its checked state and a press action.
#include <QAccessible>
#include <optional>

class QComboBox;
class QWidget;

namespace scrivlet::kit::Accessibility {

// Exposes the widget with this role and name.
void expose(QWidget* w, QAccessible::Role role, const QString& name);
// The role set with expose(), or none.
std::optional<QAccessible::Role> role(const QWidget* w);

// A control the kit draws itself. The widget that derives from it (a QWidget too) is exposed with
// its role, its accessible name, the state it reports beside the widget's own (focus, enabled,
// visible) and a press action that does what a click does.
class Control {
public:
    Control();
    virtual ~Control() = default;
    virtual QAccessible::Role accessibleRole() const = 0;
    // Checkable, checked and the like; empty for a plain button.
    virtual QAccessible::State accessibleState() const { return {}; }
    virtual void accessiblePress() = 0;
};

// Tells assistive technology that the control's checked state changed.
void checkedChanged(QWidget* w);

// Says `text` to assistive technology once, wherever the focus is: a notification in `host`'s
// window, named with the text and shown afresh, which a screen reader speaks as it shows. It draws
// nothing and takes no focus.
void announce(QWidget* host, const QString& text);
// Says `text` through an alert-role widget of the caller's own (see announce()).
void sayThrough(QWidget* alert, const QString& text);
// The alert announce() keeps in the window, once made.
QWidget* announcement(const QWidget* host);
// The role a widget that says things unasked takes in `host`'s window: a notification, in every
// window. A screen reader speaks a notification as it shows, whichever window it is in and whether
// or not that window holds the focus; an alert's showing goes unspoken, and the toolkit's bridge
// drops the alert event itself.
QAccessible::Role alertRole(const QWidget* host);

// Qt tells assistive technology of every widget a window shows or hides along with itself, one
// message on the accessibility bus each. From this call on, a widget shown or hidden while its
// window is not on screen (the window being shown or hidden whole, or hidden) goes unsaid, alerts
// and the widgets of tooltips aside; once the window is on screen, readers are told of each widget
// that now shows otherwise than they were last told. The window's own show and hide, whatever a
// window on screen shows or hides, and every other event go out as before. Once per program; a
// handler installed before it is handed what goes out.
void sayWindowsWhole();
// The handler sayWindowsWhole() installs: what the toolkit would say of `event`, as above.
void sayWithWindowsWhole(QAccessibleEvent* event);
// Names a combo box by what it chooses; its chosen item is its value and its read-only text, and a
// new choice is told as a change of that text. (Qt's own names a combo box on this platform by its
// current item.)
void nameComboBox(QComboBox* box, const QString& name);

}  // namespace scrivlet::kit::Accessibility
