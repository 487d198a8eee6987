#include "desktop/kit/Accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QVariant>
#include <QWindow>
#include <QWidget>
#include <algorithm>
#include <mutex>
#include <optional>

namespace scrivlet::kit::Accessibility {

namespace {
constexpr const char* kRoleProperty = "scrivlet.accessibleRole";
constexpr const char* kNamedComboProperty = "scrivlet.namedComboBox";
constexpr const char* kSaidText = "scrivlet.comboSaidText";

class ControlInterface final : public QAccessibleWidget {
public:
    ControlInterface(QWidget* w, Control* control) : QAccessibleWidget(w, control->accessibleRole()), control_(control) {}

    QAccessible::Role role() const override { return control_->accessibleRole(); }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QAccessible::State own = control_->accessibleState();
        s.checkable = own.checkable;
        s.checked = own.checked;
        s.selected = own.selected;
        s.selectable = own.selectable;
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        const QAccessible::State own = control_->accessibleState();
        names.prepend(own.checkable ? toggleAction() : pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) {
            if (widget()->isEnabled()) control_->accessiblePress();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    Control* control_;
};

// A combo box named by what it chooses, its list as its child, and its chosen item as its text:
// the platform's bridge carries only numeric values, and a screen reader reads a combo box's value
// from its text. The text is read-only; it has no caret and no selection.
class NamedComboInterface final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit NamedComboInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    // --- the chosen item as text
    QString text(int startOffset, int endOffset) const override {
        const QString all = box()->currentText();
        const int from = std::clamp(startOffset, 0, int(all.size()));
        const int to = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, from, int(all.size()));
        return all.mid(from, to - from);
    }
    int characterCount() const override { return int(box()->currentText().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && box()->view() && child->object() == box()->view() ? 0 : -1;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const bool open = box()->view() && box()->view()->isVisible();
        s.expandable = true;
        s.expanded = open;
        s.collapsed = !open;
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        names.prepend(showMenuAction());
        names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction() || name == showMenuAction()) {
            if (box()->isEnabled()) box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    if (auto* control = dynamic_cast<Control*>(w)) return new ControlInterface(w, control);
    if (auto* box = qobject_cast<QComboBox*>(w); box && box->property(kNamedComboProperty).toBool())
        return new NamedComboInterface(box);
    const QVariant v = w->property(kRoleProperty);
    if (!v.isValid()) return nullptr;
    return new QAccessibleWidget(w, static_cast<QAccessible::Role>(v.toInt()));
}

// Before the first widget it serves is asked for: Qt keeps the interface it made for a widget.
void install() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
}
}  // namespace

Control::Control() { install(); }

void expose(QWidget* w, QAccessible::Role role, const QString& name) {
    install();
    w->setProperty(kRoleProperty, static_cast<int>(role));
    w->setAccessibleName(name);
}

std::optional<QAccessible::Role> role(const QWidget* w) {
    const QVariant v = w->property(kRoleProperty);
    if (!v.isValid()) return std::nullopt;
    return static_cast<QAccessible::Role>(v.toInt());
}

void checkedChanged(QWidget* w) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(w, changed);
    QAccessible::updateAccessibility(&event);
}

namespace {
constexpr const char* kAnnouncementName = "announcement";

// A window hidden and shown again tells readers of what shows in it: an announcement left showing
// from before was said again on the window's return. It goes with the window.
class SaidOnceFilter final : public QObject {
public:
    SaidOnceFilter(QWidget* window, QWidget* alert) : QObject(alert), alert_(alert) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) alert_->hide();
        return false;
    }

private:
    QWidget* alert_;
};
}

QWidget* announcement(const QWidget* host) {
    if (!host) return nullptr;
    return host->window()->findChild<QWidget*>(QString::fromLatin1(kAnnouncementName), Qt::FindDirectChildrenOnly);
}

void announce(QWidget* host, const QString& text) {
    if (!host || text.isEmpty()) return;
    QWidget* alert = announcement(host);
    if (!alert) {
        alert = new QWidget(host->window());
        alert->setObjectName(QString::fromLatin1(kAnnouncementName));
        alert->setAttribute(Qt::WA_TransparentForMouseEvents);
        alert->setFocusPolicy(Qt::NoFocus);
        alert->setGeometry(0, 0, 1, 1);
        expose(alert, alertRole(host), text);
        new SaidOnceFilter(host->window(), alert);
    }
    sayThrough(alert, text);
}

QAccessible::Role alertRole(const QWidget*) { return QAccessible::Notification; }

