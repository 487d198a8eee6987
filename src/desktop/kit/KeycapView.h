#pragma once
// A tiny drawn key cap with a label ("1", "esc", "⇥"): the register cells, undo and follow-up
// hints, the tone picker and the pill's card show the keys the user is told to press with it.
#include <QFont>
#include <QString>
#include <QWidget>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/KeptDrawing.h"

class QPainter;

namespace scrivlet::kit {

class KeycapView final : public QWidget {
public:
    explicit KeycapView(const QString& text, QWidget* parent = nullptr);

    bool isProminent() const { return prominent_; }
    // The owner sets it for the selected or hovered control; the key cap repaints.
    void setProminent(bool on);

    const QString& text() const { return text_; }
    const QFont& labelFont() const { return font_; }

    // The colours a key cap draws with.
    struct Style {
        QColor fill, edge, base, label;
    };
    static Style style(bool prominent, Appearance appearance);

    // The font a label is set in, and the extra width it gets.
    static QFont fontFor(const QString& text);
    static double extraWidthFor(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void draw(QPainter& p, const Style& s) const;
    bool prominent_ = false;
    QString text_;
    QFont font_;
    // Caps sit under the panel's fades and growths, which repaint them on every frame: the cap is
    // drawn again only when its emphasis or appearance changes.
    KeptDrawing kept_;
};

}  // namespace scrivlet::kit
