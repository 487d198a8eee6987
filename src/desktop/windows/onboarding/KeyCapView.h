#pragma once
// One keyboard key of the onboarding demos: a rounded face over a darker skirt that shows below it
// as the key's lower edge, with a label. The owner marks the key to press (emphasised: a marigold
// border and glow), and tap() plays one press: marigold and down to 94 % for 0.11 s, then a spring
// back. The view is larger than the key by kMargin on every side, room for its shadow and glow;
// keyRect() is the key itself. It paints everything itself, so the press scales label and all.
#include <QRectF>
#include <QWidget>
#include <string>

#include "desktop/kit/Animation.h"

namespace scrivlet::onboarding {

class KeyCapView final : public QWidget {
public:
    static constexpr double kMargin = 12;
    static constexpr double kPressDuration = 0.11;

    // `title` may hold a line feed (two lines) and may be empty.
    KeyCapView(const std::string& title, double width, double height, QWidget* parent = nullptr);

    void setEmphasised(bool on);
    bool emphasised() const { return emphasised_; }
    bool pressed() const { return pressed_; }
    // Plays one press `delay` seconds from now; nothing under reduced motion. A scheduled tap is
    // never cancelled: two close together run one after the other.
    void tap(double delay);

    // Drawn at this opacity (the close-up's and the tab row's neighbours are faint).
    void setAlpha(double alpha);
    double alpha() const { return alpha_; }

    const std::string& title() const { return title_; }
    QRectF keyRect() const;
    double keyWidth() const { return width_; }
    double keyHeight() const { return height_; }
    double labelPointSize() const { return height_ < 52 ? 15 : 17; }
    // The colours drawn now, as the state decides them.
    QColor faceColor() const;
    QColor borderColor() const;
    double borderWidth() const;
    QColor labelColor() const;
    double presentedScale() const { return layer_.value("transform.scale", 1); }
    const kit::AnimationLayer& layer() const { return layer_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void press();
    void release();
    bool dark() const;

    std::string title_;
    double width_;
    double height_;
    bool pressed_ = false;
    bool emphasised_ = false;
    double alpha_ = 1;
    kit::AnimationLayer layer_;
};

}  // namespace scrivlet::onboarding
