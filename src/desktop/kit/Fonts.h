#pragma once
// The kit's fonts. Every size in the kit is in points of the design, and one design point is one
// logical pixel (Qt measures font points at 96 dots per inch, so a design size s is set as the Qt
// point size s × 0.75). The families are pinned to the DejaVu fonts so that renders and measured
// widths are the same on every machine.
#include <QFont>

namespace scrivlet::kit {

enum class Weight { regular, medium, semibold, bold, heavy };

namespace Fonts {
// The interface font (sans-serif).
QFont system(double size, Weight weight = Weight::regular);
// Monospaced letters and digits (key-cap labels).
QFont monospaced(double size, Weight weight = Weight::regular);
// The interface font with digits of equal width, so counting numbers do not jitter.
QFont monospacedDigits(double size, Weight weight = Weight::regular);
// The serif design of the interface font.
QFont serif(double size, Weight weight = Weight::regular);

// The same face with the bold or the italic trait added.
QFont bold(QFont font);
QFont italic(QFont font);

// The design size of a font made by the functions above.
double size(const QFont& font);

// Width and height of a line of text in a font, in design points.
double textWidth(const QFont& font, const QString& text);
double lineHeight(const QFont& font);
}  // namespace Fonts

}  // namespace scrivlet::kit
