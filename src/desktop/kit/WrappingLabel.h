#pragma once
// A label that wraps its text by words at a preferred width and shows at most a number of lines,
// the last one cut short with "…" when the text does not fit. It takes the size its lines need
// (no wider than the preferred width), so layouts neither squeeze nor stretch it.
#include <QLabel>

namespace scrivlet::kit {

class WrappingLabel final : public QLabel {
    Q_OBJECT

public:
    WrappingLabel(const QString& text, double preferredMaxWidth, int maxLines = 0, QWidget* parent = nullptr);

    // The whole text (text() holds the lines as shown).
    const QString& fullText() const { return text_; }
    void setFullText(const QString& text);
    void setPreferredMaxLayoutWidth(double width);
    int lineCount() const { return lines_; }

    // The lines a text takes in a font at a width (at most maxLines, the last one elided when
    // more text follows; 0 means no limit).
    static QStringList wrap(const QString& text, const QFont& font, double width, int maxLines);

protected:
    void changeEvent(QEvent*) override;

private:
    void fit();

    QString text_;
    double width_;
    int maxLines_;
    int lines_ = 0;
};

}  // namespace scrivlet::kit
