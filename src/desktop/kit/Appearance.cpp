#include "desktop/kit/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <atomic>

namespace scrivlet::kit {

namespace {
constexpr const char* kAppearanceProperty = "scrivlet.appearance";

std::atomic<Appearance> gApplication{Appearance::light};
std::atomic<bool> gReduceMotion{false};
std::atomic<bool> gReduceTransparency{false};

// Re-applies a bound text colour whenever the widget's palette changes (which is how an
// appearance change arrives), and once when the widget is first polished.
class TextColorBinding final : public QObject {
public:
    TextColorBinding(QWidget* w, DynamicColor color) : QObject(w), widget_(w), color_(std::move(color)) {
        w->installEventFilter(this);
        apply();
    }

    void setColor(DynamicColor color) {
        color_ = std::move(color);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
            apply();
        return false;
    }

private:
    void apply() {
        if (!widget_ || applying_) return;
        applying_ = true;
        const QColor c = color_.resolve(widget_);
        QPalette p = widget_->palette();
        if (p.color(QPalette::WindowText) != c || p.color(QPalette::Text) != c || p.color(QPalette::ButtonText) != c) {
            p.setColor(QPalette::WindowText, c);
            p.setColor(QPalette::Text, c);
            p.setColor(QPalette::ButtonText, c);
            widget_->setPalette(p);
        }
        applying_ = false;
    }

    QPointer<QWidget> widget_;
    DynamicColor color_;
    bool applying_ = false;
};

}  // namespace

QColor DynamicColor::resolve(const QWidget* w) const { return resolve(Theme::effective(w)); }

QColor DynamicColor::at(Appearance a, double alpha) const {
    const QColor& c = resolve(a);
    return withAlpha(c, c.alphaF() * alpha);
}

QColor withAlpha(const QColor& color, double alpha) {
    QColor c = color;
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

DynamicColor withAlpha(const DynamicColor& color, double alpha) {
    return {withAlpha(color.light, alpha), withAlpha(color.dark, alpha)};
}

QColor blended(const QColor& a, const QColor& b, double f) {
    auto mix = [f](float x, float y) { return static_cast<float>(x + (y - x) * f); };
    QColor c;
    c.setRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
              mix(a.alphaF(), b.alphaF()));
    return c;
}

namespace SystemColor {
const DynamicColor& label() {
    static const DynamicColor c{withAlpha(QColor(0, 0, 0), 0.85), withAlpha(QColor(255, 255, 255), 0.85)};
    return c;
}
// Secondary text stands at 4.5:1 or more on the windows' cards and tiles in both appearances (the
// desktop's own secondary grey, black at 0.5 and white at 0.55, read at about 3.9:1 and 4.3:1 there;
// white at 0.62 read 4.47:1 on a done challenge's tinted tile).
const DynamicColor& secondaryLabel() {
    static const DynamicColor c{withAlpha(QColor(0, 0, 0), 0.56), withAlpha(QColor(255, 255, 255), 0.66)};
    return c;
}
const DynamicColor& tertiaryLabel() {
    static const DynamicColor c{withAlpha(QColor(0, 0, 0), 0.26), withAlpha(QColor(255, 255, 255), 0.25)};
    return c;
}
const DynamicColor& windowBackground() {
    static const DynamicColor c{QColor(0xEC, 0xEC, 0xEC), QColor(0x32, 0x32, 0x32)};
    return c;
}
const DynamicColor& controlBackground() {
    static const DynamicColor c{QColor(0xFF, 0xFF, 0xFF), QColor(0x1E, 0x1E, 0x1E)};
    return c;
}
}  // namespace SystemColor

namespace Theme {

Appearance application() { return gApplication.load(); }

void setApplication(Appearance a) {
    gApplication.store(a);
    // Widgets with an appearance of their own keep their explicit palette; the rest inherit the
    // application palette and receive a palette change.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QApplication::setPalette(palette(a));
    // Qt tells only the windows on screen; windows never shown (renders) are told here, and pass
    // it on to their children.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::ApplicationPaletteChange);
        QApplication::sendEvent(w, &change);
    }
}

Appearance effective(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QVariant v = p->property(kAppearanceProperty);
        if (v.isValid()) return v.toInt() == static_cast<int>(Appearance::dark) ? Appearance::dark : Appearance::light;
    }
    return application();
}

void set(QWidget* w, Appearance a) {
    if (!w) return;
    w->setProperty(kAppearanceProperty, static_cast<int>(a));
    w->setPalette(palette(a));
}

QPalette palette(Appearance a) {
    QPalette p;
    const QColor window = SystemColor::windowBackground().resolve(a);
    const QColor base = SystemColor::controlBackground().resolve(a);
    const QColor text = SystemColor::label().resolve(a);
    const QColor secondary = SystemColor::secondaryLabel().resolve(a);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::WindowText, group == QPalette::Disabled ? secondary : text);
        p.setColor(group, QPalette::Text, group == QPalette::Disabled ? secondary : text);
        p.setColor(group, QPalette::ButtonText, group == QPalette::Disabled ? secondary : text);
        p.setColor(group, QPalette::PlaceholderText, secondary);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
    }
    return p;
}

void bindTextColor(QWidget* w, const DynamicColor& color) {
    if (!w) return;
    for (QObject* child : w->children()) {
        if (auto* existing = dynamic_cast<TextColorBinding*>(child)) {
            existing->setColor(color);
            return;
        }
    }
    new TextColorBinding(w, color);
}

}  // namespace Theme

namespace Motion {
bool reduced() { return gReduceMotion.load(); }
void setReduced(bool on) { gReduceMotion.store(on); }
}  // namespace Motion

namespace Transparency {
bool reduced() { return gReduceTransparency.load(); }
void setReduced(bool on) { gReduceTransparency.store(on); }
}  // namespace Transparency

}  // namespace scrivlet::kit
