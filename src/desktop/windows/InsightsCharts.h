#pragma once
// The small views the Insights pane places in its cards: the fourteen-day column chart with its
// hover tip, the two word bars, the bar row of the fixes card and the "Everything else" row of the
// places card, whose hover lists the places it sums up. Each takes its figures as arguments and
// reads no store. Main thread only.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/account/Stats.h"
#include "desktop/kit/Animation.h"
#include "desktop/windows/InsightsModel.h"

class QLabel;
class QScrollBar;

namespace scrivlet::kit {
struct DynamicColor;
}

namespace scrivlet::windows {

// An app's icon, else its drawn tile (unless `tileFallback` is off: then nothing), drawn to fit.
class AppMarkView final : public QWidget {
public:
    AppMarkView(const std::string& app, double side, bool tileFallback = true, QWidget* parent = nullptr);
    bool hasImage() const { return image_ || tile_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QImage> image_;
    bool tile_ = false;
    std::string app_;
};

// One day's bar: a rounded bar standing on the bottom of its well, grown from it when played.
class DayBar final : public QWidget {
public:
    static constexpr double kWidth = 20;
    static constexpr const char* kScaleY = "transform.scale.y";
    DayBar(double height, QColor color, QWidget* parent = nullptr);
    double barHeight() const { return height_; }
    const QColor& color() const { return color_; }
    kit::AnimationLayer& animations() { return animations_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double height_;
    QColor color_;
    kit::AnimationLayer animations_;
};

// The tip over a day column: the caption on a dark rounded plate.
class DayTip final : public QWidget {
public:
    explicit DayTip(const QString& text, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* label_;
};

// A column of the day chart: the well with its bar, the hairline and the weekday letter. Hovering
// it shows its caption in a tip on the host (the scroll area's document, else the grandparent);
// at most one tip exists in the process, and scrolling the pane removes it.
class DayColumn final : public QWidget {
public:
    DayColumn(const Insights::Column& day, QWidget* parent = nullptr);
    const std::string& caption() const { return caption_; }
    DayBar* bar() const { return bar_; }
    QLabel* letter() const { return letter_; }

    // The tip shown now, by any column.
    static DayTip* shown();
    static void removeTip();
    // Where a tip of `tipSize` goes over a column spanning `column` (both in the host's points) on
    // a host `hostWidth` wide: centred over it and 6 above it, kept 6 inside the host's sides.
    static QPoint tipOrigin(const QRect& column, QSize tipSize, int hostWidth);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void watchScrolling();
    std::string caption_;
    DayBar* bar_ = nullptr;
    QLabel* letter_ = nullptr;
};

// The fourteen days as columns of equal width across the chart's width (924 points in the design).
class DayChart final : public QWidget {
public:
    static constexpr double kGrowDuration = 0.55;
    static constexpr double kGrowStagger = 0.035;
    static constexpr const char* kGrowKey = "grow";

    DayChart(const std::vector<Insights::Column>& days, double width, QWidget* parent = nullptr);
    const std::vector<DayBar*>& bars() const { return bars_; }
    const std::vector<DayColumn*>& columns() const { return columns_; }
    // Grows the bars from the bottom in turn; nothing while figures are still or motion reduced.
    void play();

private:
    std::vector<DayBar*> bars_;
    std::vector<DayColumn*> columns_;
};

// A rounded track with a fill at its leading edge.
class Track final : public QWidget {
public:
    Track(double width, double height, double trackAlpha, double fill, QColor fillColor, QWidget* parent = nullptr);
    double fillWidth() const { return fill_ * width(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double trackAlpha_, fill_;
    QColor fillColor_;
};

// "You typed" or "After Lumeno": the name, a 300-point track filled by the fraction (at least 2 %)
// and the grouped word count.
class SplitBar final : public QWidget {
public:
    // `nameWidth`: the width of the name column, the same for the two bars so their tracks align.
    SplitBar(const QString& label, long long value, double fraction, bool muted, double nameWidth = 68,
             QWidget* parent = nullptr);
    // 68 points, or wider when a name would not fit in it.
    static double nameWidth(const QStringList& names);
    Track* track() const { return track_; }
    QLabel* value() const { return value_; }

private:
    Track* track_;
    QLabel* value_;
};

// A fix of the fixes card: its text (two lines at most), a 230-point track filled by the fraction
// (at least 4 %) and the count.
class BarRow final : public QWidget {
public:
    BarRow(const QString& label, long long count, double fraction, QWidget* parent = nullptr);
    Track* track() const { return track_; }

private:
    Track* track_;
};

// The window a rest row shows while hovered: a frameless tool window beside the row (not a popup,
// which would take the pointer and the row would never see it leave). It closes when the pointer
// leaves the row or a click lands outside it.
class RestPopover final : public QWidget {
public:
    RestPopover(const std::vector<Stats::Share>& rest, long long total);
    ~RestPopover() override;
    // The lines listed: one per place (its name, then its detail), then "and N more" when there is one.
    QStringList lines() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QStringList lines_;
};

// The "Everything else" row: an empty row the pane fills like any place row; hovering it lists the
// places it sums up.
class RestRow final : public QWidget {
public:
    RestRow(std::vector<Stats::Share> rest, long long total, QWidget* parent = nullptr);
    ~RestRow() override;
    const std::vector<Stats::Share>& rest() const { return rest_; }
    long long total() const { return total_; }
    RestPopover* popover() const { return popover_; }

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void closePopover();
    std::vector<Stats::Share> rest_;
    long long total_;
    QPointer<RestPopover> popover_;
};

}  // namespace scrivlet::windows
