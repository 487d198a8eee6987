#pragma once
// A strip of day dots for the current week: filled with a check for a day with rewrites, outlined
// for today when today has none, each above its weekday letter.
#include <QWidget>
#include <vector>

#include "desktop/kit/LayerView.h"

class QHBoxLayout;
class QLabel;

namespace scrivlet::kit {

class StreakWeek final : public QWidget {
public:
    explicit StreakWeek(QWidget* parent = nullptr);

    // One flag per day, oldest first; the last is today.
    void set(const std::vector<bool>& days);
    // Pops the dots in one after another on a spring.
    void play();

    const std::vector<LayerView*>& dots() const { return dots_; }
    const std::vector<QLabel*>& letters() const { return letters_; }

private:
    QHBoxLayout* strip_;
    std::vector<LayerView*> dots_;
    std::vector<QLabel*> letters_;
};

}  // namespace scrivlet::kit
