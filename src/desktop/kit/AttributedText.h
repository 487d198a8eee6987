#pragma once
// Text with a font and a colour per stretch (an attributed string), and a label that shows it.
// Positions count UTF-16 units, like QString.
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/foundation/Models.h"

class QPainter;

namespace scrivlet::kit {

class AttributedText {
public:
    AttributedText() = default;
    AttributedText(const QString& text, const QFont& font, const QColor& color);

    // Appends a piece in its own font and colour.
    void append(const QString& piece, const QFont& font, const QColor& color);
    // Sets the font or colour of a range; a range that ends beyond the text is skipped.
    void setFont(Range16 range, const QFont& font);
    void setColor(Range16 range, const QColor& color);
    // A fill behind the glyphs of a range (a highlight).
    void setBackground(Range16 range, const QColor& color);

    const QString& text() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }
    QFont fontAt(int index) const;
    QColor colorAt(int index) const;
    QColor backgroundAt(int index) const;  // invalid where there is none

    // Runs of equal attributes covering the whole text, in order.
    QList<QTextLayout::FormatRange> formats() const;

    // Lays the text out in lines no wider than `wrapWidth` (0: one line per paragraph, no
    // wrapping), at most `maxLines` lines (0: no limit). Answers the size the lines take.
    QSizeF size(double wrapWidth = 0, int maxLines = 0) const;
    void draw(QPainter& p, QPointF topLeft, double wrapWidth = 0, int maxLines = 0) const;

private:
    struct Attributes {
        QFont font;
        QColor color;
        QColor background;
        bool operator==(const Attributes& o) const {
            return font == o.font && color == o.color && background == o.background;
        }
    };
    void setRange(Range16 range, const std::function<void(Attributes&)>& change);
    struct Laid;
    Laid layOut(double wrapWidth, int maxLines) const;

    QString text_;
    std::vector<Attributes> perUnit_;  // one entry per UTF-16 unit
};

// A non-editable label showing attributed text: wraps by words at its preferred width and shows
// at most `maxLines` lines. Layouts give it the size of its lines.
class AttributedLabel final : public QWidget {
public:
    explicit AttributedLabel(AttributedText text = {}, QWidget* parent = nullptr);
    void setText(AttributedText text);
    const AttributedText& text() const { return text_; }
    void setPreferredMaxLayoutWidth(double width);  // 0: no wrapping
    void setMaximumNumberOfLines(int lines);        // 0: no limit

    // The size the laid-out lines take; the label keeps exactly that size.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AttributedText text_;
    double preferredWidth_ = 0;
    int maxLines_ = 0;
};

}  // namespace scrivlet::kit
