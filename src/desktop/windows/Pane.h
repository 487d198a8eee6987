#pragma once
// What a pane of the main window offers the window, and the tabs the window lists.
//
// A pane builds its root view on first use and keeps it: the window borrows the view for as long
// as it exists and gives it back (without a parent) when its content is dropped, so the next
// window shows the same view. A pane whose view is made anew for each content build says so
// through `keepsView()`. `refresh()` may come before the view exists and then only updates what
// the next build reads.
#include <array>
#include <functional>
#include <optional>
#include <string_view>

class QFont;
class QHBoxLayout;
class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

namespace scrivlet::kit {
struct DynamicColor;
}

namespace scrivlet::windows {

// The main window's tabs, in the sidebar's order.
enum class Tab { overview, insights, writing, team, settings };

inline constexpr std::array<Tab, 5> kAllTabs = {Tab::overview, Tab::insights, Tab::writing, Tab::team, Tab::settings};

// The title of the sidebar row, and the window's title while the tab shows.
constexpr std::string_view title(Tab tab) {
    switch (tab) {
        case Tab::overview: return "Overview";
        case Tab::insights: return "Insights";
        case Tab::writing: return "Your writing";
        case Tab::team: return "Team";
        case Tab::settings: return "Settings";
    }
    return "Overview";
}

// The sidebar row's symbol (a name of the kit's symbol set).
constexpr std::string_view symbol(Tab tab) {
    switch (tab) {
        case Tab::overview: return "square.grid.2x2";
        case Tab::insights: return "chart.bar";
        case Tab::writing: return "pencil.and.scribble";
        case Tab::team: return "person.3.fill";
        case Tab::settings: return "gearshape";
    }
    return {};
}

// A tab only from its exact title.
inline std::optional<Tab> tabFromRaw(std::string_view raw) {
    for (Tab t : kAllTabs)
        if (title(t) == raw) return t;
    return std::nullopt;
}

// What the window hands a pane to reach the rest of the program. Each callback holds the window
// weakly and does nothing once it is gone; the window sets them again on every show.
struct PaneCallbacks {
    std::function<void()> onTuneWriting;  // "Your writing", with the rules editor
    std::function<void()> onOpenQuiz;     // the personal rules quiz over the window
    std::function<void()> onModelChange;  // the model choice changed: a change of settings
    std::function<void()> onEditRules;    // "Your writing" with the team's list of the rules editor
    std::function<void()> onHouseStyle;   // the same, then the team's rules quiz over the window
    std::function<void()> onLegacySurvey; // the writing-preferences survey over the window (no control calls it)
};

class Pane {
public:
    virtual ~Pane() = default;
    // The root view: built on the first call and kept (unless `keepsView()` is false), so later
    // calls answer the same widget. The pane owns it while no window holds it.
    virtual QWidget* view() = 0;
    // Whether the root view has been built.
    virtual bool isBuilt() const = 0;
    // Updates the view in place from the stores; callable before the view exists.
    virtual void refresh() {}
    // Plays the pane's figures (count-ups, charts) when the tab is selected.
    virtual void playFigures() {}
    // False for a pane that builds a new view on each call (one per content build).
    virtual bool keepsView() const { return true; }
    virtual void setCallbacks(PaneCallbacks) {}
};

// Builders the panes share.
namespace PaneViews {
// The width a pane's column of cards is laid out at: the design's 964 points, or less in a window
// narrowed to a small screen (never below `kNarrowestColumn`). The main window sets it before it
// builds its content; a view built later reads it.
inline constexpr double kColumn = 964;
inline constexpr double kNarrowestColumn = 640;
// The root view's margins either side of the column.
inline constexpr double kRootMargin = 28;
double columnWidth();
void setColumnWidth(double width);
// The root view's width around the column.
inline double rootWidth() { return columnWidth() + 2 * kRootMargin; }
// Whether the column is narrower than the design's (rows of side-by-side cards then stack).
inline bool narrow() { return columnWidth() < kColumn; }
// The root view's column: `root` as wide as the column and its margins, the column inset 28, 20,
// 28, 26 with 14 between its views, and the root sized to them.
QVBoxLayout* rootColumn(QWidget* root);
// A pane's title: 26-point bold, set 0.6 tighter.
QFont titleFont();
// The title a card of a pane starts with.
QLabel* sectionTitle(const QString& text);
// A one-line label in a font and a colour that follows the appearance.
QLabel* label(const QString& text, const QFont& font, const kit::DynamicColor& color);
// A horizontal stack filling `owner`, without margins.
QHBoxLayout* row(QWidget* owner, int spacing);
// A vertical stack filling `owner`, without margins.
QVBoxLayout* column(QWidget* owner, int spacing);
}  // namespace PaneViews

}  // namespace scrivlet::windows
