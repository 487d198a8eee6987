#pragma once
// A plain drawn view that stands where a design has a filled, rounded layer: a rounded rectangle
// with a fill, an optional border and an optional symbol glyph centred in its bounds.
#include <QColor>
#include <QWidget>
#include <string>
#include <variant>

#include "desktop/kit/Animation.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"

namespace scrivlet::kit {

// A fill is either fixed (resolved when the view was built) or follows the appearance.
using Fill = std::variant<QColor, DynamicColor>;

// Animations under the key paths "transform.scale" (about the centre) and "opacity" change how
// the view paints itself (its own fill, border and glyph; child widgets are not transformed).
class LayerView : public QWidget {
public:
    explicit LayerView(QWidget* parent = nullptr);

    void setFill(Fill fill);
    void setBorder(double width, Fill color);
    void setCornerRadius(double radius);
    // A symbol glyph drawn centred over the fill (an unknown name draws nothing).
    void setSymbol(std::string name, double pointSize, Weight weight, Fill tint);
    const std::string& symbol() const { return symbol_; }

    AnimationLayer& animations() { return animations_; }
    const AnimationLayer& animations() const { return animations_; }

    QColor fillColor() const;  // resolved now
    double cornerRadius() const { return radius_; }
    double borderWidth() const { return borderWidth_; }
    QColor borderColor() const;  // resolved now

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    Fill fill_ = QColor(Qt::transparent);
    double borderWidth_ = 0;
    Fill border_ = QColor(Qt::transparent);
    double radius_ = 0;
    std::string symbol_;
    double symbolSize_ = 0;
    Weight symbolWeight_ = Weight::regular;
    Fill symbolTint_ = QColor(Qt::white);
    AnimationLayer animations_;
};

QColor resolve(const Fill& fill, const QWidget* w);

}  // namespace scrivlet::kit
