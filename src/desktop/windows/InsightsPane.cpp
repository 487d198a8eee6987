/*
 * Builds one column of five cards on the first call of view(), then fills and refills only the
 * card bodies. Each fill method empties its body, reads its figures once from the Insights
 * functions, adds new widgets and writes the same figures as words into the card's accessible
 * description. The bodies and the widgets of the last fill are remembered in parts_, while the
 * charts and the root are held by QPointer, which turns null when the widget is deleted. Since a
 * refresh replaces widgets, a pointer taken from parts() should not be held across one.
 */
#include "desktop/windows/InsightsPane.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "core/account/Stats.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/CountUpLabel.h"
#include "desktop/kit/DonutChart.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/LayerView.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/InsightsCharts.h"
#include "desktop/windows/InsightsModel.h"
#include "desktop/windows/SettingsWidgets.h"

namespace scrivlet::windows {

using namespace kit;

namespace {

// The cards take the column's width; their text and the day chart the room inside.
double cardWidth() { return PaneViews::columnWidth(); }
// The day chart takes 40 off the card's width instead, so it is 20 wider than the text beneath it.
double textWidth() { return cardWidth() - 60; }

// The model's strings are UTF-8, which is what fromStdString expects; separators such as the
// middle dot depend on it.
QString q(const std::string& s) { return QString::fromStdString(s); }

using PaneViews::label;
using SettingsWidgets::wrapping;

WrappingLabel* emptyText(const char* text) { return wrapping(text, 12.5, textWidth()); }

// Handing the owner to the constructor installs the layout on it, so the widget owns its layout
// and body->layout() finds it later.
QVBoxLayout* stackOf(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return layout;
}

// The cast is unchecked: the body must have been given its layout by stackOf. Adding the view also
// makes it a child of the body, which then owns it.
void add(QWidget* body, QWidget* view) { static_cast<QVBoxLayout*>(body->layout())->addWidget(view, 0, Qt::AlignLeft); }

// A card's figures in words, for a screen reader: what a mouse reads by hovering and the eye from
// the bars. An empty card says what its empty text says.
void tell(QWidget* body, const QStringList& values) {
    // The search starts at the body and climbs to the nearest ancestor marked as a card. A body
    // that is not inside a marked card yet leaves the words unsaid, so build() marks the cards
    // before the first refresh.
    for (QWidget* card = body; card; card = card->parentWidget())
        if (card->property("insightsCard").toBool()) return card->setAccessibleDescription(values.join(QStringLiteral(". ")));
}

}  // namespace

InsightsPane::InsightsPane() = default;

InsightsPane::~InsightsPane() {
    // While the view sits in a window its parent deletes it. PaneChrome::release hands a borrowed
    // view back without a parent, and then nobody else would. If a parent has already deleted it,
    // the QPointer is null and nothing is deleted twice.
    if (built_ && !built_->parent()) delete built_.data();
}

// Null until a fill has had figures to draw, so callers must check.
DayChart* InsightsPane::dayChart() const { return dayChart_.data(); }
DonutChart* InsightsPane::donut() const { return donut_.data(); }

QWidget* InsightsPane::view() {
    // Building waits for the first request, and the same widget is handed out for as long as it
    // lives.
    if (!built_) build();
    return built_;
}

QWidget* InsightsPane::renderForReview() {
    QWidget* v = view();
    render::layOut(*v);
    return v;
}

void InsightsPane::build() {
    auto* root = new QWidget;
    auto* stack = PaneViews::rootColumn(root);

    stack->addWidget(label(Insights::kTitle, PaneViews::titleFont(), SystemColor::label()), 0, Qt::AlignLeft);
    stack->addWidget(wrapping(Insights::kIntro, 12.5, cardWidth() - 40), 0, Qt::AlignLeft);
    stack->addSpacing(20 - 14);

    // Points at the fields of parts_ in the order of kCards, so that one loop can make a card and
    // store its body in the right field.
    QWidget** bodies[5] = {&parts_.activity, &parts_.shape, &parts_.places, &parts_.fixes, &parts_.tones};
    for (int i = 0; i < 5; ++i) {
        const auto& text = Insights::kCards[i];
        auto* body = new QWidget;
        stackOf(body, text.spacing);
        *bodies[i] = body;
        // The body goes in last, under the title and the subtitle, and is the one piece of the
        // card that later refreshes touch.
        auto* card = WindowKit::card({PaneViews::sectionTitle(text.title), wrapping(text.subtitle, 11.5, textWidth()), body},
                                     cardWidth(), false, false);
        // The pane has no control: each card is a stop for Tab, which scrolls it into view, and
        // reads as a chart named by its title, its figures in its description.
        card->setProperty("insightsCard", true);
        card->setFocusPolicy(Qt::StrongFocus);
        Accessibility::expose(card, QAccessible::Chart, QString::fromUtf8(text.title));
        parts_.cards.push_back(card);
        stack->addWidget(card, 0, Qt::AlignLeft);
    }
    stack->addStretch(1);
    // Set before refresh(), which returns at once while built_ is null and would leave the cards
    // blank.
    built_ = root;
    refresh();
}

void InsightsPane::refresh() {
    if (!built_) return;
    // Comes before the fills, since they read the statistics and would otherwise show the older
    // figures until the next refresh.
    Stats::seedAppsFromJournalIfNeeded();
    fillActivity();
    fillShape();
    fillPlaces();
    fillFixes();
    fillTones();
}

void InsightsPane::playFigures() {
    // A card showing its empty text may have no chart, so each one is checked by itself.
    if (dayChart_) dayChart_->play();
    if (donut_) donut_->play();
}

void InsightsPane::fillActivity() {
    QWidget* body = parts_.activity;
    if (!body) return;
    // What the last refresh added goes first; otherwise every refresh would stack another chart
    // under the old one.
    WindowKit::empty(body->layout());
    const Insights::Activity figures = Insights::activity();
    if (figures.empty()) {
        add(body, emptyText(Insights::kActivityEmpty));
        tell(body, {Insights::kActivityEmpty});
        return;
    }
    // The chart gets the finished columns, so new counts reach it through the new chart of the
    // next refresh.
    auto* chart = new DayChart(figures.columns, cardWidth() - 40);
    dayChart_ = chart;
    add(body, chart);
    add(body, wrapping(q(figures.summary), 11.5, textWidth()));
    QStringList values;
    for (const auto& day : figures.columns) values << q(day.caption);
    tell(body, values);
}

void InsightsPane::fillShape() {
    QWidget* body = parts_.shape;
    if (!body) return;
    WindowKit::empty(body->layout());
    // The old bars were taken out of the body just above; clearing the list keeps parts() from
    // offering them, also when the method returns early with the empty text.
    parts_.splitBars.clear();
    const Insights::Shape figures = Insights::shape();
    if (figures.empty) {
        add(body, emptyText(Insights::kShapeEmpty));
        tell(body, {Insights::kShapeEmpty});
        return;
    }
    // The names' column is the design's 68 points unless the desktop's font needs more.
    const double nameWidth = SplitBar::nameWidth({"You typed", "After Lumeno"});
    // Both bars get one name width, so their tracks start at the same place and the two fractions
    // can be compared by eye.
    parts_.splitBars = {new SplitBar("You typed", figures.typed, figures.typedFraction, true, nameWidth),
                        new SplitBar("After Lumeno", figures.after, figures.afterFraction, false, nameWidth)};
    for (auto* bar : parts_.splitBars) add(body, bar);
    add(body, wrapping(q(figures.summary), 11.5, textWidth()));
    tell(body, {"You typed " + q(Charts::grouped(figures.typed)) + " words",
                "After Lumeno " + q(Charts::grouped(figures.after)) + " words", q(figures.summary)});
}

void InsightsPane::fillPlaces() {
    QWidget* body = parts_.places;
    if (!body) return;
    WindowKit::empty(body->layout());
    // Reset before the early return, so that an empty card reports no rows, no rest row and no
    // total.
    parts_.placeRows.clear();
    parts_.restRow = nullptr;
    parts_.placesTotal = nullptr;
    // One reading feeds the total, the donut, the rows and the description, so they cannot
    // disagree within a refresh.
    const Insights::Places figures = Insights::places(Stats::current().apps);
    if (figures.rows.empty()) {
        add(body, emptyText(Insights::kPlacesEmpty));
        tell(body, {Insights::kPlacesEmpty});
        return;
    }
    QStringList values{q(Charts::grouped(figures.total)) + " rewrites"};
    // 5 rewrites of 12 in a place read as its name followed by ": 42%, 5".
    for (const auto& r : figures.rows)
        values << q(Insights::splitPlace(r.place).shown()) + ": " + QString::number(r.percent) + "%, " + q(Charts::grouped(r.count));
    tell(body, values);

    // The total and its caption are stacked in a widget of their own, which is handed to the donut
    // as its centre.
    auto* centre = new QWidget;
    auto* centreStack = stackOf(centre, 0);
    centreStack->setAlignment(Qt::AlignHCenter);
    auto* total = new CountUpLabel(26, Weight::semibold, false);
    total->setText("0");
    total->setFont(Fonts::monospacedDigits(26, Weight::semibold));
    Theme::bindTextColor(total, SystemColor::label());
    total->setValue(figures.total);
    total->setAlignment(Qt::AlignHCenter);
    parts_.placesTotal = total;
    centreStack->addWidget(total, 0, Qt::AlignHCenter);
    centreStack->addWidget(Charts::capsCaption("rewrites"), 0, Qt::AlignHCenter);
    // The slices follow the order of the rows, with the rest row's share last when there is one.
    auto* donut = new DonutChart(figures.shares(), 180, 24, centre);
    donut_ = donut;

    auto* list = new QWidget;
    auto* listStack = stackOf(list, 10);
    for (std::size_t i = 0; i < figures.rows.size(); ++i) {
        const auto& r = figures.rows[i];
        QWidget* line = nullptr;
        if (r.rest) {
            // Gets the total of all places, not the sum of the rest, so percentages worked out
            // from it are on the same footing as those of the other rows.
            auto* rest = new RestRow(figures.restRows, figures.total);
            parts_.restRow = rest;
            line = rest;
        } else {
            line = new QWidget;
        }
        // From here the rest row and a plain row are filled alike, so the columns match.
        auto* cells = PaneViews::row(line, 10);
        cells->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto* swatch = new LayerView;
        swatch->setFixedSize(10, 10);
        swatch->setCornerRadius(5);
        // The colour is picked by the row's index, which is also the index of its share in the
        // donut's list; sorting or filtering one without the other would break the match.
        swatch->setFill(Charts::paletteColor(i));
        const auto name = Insights::splitPlace(r.place);
        auto* title = label(q(name.shown()), Fonts::system(13.5, Weight::medium), SystemColor::label());
        // Fixed widths for the name and the percentage keep the columns aligned, as each row has
        // its own layout and knows nothing of its neighbours.
        title->setFixedWidth(220);
        auto* share = label(QString::number(r.percent) + "%", Fonts::monospacedDigits(13.5, Weight::semibold), SystemColor::label());
        share->setFixedWidth(48);
        cells->addWidget(swatch, 0, Qt::AlignVCenter);
        cells->addWidget(new AppMarkView(name.app, 20), 0, Qt::AlignVCenter);
        cells->addWidget(title, 0, Qt::AlignVCenter);
        cells->addWidget(share, 0, Qt::AlignVCenter);
        cells->addWidget(label(q(Charts::grouped(r.count)), Fonts::monospacedDigits(12), SystemColor::secondaryLabel()), 0,
                         Qt::AlignVCenter);
        parts_.placeRows.push_back(line);
        listStack->addWidget(line, 0, Qt::AlignLeft);
    }

    // The donut and the list share one widget because add() stacks what it gets from top to
    // bottom.
    auto* both = new QWidget;
    auto* bothLine = PaneViews::row(both, 40);
    bothLine->addWidget(donut, 0, Qt::AlignVCenter);
    bothLine->addWidget(list, 0, Qt::AlignVCenter);
    add(body, both);
}

namespace {
// Refills a body with one view per row, or its empty text.
template <typename Row, typename Make, typename Say>
void fill(QWidget* body, const std::vector<Row>& rows, const char* empty, Make make, Say say) {
    if (!body) return;
    WindowKit::empty(body->layout());
    if (rows.empty()) add(body, emptyText(empty));
    QStringList values;
    if (rows.empty()) values << empty;
    // One pass makes both the view and its words, so a reader hears the rows in the order they are
    // drawn.
    for (const auto& r : rows) {
        add(body, make(r));
        values << say(r);
    }
    tell(body, values);
}
}  // namespace

void InsightsPane::fillFixes() {
    // The bar gets the unclamped fraction of the most frequent fix, while the spoken line gives
    // the plain count.
    fill(parts_.fixes, Insights::fixes(), Insights::kFixesEmpty,
         [](const Insights::FixRow& r) { return new BarRow(q(r.label), r.count, r.fraction); },
         [](const Insights::FixRow& r) { return q(r.label) + ": " + QString::number(r.count); });
}

void InsightsPane::fillTones() {
    // The lambda captures this only because row() is a member; fill() calls it before returning
    // and does not keep it.
    fill(parts_.tones, Insights::tones(), Insights::kTonesEmpty,
         [this](const Insights::ToneRow& r) { return row(r.place, r.value, r.app); },
         [](const Insights::ToneRow& r) { return q(r.place) + ": " + q(r.value); });
}

QWidget* InsightsPane::row(const std::string& name, const std::string& value, const std::string& app) {
    auto* line = new QWidget;
    // The row shows at most an icon or a shortened name, so the tooltip is where the whole label,
    // site included, can be read.
    line->setToolTip(q(name));
    auto* cells = PaneViews::row(line, 10);
    // Made without a parent, since only the finished mark can tell whether the app has a picture;
    // the branches below either give it to a holder or delete it.
    auto* mark = new AppMarkView(app, 18, false);
    if (mark->hasImage()) {
        // The icon at the leading edge of a 24 by 18 holder.
        auto* holder = new QWidget;
        holder->setFixedSize(24, 18);
        mark->setParent(holder);
        mark->move(0, 0);
        mark->setToolTip(q(name));
        cells->addWidget(holder, 0, Qt::AlignVCenter);
    } else {
        // Nothing owns the mark yet, so it has to be deleted by hand.
        delete mark;
        // A name longer than the column ends in an ellipsis; the row's tooltip holds it whole.
        const QFont font = Fonts::system(12.5);
        // The text is measured in the font it is drawn in and cut to the label's own 92; with
        // another font or width the end could be clipped without an ellipsis.
        auto* title = label(QFontMetrics(font).elidedText(q(name), Qt::ElideRight, 92), font, SystemColor::secondaryLabel());
        title->setFixedWidth(92);
        cells->addWidget(title, 0, Qt::AlignVCenter);
    }
    cells->addWidget(label(q(value), Fonts::system(12.5, Weight::medium), SystemColor::label()), 0, Qt::AlignVCenter);
    // Takes up the spare width, so the cells stay together at the left.
    cells->addStretch(1);
    return line;
}

std::vector<std::string> InsightsPane::texts(const QWidget* body) {
    std::vector<std::string> out;
    if (!body) return out;
    // Labels are found at any depth below the body, so those inside rows and holders count too.
    for (const QLabel* l : body->findChildren<QLabel*>()) {
        const auto* wrapped = dynamic_cast<const WrappingLabel*>(l);
        // A wrapping label is asked for its full text, and other labels for the text they show, so
        // a name shortened by row() comes back shortened.
        const QString t = wrapped ? wrapped->fullText() : l->text();
        if (!t.isEmpty()) out.push_back(t.toStdString());
    }
    return out;
}

}  // namespace scrivlet::windows
