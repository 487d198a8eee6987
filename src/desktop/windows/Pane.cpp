/*
 * Keeps one column width for the whole process and builds the fonts, labels and margin-free stacks
 * that panes are put together from. A new width moves nothing already built, since rootColumn()
 * reads it through rootWidth() at the moment it is called.
 */
#include "desktop/windows/Pane.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/PaneRoot.h"

namespace scrivlet::windows::PaneViews {

using namespace kit;

namespace {
double laidOutColumn = kColumn;
}

double columnWidth() { return laidOutColumn; }
// A width out of range is clamped, not refused: 500 becomes 640 and 1200 becomes 964, and at 964
// narrow() is false.
void setColumnWidth(double width) { laidOutColumn = std::clamp(width, kNarrowestColumn, kColumn); }

QVBoxLayout* rootColumn(QWidget* root) { return paneColumn(root, rootWidth(), {28, 20, 28, 26}, 14); }

QFont titleFont() {
    QFont font = Fonts::system(26, Weight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    return font;
}

QLabel* sectionTitle(const QString& text) {
    QFont font = Fonts::system(14, Weight::semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.08);
    return label(text, font, SystemColor::label());
}

QLabel* label(const QString& text, const QFont& font, const DynamicColor& color) {
    auto* l = new QLabel(text);
    l->setFont(font);
    Theme::bindTextColor(l, color);
    return l;
}

namespace {
// Margins and spacing are set explicitly because Qt otherwise takes both from the platform's
// style.
template <typename Layout>
Layout* flush(QWidget* owner, int spacing) {
    auto* layout = new Layout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}
}  // namespace

QHBoxLayout* row(QWidget* owner, int spacing) { return flush<QHBoxLayout>(owner, spacing); }
QVBoxLayout* column(QWidget* owner, int spacing) { return flush<QVBoxLayout>(owner, spacing); }

}  // namespace scrivlet::windows::PaneViews
