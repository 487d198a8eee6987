#pragma once
// A segmented control whose selected segment sits on a thumb that slides from segment to segment.
#include <QHBoxLayout>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/kit/Animation.h"
#include "desktop/kit/TextButton.h"

namespace scrivlet::kit {

class SegmentPicker final : public QWidget {
public:
    static constexpr double kSlideDuration = 0.32;

    SegmentPicker(const QStringList& titles, int selected, std::function<void(int)> onPick = {}, QWidget* parent = nullptr);

    const std::vector<TextButton*>& buttons() const { return buttons_; }
    int selected() const { return selected_; }
    void setOnPick(std::function<void(int)> onPick) { onPick_ = std::move(onPick); }

    // Styles the titles and moves the thumb under the selected segment, sliding when animated.
    void restyle(bool animated);
    // What every segment does when clicked.
    void pick(TextButton* sender);

    // Where the thumb is drawn now (none before it was first placed).
    std::optional<QRectF> thumbRect() const;
    const AnimationLayer& thumbAnimations() const { return thumb_; }
    // The track's colour in the appearance the picker is drawn in now.
    QColor trackColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QRectF modelThumbRect() const;

    std::vector<TextButton*> buttons_;
    QHBoxLayout* row_;
    std::function<void(int)> onPick_;
    int selected_ = 0;
    std::optional<int> thumbOn_;  // the segment the thumb is placed on
    AnimationLayer thumb_;
};

}  // namespace scrivlet::kit
