#include "desktop/kit/WrappingLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextLayout>

namespace scrivlet::kit {

WrappingLabel::WrappingLabel(const QString& text, double preferredMaxWidth, int maxLines, QWidget* parent)
    : QLabel(parent), text_(text), width_(preferredMaxWidth), maxLines_(maxLines) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    fit();
}

void WrappingLabel::setFullText(const QString& text) {
    text_ = text;
    fit();
}

void WrappingLabel::setPreferredMaxLayoutWidth(double width) {
    width_ = width;
    fit();
}

void WrappingLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange) fit();
}

QStringList WrappingLabel::wrap(const QString& text, const QFont& font, double width, int maxLines) {
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& para = paragraphs[p];
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            if (maxLines > 0 && out.size() == maxLines - 1) {
                // The last line allowed: everything left, cut short when it does not fit.
                QString rest = para.mid(line.textStart());
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q) rest += QLatin1Char(' ') + paragraphs[q];
                const bool more = line.textStart() + line.textLength() < para.size() || p + 1 < paragraphs.size();
                out << (more ? QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width) : rest.trimmed());
                layout.endLayout();
                return out;
            }
            out << para.mid(line.textStart(), line.textLength()).trimmed();
        }
        // An empty paragraph still gets its one (empty) line from the layout above.
        layout.endLayout();
    }
    return out;
}

void WrappingLabel::fit() {
    const QStringList lines = wrap(text_, font(), width_, maxLines_);
    lines_ = static_cast<int>(lines.size());
    // The size fixed for the earlier lines is let go first, or a label that loses a line keeps
    // the height it had.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QLabel::setText(lines.join(QLatin1Char('\n')));
    setFixedSize(QLabel::sizeHint());
}

}  // namespace scrivlet::kit
