#include "desktop/kit/AttributedText.h"

#include <QAccessible>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <functional>
#include <memory>

#include "desktop/kit/Accessibility.h"

namespace scrivlet::kit {

AttributedText::AttributedText(const QString& text, const QFont& font, const QColor& color) { append(text, font, color); }

void AttributedText::append(const QString& piece, const QFont& font, const QColor& color) {
    text_ += piece;
    perUnit_.insert(perUnit_.end(), static_cast<std::size_t>(piece.size()), Attributes{font, color});
}

void AttributedText::setRange(Range16 range, const std::function<void(Attributes&)>& change) {
    if (range.end() > static_cast<std::size_t>(text_.size())) return;
    for (std::size_t i = range.location; i < range.end(); ++i) change(perUnit_[i]);
}

void AttributedText::setFont(Range16 range, const QFont& font) {
    setRange(range, [&](Attributes& a) { a.font = font; });
}

void AttributedText::setColor(Range16 range, const QColor& color) {
    setRange(range, [&](Attributes& a) { a.color = color; });
}

void AttributedText::setBackground(Range16 range, const QColor& color) {
    setRange(range, [&](Attributes& a) { a.background = color; });
}

QFont AttributedText::fontAt(int index) const { return perUnit_.at(static_cast<std::size_t>(index)).font; }
QColor AttributedText::colorAt(int index) const { return perUnit_.at(static_cast<std::size_t>(index)).color; }
QColor AttributedText::backgroundAt(int index) const {
    return perUnit_.at(static_cast<std::size_t>(index)).background;
}

QList<QTextLayout::FormatRange> AttributedText::formats() const {
    QList<QTextLayout::FormatRange> out;
    std::size_t i = 0;
    while (i < perUnit_.size()) {
        std::size_t j = i + 1;
        while (j < perUnit_.size() && perUnit_[j] == perUnit_[i]) ++j;
        QTextLayout::FormatRange r;
        r.start = static_cast<int>(i);
        r.length = static_cast<int>(j - i);
        r.format.setFont(perUnit_[i].font);
        r.format.setForeground(perUnit_[i].color);
        if (perUnit_[i].background.isValid()) r.format.setBackground(perUnit_[i].background);
        out.push_back(r);
        i = j;
    }
    return out;
}

struct AttributedText::Laid {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    QSizeF size;
};

AttributedText::Laid AttributedText::layOut(double wrapWidth, int maxLines) const {
    Laid laid;
    const QList<QTextLayout::FormatRange> all = formats();
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    int offset = 0, lines = 0;
    double y = 0, widest = 0;
    for (const QString& para : paragraphs) {
        if (maxLines > 0 && lines >= maxLines) break;
        auto layout = std::make_unique<QTextLayout>(para);
        QList<QTextLayout::FormatRange> local;
        for (const auto& r : all) {
            const int s = std::max(r.start, offset), e = std::min(r.start + r.length, offset + static_cast<int>(para.size()));
            if (s >= e) continue;
            QTextLayout::FormatRange c = r;
            c.start = s - offset;
            c.length = e - s;
            local.push_back(c);
        }
        // An empty paragraph still takes one line in the font at its position.
        if (!perUnit_.empty())
            layout->setFont(perUnit_[std::min<std::size_t>(static_cast<std::size_t>(offset), perUnit_.size() - 1)].font);
        layout->setFormats(local);
        QTextOption option;
        option.setWrapMode(wrapWidth > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout->setTextOption(option);
        layout->beginLayout();
        while (true) {
            if (maxLines > 0 && lines >= maxLines) break;
            QTextLine line = layout->createLine();
            if (!line.isValid()) break;
            line.setLineWidth(wrapWidth > 0 ? wrapWidth : 1e6);
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = std::max(widest, line.naturalTextWidth());
            ++lines;
        }
        layout->endLayout();
        laid.paragraphs.push_back(std::move(layout));
        offset += static_cast<int>(para.size()) + 1;
    }
    laid.size = QSizeF(widest, y);
    return laid;
}

QSizeF AttributedText::size(double wrapWidth, int maxLines) const { return layOut(wrapWidth, maxLines).size; }

void AttributedText::draw(QPainter& p, QPointF topLeft, double wrapWidth, int maxLines) const {
    const Laid laid = layOut(wrapWidth, maxLines);
    for (const auto& layout : laid.paragraphs) layout->draw(&p, topLeft);
}

// A painted label reads as a label with its text to a screen reader.
AttributedLabel::AttributedLabel(AttributedText text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::expose(this, QAccessible::StaticText, text_.text().trimmed());
}

void AttributedLabel::setText(AttributedText text) {
    text_ = std::move(text);
    setAccessibleName(text_.text().trimmed());
    updateGeometry();
    update();
}

void AttributedLabel::setPreferredMaxLayoutWidth(double width) {
    preferredWidth_ = width;
    updateGeometry();
}

void AttributedLabel::setMaximumNumberOfLines(int lines) {
    maxLines_ = lines;
    updateGeometry();
}

QSize AttributedLabel::sizeHint() const {
    const QSizeF s = text_.size(preferredWidth_, maxLines_);
    return QSize(static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height())));
}

void AttributedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    text_.draw(p, QPointF(0, 0), preferredWidth_, maxLines_);
}

}  // namespace scrivlet::kit
