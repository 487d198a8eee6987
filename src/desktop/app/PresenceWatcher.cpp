/*
 * Filters the whole application's events for windows that show, hide or close, and after each one
 * works out the activation policy again over all top-level windows. eventFilter only queues the
 * work; update does it on a later turn of the loop, gives titled windows their shortcuts and
 * raises a window when the policy turns regular.
 */
#include "desktop/app/PresenceWatcher.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace scrivlet::app {

namespace {
constexpr const char* kShortcutsProperty = "scrivletShortcuts";
}

PresenceWatcher::PresenceWatcher(Handlers handlers, QObject* parent) : QObject(parent), handlers_(std::move(handlers)) {}

void PresenceWatcher::begin() {
    if (watching_) return;
    watching_ = true;
    qApp->installEventFilter(this);
}

shell::WindowPresence PresenceWatcher::presenceOf(const QWidget& window) {
    const Qt::WindowType type = window.windowType();
    const Qt::WindowFlags flags = window.windowFlags();
    shell::WindowPresence p;
    p.visible = window.isVisible();
    p.panel = type == Qt::Tool || type == Qt::ToolTip || type == Qt::Popup || type == Qt::SplashScreen ||
              flags.testFlag(Qt::WindowDoesNotAcceptFocus);
    // A plain dialog is titled and no panel; a frameless Qt::Window that takes focus is neither.
    p.titled = (type == Qt::Window || type == Qt::Dialog) && !flags.testFlag(Qt::FramelessWindowHint);
    return p;
}

bool PresenceWatcher::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::Show || type == QEvent::Close || type == QEvent::Hide) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sees child widgets too, so only real windows count. A closing or hiding
        // window is passed as null: it needs a recount, not shortcuts or raising.
        if (widget && widget->isWindow()) schedule(type == QEvent::Show ? widget : nullptr);
    }
    return false;
}

void PresenceWatcher::schedule(QWidget* shown) {
    QPointer<QWidget> window(shown);
    // The window may be deleted before the timer fires; QPointer then gives null and update still
    // recounts the rest.
    QTimer::singleShot(0, this, [this, window] { update(window.data()); });
}

void PresenceWatcher::update(QWidget* shown) {
    std::vector<shell::WindowPresence> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows.push_back(presenceOf(*w));
    const auto wanted = shell::wantedPolicy(windows);
    // Done before the early return, since a second titled window leaves the policy unchanged but
    // still needs its shortcuts.
    if (shown && presenceOf(*shown).titled) addShortcuts(*shown);
    if (wanted == policy_) return;
    policy_ = wanted;
    // Reached only on a change of policy, so a titled window opened beside another is not raised
    // here.
    if (wanted == shell::ActivationPolicy::regular && shown && presenceOf(*shown).titled) {
        shown->raise();
        shown->activateWindow();
    }
}

void PresenceWatcher::addShortcuts(QWidget& window) {
    // A window can be shown many times. A second set of the same keys would make them ambiguous,
    // and Qt then no longer emits activated for them.
    if (window.property(kShortcutsProperty).toBool()) return;
    window.setProperty(kShortcutsProperty, true);
    QPointer<QWidget> w(&window);
    auto add = [&](const char* keys, std::function<void()> fn) {
        auto* s = new QShortcut(QKeySequence(QString::fromLatin1(keys)), &window);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [fn = std::move(fn)] { fn(); });
    };
    add("Ctrl+,", [this] {
        if (handlers_.showSettings) handlers_.showSettings();
    });
    add("Ctrl+W", [w] {
        if (w) w->close();
    });
    add("Ctrl+M", [w] {
        if (w) w->showMinimized();
    });
    add("Ctrl+Q", [this] {
        if (handlers_.quit) handlers_.quit();
    });
}

}  // namespace scrivlet::app
