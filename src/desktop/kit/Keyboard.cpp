#include "desktop/kit/Keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

#include "desktop/kit/Brand.h"

namespace scrivlet::kit::Keyboard {

namespace {

// Places the ring above the control (so a neighbour or the control's parent does not cover it)
// and kRingMargin outside it.
class RingStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return kRingMargin;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
        if (hint == SH_FocusFrame_AboveWidget) return 1;
        if (hint == SH_FocusFrame_Mask) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

class Ring final : public QFocusFrame {
public:
    explicit Ring(QWidget* window) : QFocusFrame(window) {
        style_ = new RingStyle;
        style_->setParent(this);
        setStyle(style_);
        setObjectName(QStringLiteral("focusRing"));
    }

protected:
    // The frame hides itself while the control is scrolled out of its parent's view and does not
    // come back when the control is scrolled in (the pane scrolls to a control after it took the
    // focus): it shows again once it stands in view.
    bool eventFilter(QObject* watched, QEvent* e) override {
        const bool handled = QFocusFrame::eventFilter(watched, e);
        if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && widget() && widget()->isVisible() && !isVisible() &&
            parentWidget() && parentWidget()->rect().intersects(geometry())) {
            raise();
            show();
        }
        return handled;
    }
    void paintEvent(QPaintEvent*) override {
        if (!widget()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double half = kRingWidth / 2;
        const QRectF band = QRectF(rect()).adjusted(half, half, -half, -half);
        p.setPen(QPen(ringColor().resolve(widget()), kRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(band, 7, 7);
    }

private:
    RingStyle* style_;
};

// Lives as a child of the application; moves the ring to each newly focused control and makes
// Return press the button that shows the ring, however the focus got there (Tab, a click, a page
// or a window that put it there on opening): what the ring marks is what the key works. The one
// exception is a button the toolkit passed the focus on to from a control that was disabled or
// hidden (it does so as if Tab had been pressed): the user never chose it, so Return stays with
// the window, whose default action it is.
class Follower final : public QObject {
public:
    explicit Follower(QApplication* app) : QObject(app) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
        // The toolkit drops a window's activation that comes while a pop-up is open, as when the
        // tray's menu opens a window: the window then has the desktop's keyboard focus, and Tab
        // moves through its controls, but no control ever has the application's focus, so no
        // ring shows and a screen reader hears nothing. Once no pop-up is open, the window the
        // keys go to is made the active one.
        connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow*) { claimActivation(0); });
        app->installEventFilter(this);
        follow(QApplication::focusWidget());
    }

    QWidget* target() const { return ring_ && ring_->isVisible() ? ring_->widget() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusOut) {
            if (auto* w = qobject_cast<QWidget*>(watched)) leftUsable_ = w->isEnabled() && w->isVisible();
            return false;
        }
        if (e->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            if (auto* w = qobject_cast<QWidget*>(watched))
                passedOn_ = (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !leftUsable_ ? w : nullptr;
            leftUsable_ = true;
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || button == passedOn_ || button != target() || !button->hasFocus() || !button->isEnabled() ||
            !button->isVisible())
            return false;
        button->click();
        return true;
    }

private:
    // Tried again while a pop-up is closing, for a second at most.
    void claimActivation(int tries) {
        QTimer::singleShot(tries == 0 ? 0 : 50, this, [this, tries] {
            if (QApplication::activePopupWidget()) {
                if (tries < 20) claimActivation(tries + 1);
                return;
            }
            activateFocusWindow();
        });
    }
    static void activateFocusWindow() {
        QWindow* focus = QGuiApplication::focusWindow();
        if (!focus || !focus->isVisible()) return;
        QWidget* w = QWidget::find(focus->winId());
        if (w && w->isWindow() && w->isVisible() && w->windowType() != Qt::Popup && QApplication::activeWindow() != w)
            QApplication::setActiveWindow(w);
    }

    QPointer<QWidget> passedOn_;
    bool leftUsable_ = true;  // whether the control the focus last left could still have kept it

    void follow(QWidget* now) {
        // Panels take no focus; a control in one that got it anyway (a window shown without a
        // window manager) gets no ring either.
        const Qt::WindowType kind = now ? now->window()->windowType() : Qt::Widget;
        const bool panel = now && (now->window()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) ||
                                   (kind != Qt::Window && kind != Qt::Dialog));
        if (!now || panel || now->isWindow() || !now->parentWidget()) {
            if (ring_) ring_->setWidget(nullptr);
            return;
        }
        // A control that takes the focus is scrolled into view: Tab from outside a scrolled pane
        // (the sidebar) into it goes past the pane's own scrolling, which follows the focus only
        // when it moves inside the pane.
        for (QWidget* w = now->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(now))
                area->ensureWidgetVisible(now);
        // The ring is made again when the window it lay in took it down with it.
        if (!ring_) ring_ = new Ring(now->window());
        ring_->setWidget(now);
        ring_->update();
    }

    QPointer<Ring> ring_;
};

QPointer<Follower>& follower() {
    static QPointer<Follower> f;
    return f;
}

}  // namespace

void install() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || follower()) return;
    follower() = new Follower(app);
}

const DynamicColor& ringColor() { return Brand::emberText(); }

QWidget* ringTarget() { return follower() ? follower()->target() : nullptr; }

bool isPressKey(const QKeyEvent* e) {
    if (e->modifiers() & ~Qt::KeypadModifier) return false;
    return e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

}  // namespace scrivlet::kit::Keyboard
