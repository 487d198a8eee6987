#include "desktop/panel/PanelReader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <mutex>

#include "desktop/kit/Accessibility.h"

namespace scrivlet::panel {

namespace {

constexpr const char* kPictureProperty = "scrivlet.panelPicture";
constexpr const char* kPictureName = "A picture of the rewrite panel";

// An editable text whose text is the reader's typed text; its caret stands at the end, and it
// has no selection (the keys that reach it are typing, Backspace, Return and Escape only).
class RefineInterface final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit RefineInterface(RefineReader* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    RefineReader* box() const { return static_cast<RefineReader*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QString::fromUtf8(RefineReader::kName);
        if (t == QAccessible::Value) return box()->typed();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Focused while open, yet no stop for Tab: the keys reach it through the program's key
        // watch, never through the toolkit's focus.
        s.editable = true;
        s.focusable = false;
        s.focused = box()->isOpen();
        return s;
    }

    // The text interface.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return int(box()->typed().size()); }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return box()->typed().mid(start, end - start); }
    int characterCount() const override { return int(box()->typed().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
};

// A demo's copy of the panel, read as one picture: its tone cells and undo control are drawings
// that do nothing, never buttons.
class PictureInterface final : public QAccessibleWidget {
public:
    explicit PictureInterface(QWidget* w) : QAccessibleWidget(w, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return QString::fromUtf8(kPictureName);
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QStringList actionNames() const override { return {}; }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* box = dynamic_cast<RefineReader*>(object)) return new RefineInterface(box);
    if (auto* w = qobject_cast<QWidget*>(object); w && w->property(kPictureProperty).toBool()) return new PictureInterface(w);
    return nullptr;
}

void install() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(factory); });
}

}  // namespace

RefineReader::RefineReader(QWidget* parent) : QWidget(parent) {
    install();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void RefineReader::open(const QString& typed) {
    const bool opening = !open_;
    const QString before = typed_;
    typed_ = typed;
    open_ = true;
    if (parentWidget()) setGeometry(parentWidget()->rect());
    show();
    if (!QAccessible::isActive()) return;
    if (opening) tellFocus();
    if (before != typed_) {
        QAccessibleTextUpdateEvent changed(this, 0, before, typed_);
        QAccessible::updateAccessibility(&changed);
    }
}

void RefineReader::tellFocus() {
    if (!open_ || !QAccessible::isActive()) return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void RefineReader::close() {
    if (!open_) return;
    open_ = false;
    typed_.clear();
    hide();
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.focused = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void readAsPicture(QWidget* body) {
    install();
    body->setProperty(kPictureProperty, true);
}

EndAlert::EndAlert(QWidget* parent) : QWidget(parent) {
    kit::Accessibility::expose(this, kit::Accessibility::alertRole(parent), {});
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    hide();
}

void EndAlert::say(const QString& text) {
    said_ = text;
    kit::Accessibility::sayThrough(this, text);
}

void EndAlert::clear() {
    said_.clear();
    hide();
}

PanelVoice::PanelVoice()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

PanelVoice::~PanelVoice() {
    if (hide_) hide_->cancel();
}

void PanelVoice::say(const QString& text) {
    if (text.isEmpty()) return;
    said_ = text;
    QRect screens;
    for (const QScreen* s : QGuiApplication::screens()) screens |= s->geometry();
    setGeometry(screens.left() - 16, screens.top() - 16, 1, 1);
    show();
    kit::Accessibility::announce(this, text);
    if (hide_) hide_->cancel();
    QPointer<PanelVoice> self(this);
    hide_ = platform::MainQueue::current().postAfter(platform::Seconds(kHeldFor), [self] {
        if (self) self->hide();
    });
}

}  // namespace scrivlet::panel
