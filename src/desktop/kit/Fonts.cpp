#include "desktop/kit/Fonts.h"

#include <QFontMetricsF>

namespace scrivlet::kit::Fonts {

namespace {
// Qt's point is 1/72 inch at a logical 96 dots per inch; the design point is one logical pixel.
constexpr double kPointsPerDesignPoint = 72.0 / 96.0;

QFont::Weight qtWeight(Weight w) {
    switch (w) {
        case Weight::regular: return QFont::Normal;
        case Weight::medium: return QFont::Medium;
        case Weight::semibold: return QFont::DemiBold;
        case Weight::bold: return QFont::Bold;
        case Weight::heavy: return QFont::Black;
    }
    return QFont::Normal;
}

QFont make(const char* family, QFont::StyleHint hint, double size, Weight weight) {
    QFont f(QString::fromLatin1(family));
    f.setStyleHint(hint);
    f.setPointSizeF(size * kPointsPerDesignPoint);
    f.setWeight(qtWeight(weight));
    // Unhinted outlines keep fractional advances, so measured widths do not depend on the
    // rasteriser's grid fitting.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
}  // namespace

QFont system(double size, Weight weight) { return make("DejaVu Sans", QFont::SansSerif, size, weight); }
QFont monospaced(double size, Weight weight) { return make("DejaVu Sans Mono", QFont::Monospace, size, weight); }
// The interface face already draws its digits at one width.
QFont monospacedDigits(double size, Weight weight) { return system(size, weight); }
QFont serif(double size, Weight weight) { return make("DejaVu Serif", QFont::Serif, size, weight); }

QFont bold(QFont font) {
    font.setWeight(QFont::Bold);
    return font;
}

QFont italic(QFont font) {
    font.setItalic(true);
    return font;
}

double size(const QFont& font) { return font.pointSizeF() / kPointsPerDesignPoint; }

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

}  // namespace scrivlet::kit::Fonts
