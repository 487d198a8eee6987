#pragma once
// The widgets the main window is assembled from: the sidebar, the chrome each pane sits in (the
// backdrop, the rounded sheet, the top-anchored scroll area and the arrival picture) and the
// content that puts them side by side. Used by MainWindow only; kept apart so the window's logic
// reads on its own.
#include <QAbstractSlider>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/kit/Animation.h"
#include "desktop/windows/Pane.h"

namespace scrivlet::kit {
class SidebarDaily;
}

namespace scrivlet::windows {

// The backdrop behind the sheet: white at 0.11 in the dark appearance, a warm light grey else.
class PaneBackdrop : public QWidget {
public:
    explicit PaneBackdrop(QWidget* parent = nullptr);
    static QColor fill(bool dark);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The rounded sheet a pane sits on, with its hairline border and faint shadow.
class SheetSurface : public QWidget {
public:
    static constexpr double kRadius = 14;
    explicit SheetSurface(QWidget* parent = nullptr);
    static QColor fill(bool dark);
    static QColor border(bool dark);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The picture the arriving pane fades and slides in as: taken once per arrival, on the turn after
// the cover first paints (until then it shows the pane at no opacity: the window's colour), and
// drawn over the live pane until the animation ends.
class ArrivalPicture : public QWidget {
    Q_OBJECT

public:
    explicit ArrivalPicture(QWidget* parent);
    // Covers the parent, asks for its picture and starts the fade (and, unless reduce motion is on, the
    // spring); `animate` false shows the pane at once.
    void start();
    kit::AnimationLayer& animations() { return animations_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void frame();
    void takePicture();
    QPixmap picture_;
    bool pictureAsked_ = false;
    kit::AnimationLayer animations_;
};

// What the scroll area scrolls: the pane's view hanging from the top, at the view's own width.
// In less room than the view's design (a window narrowed to a small screen, the scroll bar beside
// it) the view's margins give way: its content, which would come within 8 points of the scroll
// bar, is centred in the room instead. The view never asks the scroll area for more width than it
// shows.
class PaneHolder final : public QWidget {
public:
    static constexpr int kSpare = 8;
    PaneHolder() = default;
    void setView(QWidget* view);
    void takeView();
    QWidget* view() const { return view_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fit();
    void place();
    QWidget* view_ = nullptr;
};

// One pane's chrome: the backdrop holding the sheet holding the scroll area, whose content hangs
// from the top. The pane's view is borrowed: `release()` hands it back without a parent.
class PaneChrome final : public PaneBackdrop {
    Q_OBJECT

public:
    PaneChrome(QWidget* view, bool borrowed, double height, QWidget* parent = nullptr);
    QWidget* view() const { return view_; }
    QScrollArea* scroll() const { return scroll_; }
    SheetSurface* sheet() const { return sheet_; }
    ArrivalPicture* arrival() const { return arrival_; }
    // Hands the view back to its pane (a borrowed view only; a view made for this content is
    // deleted with it).
    void release();

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* view_;
    bool borrowed_;
    SheetSurface* sheet_;
    QScrollArea* scroll_;
    PaneHolder* holder_;
    ArrivalPicture* arrival_;
};

// The sidebar: the program's icon and name, the tab rows, the daily card and the account block's
// place at the foot, and the version.
class Sidebar final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kWidth = 250;
    static constexpr double kRowHeight = 34;
    static constexpr double kFootGap = 30;  // the account block's bottom above the sidebar's bottom

    explicit Sidebar(std::vector<Tab> tabs, QWidget* parent = nullptr);
    const std::vector<Tab>& tabs() const { return tabs_; }
    // Selects the tab's row without calling `onSelect`; false when the tab is not listed.
    bool selectRow(Tab tab);
    std::optional<Tab> selected() const;
    void setOnSelect(std::function<void(Tab)> onSelect) { onSelect_ = std::move(onSelect); }
    // The account block at the foot (none until it is built); the daily card stands above it.
    void setAccountBlock(QWidget* block);
    QWidget* accountBlock() const { return account_; }
    // Page Up, Page Down, Home and End on the rows: they pick no row (End would jump to the last
    // tab), and go to `onPageKey` instead, which scrolls the pane beside the sidebar.
    void setOnPageKey(std::function<void(QAbstractSlider::SliderAction)> onPageKey) { onPageKey_ = std::move(onPageKey); }

    QListWidget* list() const { return list_; }
    QLabel* icon() const { return icon_; }
    QLabel* name() const { return name_; }
    kit::SidebarDaily* daily() const { return daily_; }
    QLabel* version() const { return version_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void layOutChildren();
    void paintIcon();
    // Puts the account block's controls right after the rows in the Tab order.
    void chainAccount();
    // The list's current row (which the toolkit reports focused) only while the list has the focus.
    void letGoOfCurrentRow();
    void takeCurrentRowBack();
    // Tells readers the current row has the focus, after the list's own word that it took it.
    void tellCurrentRow();

    std::vector<Tab> tabs_;
    std::function<void(Tab)> onSelect_;
    std::function<void(QAbstractSlider::SliderAction)> onPageKey_;
    QLabel* icon_;
    QLabel* name_;
    QListWidget* list_;
    kit::SidebarDaily* daily_;
    QWidget* account_ = nullptr;
    QLabel* version_ = nullptr;
    int shownRow_ = -1;  // the row whose tab was last shown
};

// The sidebar beside the stack of pane chromes, one per tab in the same order, without
// transitions.
class MainContent final : public QWidget {
    Q_OBJECT

public:
    MainContent(std::vector<Tab> tabs, std::vector<PaneChrome*> chromes, double height);
    Sidebar* sidebar() const { return sidebar_; }
    QStackedWidget* stack() const { return stack_; }
    const std::vector<Tab>& tabs() const { return tabs_; }
    PaneChrome* chrome(Tab tab) const;
    // Hands every borrowed pane view back.
    void releaseViews();
    // Puts `chrome` in the place of the tab's chrome, which goes with its view (a view made for
    // one content build only).
    void replaceChrome(Tab tab, PaneChrome* chrome);

private:
    std::vector<Tab> tabs_;
    std::vector<PaneChrome*> chromes_;
    Sidebar* sidebar_;
    QStackedWidget* stack_;
};

}  // namespace scrivlet::windows
