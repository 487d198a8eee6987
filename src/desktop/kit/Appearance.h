#pragma once
// Light and dark appearance, the system's semantic colours and the desktop preferences every view
// of the kit follows (reduce motion, reduce transparency).
//
// Qt has no notion of a dark appearance of its own, so the kit keeps one: the application's
// appearance (chosen by "--dark" in renders, by the desktop's colour-scheme setting in the app)
// and, optionally, an appearance set on one widget, which its whole subtree then uses. A change
// reaches views as a palette change (QEvent::PaletteChange): views that must follow light and
// dark repaint or restyle on it.
#include <QColor>
#include <QPalette>
#include <optional>

class QWidget;

namespace scrivlet::kit {

enum class Appearance { light, dark };

inline bool isDark(std::optional<Appearance> a) { return a == Appearance::dark; }

// A colour with one value per appearance, resolved when it is drawn.
struct DynamicColor {
    QColor light;
    QColor dark;
    const QColor& resolve(Appearance a) const { return a == Appearance::dark ? dark : light; }
    QColor resolve(const QWidget* w) const;  // in the widget's effective appearance
    // "The colour at alpha a" in an appearance, the fills of cards, tiles and boxes: its own alpha
    // times a. A colour that is itself a faint wash (dark hudRaised, white at 0.16) stays a wash;
    // replacing its alpha would turn the dark cards light grey under white text.
    QColor at(Appearance a, double alpha) const;
    // `at` in both appearances: a wash that still follows the appearance when it is drawn.
    DynamicColor faded(double alpha) const { return {at(Appearance::light, alpha), at(Appearance::dark, alpha)}; }
};

// `color` with its alpha component replaced by `alpha` (0…1): "the label colour at alpha 0.62".
QColor withAlpha(const QColor& color, double alpha);
DynamicColor withAlpha(const DynamicColor& color, double alpha);
// The straight mix of two colours: fraction 0 gives a, 1 gives b.
QColor blended(const QColor& a, const QColor& b, double fraction);

// The desktop's semantic colours, the same values in every process.
namespace SystemColor {
const DynamicColor& label();
const DynamicColor& secondaryLabel();
const DynamicColor& tertiaryLabel();
const DynamicColor& windowBackground();
const DynamicColor& controlBackground();
}  // namespace SystemColor

namespace Theme {
// The application's appearance; light until someone sets it.
Appearance application();
// Sets the application's appearance and re-palettes every widget that has no appearance of its
// own, so they all receive a palette change.
void setApplication(Appearance a);

// The appearance a widget draws in: its own, else its nearest ancestor's, else the application's.
// A null widget answers the application's.
Appearance effective(const QWidget* w);
// Gives a widget (and its subtree) an appearance of its own.
void set(QWidget* w, Appearance a);

// The palette of an appearance: window, base, text and button roles from the semantic colours.
QPalette palette(Appearance a);

// Keeps the widget's text colour (window text, text and button text roles) at `color` resolved in
// its effective appearance, now and after every appearance change.
void bindTextColor(QWidget* w, const DynamicColor& color);
}  // namespace Theme

// Desktop accessibility preferences. They start off and are set by the desktop settings reader
// (and by tests); views read them each time they start an animation.
namespace Motion {
bool reduced();
void setReduced(bool on);
}  // namespace Motion

namespace Transparency {
bool reduced();
void setReduced(bool on);
}  // namespace Transparency

}  // namespace scrivlet::kit
