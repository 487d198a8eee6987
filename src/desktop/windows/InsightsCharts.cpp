/*
 * Builds and paints the charts from figures passed in: day columns, tracks with a fill and a
 * count, and a row that opens a list on hover. The day columns share a single tip, so entering one
 * removes the tip of another, and leaving or scrolling removes it too. A bar is painted at its
 * full height times an animated scale, so it is complete without play(), which only makes it grow.
 * RestRow opens a new RestPopover at each entry and closes it on leaving or when it is destroyed
 * itself; the popover deletes itself on closing.
 */
#include "desktop/windows/InsightsCharts.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "desktop/kit/AppMark.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/Pane.h"

namespace scrivlet::windows {

using namespace kit;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }


// Resolves the colour for the appearance `w` has at the call. Paint methods call this on each
// paint, while a constructor keeps the colour it got.
QColor labelAt(const QWidget* w, double alpha) { return withAlpha(SystemColor::label().resolve(w), alpha); }

// The one tip shown in the process, and the scroll bars already watched for it.
QPointer<DayTip>& shownTip() {
    // The tip belongs to its host widget; the weak pointer turns null when the host is destroyed
    // and takes the tip with it.
    static QPointer<DayTip> tip;
    return tip;
}
std::vector<QPointer<QScrollBar>>& watchedBars() {
    static std::vector<QPointer<QScrollBar>> bars;
    return bars;
}

// The well a day's bar stands in: as wide as its column, the bar centred on its bottom.
class Well final : public QWidget {
public:
    Well() {
        setFixedHeight(static_cast<int>(Insights::kWell));
        // The pointer passes through to the column, which does the hovering.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        // The x position depends on the layout's width: in a well 66 wide the bar of 20 stands at
        // 23.
        QWidget::resizeEvent(e);
        // The bar is the well's only child.
        for (auto* bar : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            bar->move((width() - bar->width()) / 2, height() - bar->height());
    }
};

QScrollArea* enclosingScrollArea(QWidget* w) {
    // The search starts at the parent and returns the nearest area, or null when there is none.
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) return area;
    return nullptr;
}

}  // namespace

// --- App marks -----------------------------------------------------------------------------------

AppMarkView::AppMarkView(const std::string& app, double side, bool tileFallback, QWidget* parent)
    : QWidget(parent), image_(AppMark::icon(app)), app_(app) {
    // Set only when no icon was found, so hasImage tells whether anything is painted. With
    // neither, the view still takes up its square and keeps a row's alignment.
    tile_ = !image_ && tileFallback;
    const int s = static_cast<int>(std::lround(side));
    setFixedSize(s, s);
}