namespace {
bool saidWithWindowsWhole(QAccessibleEvent* event) {
    const QAccessible::Event type = event->type();
    if (type != QAccessible::ObjectShow && type != QAccessible::ObjectHide) return true;
    const auto* widget = qobject_cast<const QWidget*>(event->object());
    if (!widget || widget->isWindow()) return true;
    // A tooltip says nothing of its own coming: its widgets speak for it.
    const QWidget* window = widget->window();
    if (window->windowType() == Qt::ToolTip) return true;
    // A widget inside a window is shown before the window goes on screen and hidden after it has
    // gone: in both, the window's own event follows or came first.
    if (const QWindow* handle = window->windowHandle(); handle && handle->isVisible()) return true;
    // An alert speaks as it appears.
    const QAccessibleInterface* iface = event->accessibleInterface();
    return iface && (iface->role() == QAccessible::AlertMessage || iface->role() == QAccessible::Notification);
}

// What readers were last told of a widget's showing; absent when they were told nothing.
constexpr const char* kToldShowing = "scrivlet.toldShowing";
QAccessible::UpdateHandler handedOn = nullptr;

void handOn(QAccessibleEvent* event) {
    if (handedOn) {
        handedOn(event);
        return;
    }
    // Without a handler the toolkit hands the event to the platform's bridge itself.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(sayWithWindowsWhole);
}
}  // namespace

void sayWithWindowsWhole(QAccessibleEvent* event) {
    if (!saidWithWindowsWhole(event)) return;
    handOn(event);
    const QAccessible::Event type = event->type();
    if (type != QAccessible::ObjectShow && type != QAccessible::ObjectHide) return;
    auto* widget = qobject_cast<QWidget*>(event->object());
    if (!widget) return;
    if (!widget->isWindow()) {
        widget->setProperty(kToldShowing, type == QAccessible::ObjectShow);
        return;
    }
    if (type != QAccessible::ObjectShow) return;
    // The window is on screen: readers are told of each widget in it that shows otherwise than
    // they were last told, or of which they were told nothing, and so know every widget as it is.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (child->isWindow()) continue;  // a window of its own speaks for itself
        const bool showing = child->isVisible();
        const QVariant told = child->property(kToldShowing);
        if (told.isValid() && told.toBool() == showing) continue;
        QAccessibleEvent change(child, showing ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        handOn(&change);
        child->setProperty(kToldShowing, showing);
    }
}

void sayWindowsWhole() {
    static std::once_flag installed;
    std::call_once(installed, [] { handedOn = QAccessible::installUpdateHandler(sayWithWindowsWhole); });
}

void sayThrough(QWidget* alert, const QString& text) {
    // Hidden and shown again, so that the same words said twice are heard twice.
    alert->hide();
    alert->setAccessibleName(text);
    alert->setAccessibleDescription(text);
    alert->show();
    alert->lower();
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(alert, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

namespace {
// The toolkit reports a list's current item focused whether or not the list shows, so a closed
// combo box's list (its last item current after the items went in, or the chosen one after it
// was open) read as focused beside the control with the focus. A closed list keeps no current
// item: once it has closed (and its choice has been taken), or its current item moved while it
// was closed, it lets go; opening it makes the chosen item current again.
class ClosedListLetsGo final : public QObject {
public:
    explicit ClosedListLetsGo(QAbstractItemView* list) : QObject(list), list_(list) {
        list->installEventFilter(this);
        if (QItemSelectionModel* selection = list->selectionModel())
            connect(selection, &QItemSelectionModel::currentChanged, this, [this] { soon(); });
        soon();
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) soon();
        return false;
    }

private:
    void soon() {
        QMetaObject::invokeMethod(this, [this] {
            QItemSelectionModel* selection = list_->selectionModel();
            if (!list_->isVisible() && selection && selection->currentIndex().isValid())
                selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }, Qt::QueuedConnection);
    }

    QAbstractItemView* list_;
};
}  // namespace

void nameComboBox(QComboBox* box, const QString& name) {
    install();
    // Before the name: naming it tells readers, and Qt keeps the interface made for the telling.
    const bool named = box->property(kNamedComboProperty).toBool();
    box->setProperty(kNamedComboProperty, true);
    // The box may have been told of already (its first item going in does), with the toolkit's
    // own interface: that one goes, and the next reader to ask is handed this one.
    if (QAccessibleInterface* told = QAccessible::queryAccessibleInterface(box); told && !dynamic_cast<NamedComboInterface*>(told))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(told));
    box->setAccessibleName(name);
    if (!named) {
        // A new choice is a new text: a reader that shows or speaks the value hears of it.
        QObject::connect(box, &QComboBox::currentTextChanged, box, [box](const QString& now) {
            const QString before = box->property(kSaidText).toString();
            box->setProperty(kSaidText, now);
            // A screen reader reads a closed combo box's new choice from a selection the toolkit's
            // bridge cannot tell it of, and leaves a changed text unsaid without a typed cause: a
            // choice made by the arrow keys on the focused box is said outright.
            if (box->hasFocus() && !(box->view() && box->view()->isVisible()) && !now.isEmpty()) announce(box, now);
            if (!QAccessible::isActive()) return;
            QAccessibleTextUpdateEvent event(box, 0, before, now);
            QAccessible::updateAccessibility(&event);
        });
        box->setProperty(kSaidText, box->currentText());
    }
    constexpr const char* kWatched = "scrivlet.closedListLetsGo";
    if (QAbstractItemView* list = box->view(); list && !list->property(kWatched).toBool()) {
        list->setProperty(kWatched, true);
        new ClosedListLetsGo(list);
    }
}

}  // namespace scrivlet::kit::Accessibility
