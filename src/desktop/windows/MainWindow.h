#pragma once
// The one main window: a fixed-size window with the sidebar of tabs on the left and, on the right,
// the chosen tab's pane on a rounded sheet. The object lives for the process; the window itself is
// built on the first show, hidden and kept whole when the user closes it, and shown again on the
// next show with the same pane views in the same places (views made for one content build, made
// anew).
//
// The delegate hands the window its panes (`setPane`); the sidebar lists, in tab order, the tabs
// whose pane is there. Main thread only. Every callback the window hands out holds it weakly.
#include <QImage>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/windows/Pane.h"
#include "platform/Geometry.h"
#include "platform/Notifications.h"

class QWidget;
class QStackedWidget;

namespace scrivlet::kit {
class AnimationLayer;
}
namespace scrivlet::onboarding {
class WritingSurvey;
}

namespace scrivlet::windows {

class MainContent;
class MainFrame;
class Sidebar;

class MainWindow : public std::enable_shared_from_this<MainWindow> {
public:
    static constexpr double kWidth = 1286;
    static constexpr double kSidebarWidth = 250;
    static constexpr double kPaneWidth = 1036;
    static constexpr double kRowHeight = 34;
    static constexpr double kArrivalFade = 0.22;
    static constexpr double kArrivalLift = -8;
    static constexpr const char* kArrivalKey = "arrive";
    static constexpr const char* kDesktopEntryId = "io.harborkit.scrivlet";

    static std::shared_ptr<MainWindow> create();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // --- what the delegate sets before the first show
    void setPane(Tab tab, std::shared_ptr<Pane> pane);
    std::shared_ptr<Pane> pane(Tab tab) const;
    // Opens the sign-in window while signing in is required.
    void setWhenSignedOut(std::function<void()> whenSignedOut) { whenSignedOut_ = std::move(whenSignedOut); }
    // The settings pane's change callback (a change of the model on the overview is one too).
    void setSettingsChanged(std::function<void()> onChange) { settingsChanged_ = std::move(onChange); }
    // Makes the account block at the sidebar's foot, once per content build (unset: its place
    // stays empty).
    void setAccountBlock(std::function<QWidget*()> make) { makeAccountBlock_ = std::move(make); }
    // The rules editor's personal quiz, over a window (none: its own); unset until the editor lands.
    void setRunSurvey(std::function<void(QWidget* over)> runSurvey) { runSurvey_ = std::move(runSurvey); }
    // The rules editor's team list, and its team quiz over a window; the Team pane reaches them.
    void setTeamRoutes(std::function<void()> showTeamList, std::function<void(QWidget* over)> startTeamQuiz) {
        showTeamList_ = std::move(showTeamList);
        startTeamQuiz_ = std::move(startTeamQuiz);
    }

    // The writing-preferences survey, made with the window object; the overview's survey callback
    // opens it over the window.
    onboarding::WritingSurvey& survey() const { return *survey_; }

    // Opens the window on a tab: in front, active, the tab selected. A tab without its pane logs
    // one line and shows Overview. While signing in is required, calls `whenSignedOut` instead.
    void show(Tab tab);
    // Takes the window from the user: hidden, and kept whole with the panes' views in it for the
    // next show, which shows it again. Until then `exists()` is false.
    void forget();
    // Closes the window as the user would.
    void close();

    Tab current() const { return current_; }
    bool exists() const;
    bool isVisible() const;
    QWidget* window() const;
    // The tabs the sidebar lists now: those whose pane exists, in tab order.
    std::vector<Tab> tabs() const;
    // The tabs the current content was built with (empty when nothing is built).
    const std::vector<Tab>& builtWith() const { return builtWith_; }
    // How many times content was built (tests follow rebuilds by it).
    int contentBuilds() const { return contentBuilds_; }
    // The frame in the desktop's points (bottom-left origin), when a window exists.
    std::optional<Rect> frame() const;
    // The selected sidebar row's tab, when a window exists.
    std::optional<Tab> selectedRow() const;
    // The arrival animation of the tab's chrome in the current content.
    kit::AnimationLayer* arrival(Tab tab) const;

    // The whole content laid out off screen on a tab, for the command-line render; no window.
    // The caller owns the answer; its pane views go back to their panes with `giveBack`.
    QWidget* renderForReview(Tab tab);
    void giveBack(QWidget* content);

    // The width the panes' column is laid out at in a window this wide.
    static double columnFor(double windowWidth);
    // The window height for a screen's visible height (none: no screen).
    static double heightFor(std::optional<double> visibleHeight);
    // The window manager's frame about the window: its title bar above and its edges, in points.
    struct FrameEdges {
        double left = 0, top = 0, right = 0, bottom = 0;
    };
    // Where a window goes on a visible frame, with its frame's edges inside it too: centred, or kept
    // and pulled inside it; never larger than the visible frame less the edges and 20 each way.
    static Rect placed(const Rect& frame, const Rect& visible, bool centre, const FrameEdges& edges);
    static Rect placed(const Rect& frame, const Rect& visible, bool centre) {
        return placed(frame, visible, centre, FrameEdges{});
    }
    // The program's own icon from its desktop entry, or none (the sidebar then draws the mark).
    static std::optional<QImage> appIcon();
    // Scrolls the first scroll area in the view's tree back to its top.
    static void scrollToTop(QWidget* view);

private:
    MainWindow();
    void watchAccount();
    void wirePanes();
    void refreshPane(Tab tab);
    // `refreshOffScreenLater`: kept views of tabs other than the current one are brought up to
    // date after the window's first paint (or on their selection) instead of before it.
    MainContent* buildContent(const std::vector<Tab>& tabs, bool refreshOffScreenLater = false);
    // The current content again for the same tabs: kept views stay, the others are made anew.
    void renewContent(bool refreshOffScreenLater);
    void refreshKeptView(Tab tab, bool refreshOffScreenLater);
    void firstPainted();
    void dropContent();
    void select(Tab tab);
    void onSelect(Tab tab);
    void place(bool centre);
    void placeNow(bool centre);
    void activate();
    void front(bool wasVisible);
    bool contentCurrent(const std::vector<Tab>& tabs) const;

    std::map<Tab, std::shared_ptr<Pane>> panes_;
    std::function<void()> whenSignedOut_;
    std::function<void()> settingsChanged_;
    std::function<void(QWidget*)> runSurvey_;
    std::function<void()> showTeamList_;
    std::function<void(QWidget*)> startTeamQuiz_;
    std::function<QWidget*()> makeAccountBlock_;
    std::unique_ptr<onboarding::WritingSurvey> survey_;

    QPointer<MainFrame> window_;
    QPointer<MainFrame> closed_;  // the window the user closed, hidden, for the next show
    QPointer<MainContent> content_;
    std::vector<Tab> builtWith_;
    std::optional<std::optional<bool>> builtOwner_;
    Tab current_ = Tab::overview;
    int contentBuilds_ = 0;

    class ShowPass;
    bool inShow_ = false;
    std::vector<Tab> refreshedInShow_;
    std::vector<Tab> refreshAfterPaint_;

    bool watching_ = false;
    std::optional<std::string> lastAccount_;
    platform::Observer ownerWatch_;
    platform::Observer accountWatch_;
    platform::Observer dataWatch_;

    friend class MainFrame;
};

}  // namespace scrivlet::windows