void AppMarkView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (image_) {
        // Scaled proportionally into the square.
        const QSizeF fit = QSizeF(image_->size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
        // The shorter side is centred: an icon of 64 by 32 in a square of 18 becomes 18 by 9,
        // drawn 4.5 from the top.
        const QRectF target((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(), fit.height());
        p.drawImage(target, *image_);
    } else if (tile_) {
        AppMark::drawTile(p, QRectF(0, 0, width(), height()), AppMark::tileContent(app_));
    }
}

// --- The day chart -------------------------------------------------------------------------------

DayBar::DayBar(double height, QColor color, QWidget* parent)
    : QWidget(parent), height_(height), color_(std::move(color)), animations_([this] { update(); }) {
    animations_.setHost(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DayBar::paintEvent(QPaintEvent*) {
    // With no animation the scale is 1, the full bar. Clamping keeps the bar within its height and
    // from turning negative.
    const double scale = std::clamp(animations_.value(kScaleY, 1.0), 0.0, 1.0);
    const double h = height_ * scale;
    if (h <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    const QRectF r(0, height() - h, width(), h);
    // The corner is never more than half the shorter side: a bar 2 high gets a radius of 1, not 3.
    const double radius = std::min(3.0, std::min(r.width(), r.height()) / 2);
    bar.addRoundedRect(r, radius, radius);
    p.fillPath(bar, color_);
}

DayTip::DayTip(const QString& text, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    label_ = new QLabel(text, this);
    label_->setFont(Fonts::system(11, Weight::medium));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 5, 9, 5);
    layout->addWidget(label_);
    // Text in the window's background colour on a plate of the label colour: the pair swaps with
    // the appearance, so the tip stays in contrast.
    Theme::bindTextColor(label_, SystemColor::windowBackground());
}

QString DayTip::text() const { return label_->text(); }

void DayTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The plate leaves 1.5 free at the bottom, so the shadow, the same shape 1 lower, still fits
    // in the widget and shows as a rim below it.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    QPainterPath shadow;
    shadow.addRoundedRect(plate.translated(0, 1), 6, 6);
    p.fillPath(shadow, QColor(0, 0, 0, static_cast<int>(0.18 * 255)));
    QPainterPath body;
    body.addRoundedRect(plate, 6, 6);
    p.fillPath(body, labelAt(this, 0.88));
}

DayColumn::DayColumn(const Insights::Column& day, QWidget* parent) : QWidget(parent), caption_(day.caption) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* well = new Well;
    const QColor color = day.tone == Insights::BarTone::none  ? labelAt(this, 0.12)
                         : day.tone == Insights::BarTone::today ? Brand::marigold()
                                                               : withAlpha(Brand::marigold(), 0.5);
    bar_ = new DayBar(day.barHeight, color, well);
    auto* hairline = new QWidget;
    // The line is a widget filled by its palette's window colour, which is why auto-fill is on.
    hairline->setFixedHeight(1);
    hairline->setAutoFillBackground(true);
    QPalette pal = hairline->palette();
    pal.setColor(QPalette::Window, labelAt(this, 0.13));
    hairline->setPalette(pal);
    // The letters name the days: text that must be read. At this size a letter's strokes are thinner
    // than a pixel, so the secondary colour never shows whole on the screen: the label colour, with
    // today's letter set apart by its weight.
    letter_ = PaneViews::label(q(day.letter), Fonts::system(9.5, day.today ? Weight::semibold : Weight::regular),
                        SystemColor::label());
    letter_->setAlignment(Qt::AlignHCenter);
    stack->addWidget(well);
    stack->addWidget(hairline);
    stack->addSpacing(5);
    stack->addWidget(letter_);
    // The bar's view spans the well; it draws the bar at its exact height from the bottom.
    bar_->setGeometry(0, 0, static_cast<int>(DayBar::kWidth), static_cast<int>(Insights::kWell));
}

DayTip* DayColumn::shown() { return shownTip().data(); }

void DayColumn::removeTip() {
    if (DayTip* tip = shownTip()) {
        // Deletion waits for the event loop, so the tip is hidden at once; clearing the pointer
        // makes shown() report none straight away.
        tip->hide();
        tip->deleteLater();
    }
    shownTip() = nullptr;
}

QPoint DayColumn::tipOrigin(const QRect& column, QSize tipSize, int hostWidth) {
    const double middle = column.x() + column.width() / 2.0;
    double x = middle - tipSize.width() / 2.0;
    x = std::max(x, 6.0);
    // The right margin is applied last, so a tip too wide for both margins keeps the right one. On
    // a host 924 wide, a tip of 120 over a column 66 wide at x 0 would start at -27 and moves to
    // 6; over the column at 858 it would start at 831 and moves to 798.
    x = std::min(x, static_cast<double>(hostWidth - tipSize.width() - 6));
    const int y = column.y() - 6 - tipSize.height();
    return QPoint(static_cast<int>(std::lround(x)), y);
}

void DayColumn::watchScrolling() {
    QScrollArea* area = enclosingScrollArea(this);
    if (!area) return;
    QScrollBar* bar = area->verticalScrollBar();
    auto& watched = watchedBars();
    // Entries of destroyed scroll bars are dropped first, so the list does not grow with every
    // pane opened and closed.
    watched.erase(std::remove_if(watched.begin(), watched.end(), [](const QPointer<QScrollBar>& b) { return b.isNull(); }),
                  watched.end());
    for (const auto& b : watched)
        if (b == bar) return;
    watched.emplace_back(bar);
    // Connected once per bar, since the loop above returns for a known one; otherwise each hover
    // would add another connection. The bar is also the context object, so the connection ends
    // with it.
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [] { removeTip(); });
}

void DayColumn::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    QScrollArea* area = enclosingScrollArea(this);
    // Outside a scroll area (a render) the tip goes on the outermost view, where nothing clips it.
    QWidget* host = area && area->widget() ? area->widget() : window();
    // A column that is its own window has no host to put the tip on, so it shows none.
    if (!host || host == this) return;
    watchScrolling();
    removeTip();
    auto* tip = new DayTip(q(caption_), host);
    // No layout manages the tip in the host, and tipOrigin needs its final size, so it is sized
    // before it is placed.
    tip->resize(tip->sizeHint());
    // tipOrigin works in the host's coordinates, so the column's rectangle is mapped there first.
    const QRect column(mapTo(host, QPoint(0, 0)), size());
    tip->move(tipOrigin(column, tip->size(), host->width()));
    tip->show();
    // The tip lies over neighbouring widgets of the host, so it must be on top of them.
    tip->raise();
    shownTip() = tip;
}

