#pragma once
// A borderless button that is only its title, in a font and colour its owner sets: the segments
// of the segment picker and the tabs of the underline tabs.
#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace scrivlet::kit {

class TextButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit TextButton(const QString& title, QWidget* parent = nullptr);
    void setTitleStyle(const QFont& font, const QColor& color);
    const QColor& titleColor() const { return color_; }
    // The title's own width, rounded up (the button's natural width).
    int titleWidth() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
};

}  // namespace scrivlet::kit
