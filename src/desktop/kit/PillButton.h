#pragma once
// The rounded push button of every window, in a filled (primary) and a quiet (secondary) look.
#include <QAbstractButton>
#include <QColor>

class QGraphicsDropShadowEffect;

namespace scrivlet::kit {

class PillButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { primary, secondary };

    PillButton(const QString& title, Style style, QWidget* parent = nullptr);

    Style style() const { return style_; }
    bool isHovering() const { return hovering_; }
    bool isPressing() const { return pressing_; }

    // What the button paints with now.
    struct Look {
        QColor fill;
        QColor title;
        double borderWidth = 0;
        QColor border;
        double shadowOpacity = 0;
        double opacity = 1;  // of the whole button
        double titleSize = 0;
    };
    Look look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void paint();
    QFont titleFont() const;

    Style style_;
    bool hovering_ = false;
    bool pressing_ = false;
    QGraphicsDropShadowEffect* shadow_ = nullptr;
};

}  // namespace scrivlet::kit