void DayColumn::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    removeTip();
}

DayChart::DayChart(const std::vector<Insights::Column>& days, double width, QWidget* parent) : QWidget(parent) {
    setFixedWidth(static_cast<int>(width));
    auto* row = PaneViews::row(this, 0);
    row->setAlignment(Qt::AlignBottom);
    for (const auto& day : days) {
        auto* column = new DayColumn(day);
        columns_.push_back(column);
        // These pointers own nothing: the bars belong to the columns' widgets and live as long as
        // those do.
        bars_.push_back(column->bar());
        // Equal stretch shares the width evenly: fourteen days across 924 give 66 each.
        row->addWidget(column, 1);
    }
}

void DayChart::play() {
    // Without animation there is nothing to do, as the bars already paint at full height.
    if (!Charts::mayAnimate()) return;
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        Animation grow = Animation::basic(DayBar::kScaleY, 0, 1, kGrowDuration, Charts::kEase);
        // Each bar starts 0.035 s after the one to its left: the fourteenth waits 0.455 s and is
        // done after about one second.
        grow.delay = kGrowStagger * static_cast<double>(i);
        // Holds the scale at 0 during the delay; without it the later bars would stand at full
        // height, vanish and then grow.
        grow.fillBackwards = true;
        bars_[i]->animations().add(kGrowKey, grow);
    }
}

// --- Bars ----------------------------------------------------------------------------------------

Track::Track(double width, double height, double trackAlpha, double fill, QColor fillColor, QWidget* parent)
    : QWidget(parent), trackAlpha_(trackAlpha), fill_(fill), fillColor_(std::move(fillColor)) {
    setFixedSize(static_cast<int>(width), static_cast<int>(height));
}

void Track::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(track, labelAt(this, trackAlpha_));
    QPainterPath fill;
    // The fill is not limited here, so a fraction above 1 would run past the track; SplitBar and
    // BarRow pass theirs through Insights first. At 0.5 a track of 230 is filled for 115.
    fill.addRoundedRect(QRectF(0, 0, fillWidth(), height()), radius, radius);
    p.fillPath(fill, fillColor_);
}

double SplitBar::nameWidth(const QStringList& names) {
    // Must be the font the constructor gives the name label, or the measured width does not fit
    // the text.
    const QFontMetricsF metrics(Fonts::system(12.5));
    double width = 68;
    // Rounded up with 2 to spare, because the constructor cuts the width to a whole number: a name
    // measuring 80.3 gets 83.
    for (const auto& n : names) width = std::max(width, std::ceil(metrics.horizontalAdvance(n)) + 2);
    return width;
}

