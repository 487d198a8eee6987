#pragma once
// The moving parts that paged sheets share (the rules quiz, the writing-preferences survey): the
// progress track whose marigold fill grows as the pages go by, the slide that brings a new page
// in from one side while the old ones leave by the other, the recap's ticked line, and the column that stacks a page's
// views with a gap of its own after each; the head (wash, eyebrow, counter, track) and the footer's measures they
// share. Both motions run on the kit's animation engine.
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "desktop/kit/Animation.h"

class QDialog;
class QLabel;
class QVBoxLayout;

namespace scrivlet::kit {
struct DynamicColor;
class WrappingLabel;
}  // namespace scrivlet::kit

namespace scrivlet::onboarding {

// The measures both sheets keep: the column's left edge, the head's place, the gap from the track
// down to the stage, the footer buttons' insets and height, and how the pages and the fill move.
inline constexpr double kSheetSide = 32;
inline constexpr double kSheetHeaderTop = 26;
inline constexpr double kSheetTrackGap = 10;
inline constexpr double kSheetStageGap = 22;
inline constexpr double kSheetButtonSide = 26;
inline constexpr double kSheetButtonBottom = 20;
inline constexpr double kSheetButtonHeight = 30;
inline constexpr double kSheetSlideShift = 24;
inline constexpr double kSheetFillMove = 0.28;

class ProgressTrack;

// The head of a paged sheet, made on `sheet`: the wash across its top, the eyebrow (marigold
// capitals) at the column's left and the page counter right-aligned to the column's right edge, at
// least 12 points clear of the eyebrow, and the progress track `column` wide under them. A caller
// that lays the line out otherwise moves the two labels after.
struct SheetHead {
    QLabel* eyebrow = nullptr;
    QLabel* counter = nullptr;
    ProgressTrack* track = nullptr;
    int lineHeight = 0;  // the eyebrow's line
    int stageTop = 0;    // where the stage starts, under the track
};
SheetHead makeSheetHead(QWidget* sheet, const QString& eyebrow, double column);

// Shows a sheet's dialog window-modal over `parent` (centred on it), or centred on the primary
// screen without one, in front and active; fitted to its screen's free area, shorter and
// narrower when the screen is (never below 1 point).
void presentSheet(QDialog* dialog, QWidget* parent);
// Where a sheet of this client rectangle goes on a screen's free area: no larger than the area
// less the window's frame (`titleBar` above, 2 at the other edges), and pulled inside it.
QRect fitSheet(const QRect& sheet, const QRect& available, int titleBar);
// The room kept for a window manager's title bar above a sheet.
inline constexpr int kSheetTitleBar = 32;

// A page's wrapping text in a font and a colour that follows the appearance.
kit::WrappingLabel* sheetText(const QString& text, const QFont& font, const kit::DynamicColor& color, double width);

// A 4-point track in the label colour at 9 %, with a fill in marigold from its left edge.
class ProgressTrack final : public QWidget {
public:
    static constexpr double kHeight = 4;
    // `move` is how long the fill takes to reach a new width when animated.
    ProgressTrack(double width, double move, QWidget* parent = nullptr);
    // The fill's width now (moving while an animation runs).
    double fillWidth() const;
    void moveTo(double target, bool animated);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double width_;
    double move_;
    double model_ = 0;
    kit::AnimationLayer layer_;
};

// Moves the new page in from `shift` points aside while it fades in, and the old pages the other
// way while they fade out, over `duration` with ease-out timing; removes the old pages at the end.
class PageSlide {
public:
    PageSlide(double duration, double shift);
    ~PageSlide();
    PageSlide(const PageSlide&) = delete;
    PageSlide& operator=(const PageSlide&) = delete;

    bool running() const { return layer_.isAnimating(); }
    // Puts `page` on `stage`, as wide as the stage and centred in its height (its top never above
    // the stage's), and sends the stage's other pages away: sliding when `animated`, else at once.
    void show(QWidget* stage, QWidget* page, bool animated, bool forward);
    void start(QWidget* incoming, std::vector<QWidget*> outgoing, bool forward);
    // Ends a slide at once: the old pages go, the new one stands in its place.
    void finish();

private:
    std::vector<QWidget*> allPages();
    void frame();

    double duration_;
    double shift_;
    QPointer<QWidget> incoming_;
    std::vector<std::pair<QPointer<QWidget>, int>> outgoing_;
    int home_ = 0;
    int direction_ = 1;
    kit::AnimationLayer layer_;
};

// A recap line: a small marigold check mark and the line beside it, 8 points on, wrapping at
// `wrap`; with a delay it fades in over 0.35 s once the delay has passed.
class TickRow final : public QWidget {
public:
    TickRow(const QString& text, double width, double wrap, std::optional<double> fadeDelay = std::nullopt);
    double opacity() const;
    const QStringList& lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont font_;
    QStringList lines_;
    kit::AnimationLayer layer_;
};

// Stacks views top to bottom, left-aligned, each followed by its own gap.
class SheetColumn {
public:
    explicit SheetColumn(QWidget* page);
    void add(QWidget* w, double gapAfter);

private:
    QVBoxLayout* layout_;
    double pendingGap_ = 0;
};

}  // namespace scrivlet::onboarding
