#include "desktop/kit/StreakWeek.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/text/Calendar.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Charts.h"
#include "platform/Clock.h"

namespace scrivlet::kit {

namespace {
constexpr double kPopStagger = 0.06;

// The calendar's very short weekday symbol ("M", "T", …) of the day `back` days before today.
QString weekdayLetter(int back) {
    // Noon of the day, so a daylight-saving change never moves it into the day beside it.
    const auto noon = text::startOfLocalDay(platform::Clock::current().now()) + std::chrono::hours(12 - 24 * back);
    return QString::fromStdString(text::veryShortWeekdaySymbol(noon, text::Calendar::current()));
}
}  // namespace

StreakWeek::StreakWeek(QWidget* parent) : QWidget(parent), strip_(new QHBoxLayout(this)) {
    strip_->setContentsMargins(0, 0, 0, 0);
    strip_->setSpacing(7);
}

void StreakWeek::set(const std::vector<bool>& days) {
    while (QLayoutItem* item = strip_->takeAt(0)) {
        if (QWidget* w = item->widget()) delete w;
        delete item;
    }
    dots_.clear();
    letters_.clear();
    const int n = static_cast<int>(days.size());
    for (int i = 0; i < n; ++i) {
        const bool isToday = i == n - 1;
        const bool active = days[static_cast<std::size_t>(i)];
        auto* dot = new LayerView;
        dot->setFixedSize(24, 24);
        dot->setCornerRadius(12);
        dot->setFill(active ? Brand::marigold() : Fill(withAlpha(SystemColor::label(), 0.07)));
        if (isToday && !active) dot->setBorder(2, Brand::marigold());
        if (active) dot->setSymbol("checkmark", 10, Weight::heavy, QColor(Qt::white));

        auto* letter = new QLabel(weekdayLetter(n - 1 - i));
        letter->setFont(Fonts::system(10, isToday ? Weight::bold : Weight::medium));
        Theme::bindTextColor(letter, isToday ? SystemColor::label() : SystemColor::secondaryLabel());

        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        stack->addWidget(dot, 0, Qt::AlignHCenter);
        stack->addWidget(letter, 0, Qt::AlignHCenter);
        strip_->addWidget(column);
        dots_.push_back(dot);
        letters_.push_back(letter);
    }
}

void StreakWeek::play() {
    if (!Charts::mayAnimate()) return;
    const Spring spring = Spring::withResponse(0.35, 0.75);
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        Animation pop = Animation::springy("transform.scale", 0.4, 1, spring);
        pop.delay = kPopStagger * static_cast<double>(i);
        pop.fillBackwards = true;
        dots_[i]->animations().add("pop", pop);
    }
}

}  // namespace scrivlet::kit