SplitBar::SplitBar(const QString& label, long long value, double fraction, bool muted, double nameWidth, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(22);
    auto* row = PaneViews::row(this, 0);
    auto* name = PaneViews::label(label, Fonts::system(12.5), SystemColor::secondaryLabel());
    name->setFixedWidth(static_cast<int>(nameWidth));
    track_ = new Track(300, 10, 0.05, Insights::splitFill(fraction), muted ? withAlpha(Brand::marigold(), 0.4) : Brand::marigold());
    value_ = PaneViews::label(q(Charts::grouped(value)) + " words", Fonts::monospacedDigits(11.5, Weight::medium),
                       SystemColor::secondaryLabel());
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(track_, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(value_, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width, so name, track and value stay together at the left.
    row->addStretch(1);
}

BarRow::BarRow(const QString& label, long long count, double fraction, QWidget* parent) : QWidget(parent) {
    // A minimum, not a fixed height, so a label of two lines can make the row taller.
    setMinimumHeight(22);
    // The name is cut to two lines; the tip gives the whole label.
    setToolTip(label);
    auto* row = PaneViews::row(this, 0);
    auto* name = new WrappingLabel(label, 200, 2);
    name->setFont(Fonts::system(12.5));
    Theme::bindTextColor(name, SystemColor::label());
    name->setFixedWidth(200);
    name->setMinimumHeight(22);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    track_ = new Track(230, 8, 0.07, Insights::barFill(fraction), Brand::marigold());
    auto* number = PaneViews::label(QString::number(count), Fonts::monospacedDigits(11.5, Weight::medium), SystemColor::secondaryLabel());
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(track_, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    row->addWidget(number, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

// --- The rest row and its list -------------------------------------------------------------------

RestPopover::RestPopover(const std::vector<Stats::Share>& rest, long long total)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    // Together with the no-focus flag this leaves the keyboard focus in the window the user is
    // working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // close() also deletes the window, whether RestRow or a click outside calls it, so RestRow
    // holds it in a QPointer and never deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* list = new QVBoxLayout(this);
    list->setContentsMargins(18, 16, 20, 16);
    list->setSpacing(8);
    // The window always has the size its list needs, and the user cannot change it.
    list->setSizeConstraint(QLayout::SetFixedSize);
    for (std::size_t i = 0; i < rest.size() && i < Insights::kRestListed; ++i) {
        const auto name = Insights::splitPlace(rest[i].app);
        auto* entry = new QWidget;
        auto* row = PaneViews::row(entry, 8);
        row->addWidget(new AppMarkView(name.app, 18), 0, Qt::AlignVCenter);
        // A place whose split leaves nothing to show is listed under its full stored name.
        const QString shown = q(name.shown().empty() ? rest[i].app : name.shown());
        auto* title = PaneViews::label(shown, Fonts::system(12.5, Weight::medium), SystemColor::label());
        title->setFixedWidth(150);
        const QString detail = q(Insights::restDetail(rest[i].count, total));
        row->addWidget(title, 0, Qt::AlignVCenter);
        row->addWidget(PaneViews::label(detail, Fonts::monospacedDigits(12), SystemColor::secondaryLabel()), 0, Qt::AlignVCenter);
        list->addWidget(entry, 0, Qt::AlignLeft);
        // Kept as plain text beside the labels so that lines() need not search the widgets.
        lines_ << shown + "  " + detail;
    }
    // Takes the size of the whole list, not the number of entries shown, and adds no line when it
    // returns nothing.
    if (auto more = Insights::restMore(rest.size())) {
        auto* last = new WrappingLabel(q(*more), 240);
        last->setFont(Fonts::system(11.5));
        Theme::bindTextColor(last, SystemColor::secondaryLabel());
        list->addWidget(last, 0, Qt::AlignLeft);
        lines_ << q(*more);
    }
    // The window has no parent to inherit a palette from, so it takes the theme's own.
    QPalette pal = Theme::palette(Theme::effective(this));
    setPalette(pal);
    // Clicks outside go to other widgets, so only a filter on the application sees them.
    qApp->installEventFilter(this);
}

RestPopover::~RestPopover() { qApp->removeEventFilter(this); }

QStringList RestPopover::lines() const { return lines_; }

bool RestPopover::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* press = static_cast<QMouseEvent*>(event);
        // For a top-level window geometry() is in screen coordinates, hence the global position.
        // The press is not swallowed: it closes the list and still reaches what was clicked.
        if (!geometry().contains(press->globalPosition().toPoint())) close();
    }
    return QWidget::eventFilter(watched, event);
}

void RestPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), SystemColor::windowBackground().resolve(this));
    p.setPen(QPen(labelAt(this, 0.15), 1));
    // Moved in by half a pixel, the line of width 1 falls on whole pixels inside the edge.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

RestRow::RestRow(std::vector<Stats::Share> rest, long long total, QWidget* parent)
    : QWidget(parent), rest_(std::move(rest)), total_(total) {}

// The popover has no parent, so destroying the row would otherwise leave it on the screen.
RestRow::~RestRow() { closePopover(); }

void RestRow::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    closePopover();
    auto* pop = new RestPopover(rest_, total_);
    // The height is needed for centring before the window is first shown.
    pop->adjustSize();
    // Beside the row's right-hand edge, centred on it.
    const QPoint edge = mapToGlobal(QPoint(width() + 6, height() / 2));
    // With the row's middle at 400 on the screen, a list 200 high starts at 300.
    pop->move(edge.x(), edge.y() - pop->height() / 2);
    pop->show();
    popover_ = pop;
}

void RestRow::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    closePopover();
}

void RestRow::closePopover() {
    // The pointer is already null when a click outside closed the list and it has since been
    // deleted.
    if (RestPopover* pop = popover_) pop->close();
    // Deletion comes later, so the pointer is cleared here for popover() to report none at once.
    popover_ = nullptr;
}

}  // namespace scrivlet::windows
