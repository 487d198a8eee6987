#include "desktop/windows/MainWindow.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QPixmapCache>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/account/AccountData.h"
#include "core/account/AccountProfile.h"
#include "core/account/LoginGate.h"
#include "core/account/Team.h"
#include "core/foundation/Log.h"
#include "core/memory/Memory.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Blur.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/Workspace.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/InsightsPane.h"
#include "desktop/windows/MainChrome.h"
#include "desktop/windows/onboarding/WritingSurvey.h"
#include "platform/MainQueue.h"
#include "platform/Screens.h"

namespace scrivlet::windows {

// The top-level window: titled and closable, neither minimisable nor resizable. Closing it drops
// it; the next show builds a new one.
class MainFrame final : public QWidget {
public:
    explicit MainFrame(std::weak_ptr<MainWindow> owner)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint),
          owner_(std::move(owner)) {
        kit::Accessibility::expose(this, QAccessible::Window, {});  // a frame, named by its title
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }

    void setContent(MainContent* content) {
        layout()->addWidget(content);
    }

    // Tells the owner once, after the first paint of the window about to be shown: the native
    // window is made now, so that an exposure delivered during the show is not missed.
    void watchFirstPaint() {
        createWinId();
        if (QWindow* w = windowHandle()) w->installEventFilter(this);
    }

    bool closing = false;

protected:
    void closeEvent(QCloseEvent* e) override {
        e->accept();
        closing = true;
        if (auto owner = owner_.lock(); owner && owner->window_ == this) owner->forget();
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = windowHandle();
        if (watched == w && e->type() == QEvent::Expose && w->isExposed()) {
            w->removeEventFilter(this);
            // The exposure is painted on its way through: what follows it comes after the frame.
            platform::MainQueue::current().post([owner = owner_, self = QPointer<MainFrame>(this)] {
                if (auto o = owner.lock(); o && self && o->window_ == self) o->firstPainted();
            });
        }
        return QWidget::eventFilter(watched, e);
    }

private:
    std::weak_ptr<MainWindow> owner_;
};

namespace {

QString qt(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

std::optional<double> primaryHeight() {
    auto primary = platform::Screens::current()->primary();
    if (!primary) return std::nullopt;
    return primary->frame.height;
}

// The desktop's points (bottom-left origin) and Qt's (top-left) differ by a flip about the
// primary screen's height.
QRect toQt(const Rect& r, double screenHeight) {
    return QRect(int(std::lround(r.x)), int(std::lround(screenHeight - r.y - r.height)), int(std::lround(r.width)),
                 int(std::lround(r.height)));
}

Rect fromQt(const QRect& r, double screenHeight) {
    return Rect{double(r.x()), screenHeight - r.y() - r.height(), double(r.width()), double(r.height())};
}

// The width a new window takes on the primary screen: the design's, or the visible width less 20.
double newWindowWidth() {
    auto primary = platform::Screens::current()->primary();
    return primary ? std::min(MainWindow::kWidth, primary->visibleFrame.width - 20) : MainWindow::kWidth;
}

double newWindowHeight() {
    auto primary = platform::Screens::current()->primary();
    return MainWindow::heightFor(primary ? std::optional<double>(primary->visibleFrame.height) : std::nullopt);
}

}  // namespace

std::shared_ptr<MainWindow> MainWindow::create() { return std::shared_ptr<MainWindow>(new MainWindow()); }

// The insights pane and the writing survey are the window's own; the delegate hands it the others.
MainWindow::MainWindow()
    : survey_(std::make_unique<onboarding::WritingSurvey>(
          std::nullopt, "That is everything.",
          "Your next rewrite already knows this. Keep writing the way you write and it will overrule any of it from "
          "your own drafts.",
          "Start rewriting")) {
    panes_[Tab::insights] = std::make_shared<InsightsPane>();
}

MainWindow::~MainWindow() {
    dropContent();
    delete window_.data();
    delete closed_.data();
}

void MainWindow::setPane(Tab tab, std::shared_ptr<Pane> pane) {
    if (pane) panes_[tab] = std::move(pane);
    else panes_.erase(tab);
}

std::shared_ptr<Pane> MainWindow::pane(Tab tab) const {
    auto it = panes_.find(tab);
    return it == panes_.end() ? nullptr : it->second;
}

bool MainWindow::exists() const { return !window_.isNull(); }
bool MainWindow::isVisible() const { return window_ && window_->isVisible(); }
QWidget* MainWindow::window() const { return window_.data(); }

std::vector<Tab> MainWindow::tabs() const {
    std::vector<Tab> out;
    for (Tab t : kAllTabs)
        if (panes_.count(t)) out.push_back(t);
    return out;
}

std::optional<Rect> MainWindow::frame() const {
    auto h = primaryHeight();
    if (!window_ || !h) return std::nullopt;
    return fromQt(window_->geometry(), *h);
}

std::optional<Tab> MainWindow::selectedRow() const {
    if (!content_) return std::nullopt;
    return content_->sidebar()->selected();
}

kit::AnimationLayer* MainWindow::arrival(Tab tab) const {
    if (!content_) return nullptr;
    PaneChrome* c = content_->chrome(tab);
    return c ? &c->arrival()->animations() : nullptr;
}

// --- the rules

double MainWindow::heightFor(std::optional<double> visibleHeight) {
    if (!visibleHeight) return 860;
    return std::clamp(*visibleHeight - 40, 640.0, 936.0);
}

double MainWindow::columnFor(double windowWidth) {
    // The pane's sheet stands 8 in from either side, the scroll bar takes 11 of it, and the column
    // keeps the holder's spare room from the scroll bar and the sheet's left edge.
    const double scrolled = windowWidth - kSidebarWidth - 16 - 11;
    return std::clamp(scrolled - 2 * PaneHolder::kSpare, PaneViews::kNarrowestColumn, PaneViews::kColumn);
}

Rect MainWindow::placed(const Rect& f, const Rect& visibleFrame, bool centre, const FrameEdges& e) {
    // The window's own rectangle keeps its frame's edges inside the visible frame: a title bar that
    // starts above the screen's top cannot be grabbed to move the window back.
    // The 20 spare points hold a thin frame; a title bar taller than the spare takes its height.
    const Rect v{visibleFrame.x + e.left, visibleFrame.y + e.bottom, visibleFrame.width - e.left - e.right,
                 visibleFrame.height - e.top - e.bottom};
    const double w = std::min({f.width, visibleFrame.width - 20, v.width});
    const double h = std::min({f.height, visibleFrame.height - 20, v.height});
    if (centre) return Rect{v.midX() - w / 2, v.midY() - h / 2, w, h};
    return Rect{std::min(std::max(f.x, v.x), v.maxX() - w), std::min(std::max(f.y, v.y), v.maxY() - h), w, h};
}

std::optional<QImage> MainWindow::appIcon() {
    auto lookup = kit::Workspace::current().applicationIconForBundleID;
    if (!lookup) return std::nullopt;
    auto icon = lookup(kDesktopEntryId);
    if (!icon || icon->isNull()) return std::nullopt;
    return icon;
}

void MainWindow::scrollToTop(QWidget* view) {
    if (!view) return;
    auto* area = qobject_cast<QAbstractScrollArea*>(view);
    if (!area) area = view->findChild<QAbstractScrollArea*>();
    if (!area) return;
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->minimum());
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->minimum());
}

// --- showing

// One show's pass: a built pane is refreshed once in it, however many of the show's steps ask (the
// stores cannot change between them, and the observers refresh after any later change).
class MainWindow::ShowPass {
public:
    explicit ShowPass(MainWindow& w) : w_(w), outer_(!w.inShow_) {
        if (outer_) w_.inShow_ = true, w_.refreshedInShow_.clear();
    }
    ~ShowPass() {
        if (outer_) w_.inShow_ = false, w_.refreshedInShow_.clear();
    }
    ShowPass(const ShowPass&) = delete;
    ShowPass& operator=(const ShowPass&) = delete;

private:
    MainWindow& w_;
    bool outer_;
};

void MainWindow::show(Tab tab) {
    // 1. While signing in is required the sign-in window opens instead.
    if (LoginGate::era() && !LoginGate::isSignedIn() && whenSignedOut_) {
        whenSignedOut_();
        return;
    }
    const ShowPass pass(*this);
    watchAccount();
    if (!panes_.count(tab)) {
        Log::line("main window: no " + std::string(title(tab)) + " pane yet");
        tab = Tab::overview;
    }
    current_ = tab;
    wirePanes();
    refreshPane(Tab::overview);

    if (!ownerWatch_) {
        std::weak_ptr<MainWindow> weak = weak_from_this();
        ownerWatch_ = platform::NotificationCenter::standard().observe(
            Account::kAccountChanged, platform::Delivery::mainQueue, [weak](const platform::Notification&) {
                auto self = weak.lock();
                if (!self || !self->isVisible()) return;
                if (self->builtOwner_ && *self->builtOwner_ == Account::isOwner()) return;
                self->show(self->current_);
            });
    }

    const std::vector<Tab> list = tabs();
    // Panes built from here on lay their column out to the room the window has on this screen.
    PaneViews::setColumnWidth(columnFor(window_ ? window_->width() : newWindowWidth()));
    // A closed window was kept whole: it opens again as it was, its panes brought up to date.
    const bool reopened = !window_ && closed_;
    if (reopened) window_ = std::exchange(closed_, nullptr);
    if (window_) {
        const bool wasVisible = window_->isVisible();
        if (!reopened && contentCurrent(list)) {
            select(current_);
            refreshPane(Tab::overview);
        } else if (content_ && content_->tabs() == list) {
            renewContent(reopened);
            select(current_);
        } else {
            dropContent();
            content_ = buildContent(list);
            window_->setContent(content_);
            select(current_);
        }
        if (reopened) window_->watchFirstPaint();
        front(wasVisible);
        return;
    }

    content_ = buildContent(list, true);
    const double h = newWindowHeight();
    window_ = new MainFrame(weak_from_this());
    window_->setWindowTitle(qt(title(current_)));
    window_->setContent(content_);
    window_->setFixedSize(int(kWidth), int(h));
    // A new window starts centred on the primary screen's visible frame.
    if (auto primary = platform::Screens::current()->primary()) {
        const Rect v = primary->visibleFrame;
        window_->setGeometry(toQt(Rect{v.midX() - kWidth / 2, v.midY() - h / 2, kWidth, h}, primary->frame.height));
    }
    // At the size it shows at before its pane arrives: the arriving pane's picture is taken at once.
    placeNow(true);
    select(current_);
    window_->watchFirstPaint();
    front(false);
}

void MainWindow::firstPainted() {
    // Shown, the window has its frame: it is pulled inside the screen with its title bar.
    placeNow(false);
    for (Tab t : std::exchange(refreshAfterPaint_, {})) refreshPane(t);
}

bool MainWindow::contentCurrent(const std::vector<Tab>& list) const {
    return builtWith_ == list && builtOwner_ && *builtOwner_ == Account::isOwner();
}

void MainWindow::front(bool wasVisible) {
    window_->show();
    place(!wasVisible);
    activate();
}

void MainWindow::activate() {
    if (!window_) return;
    // On X11 this raises the window and asks the window manager for _NET_ACTIVE_WINDOW.
    window_->raise();
    window_->activateWindow();
}

void MainWindow::place(bool centre) {
    placeNow(centre);
    // Once more after this turn of the queue: the window manager may have moved the window
    // while mapping it.
    QPointer<MainFrame> weak = window_;
    std::weak_ptr<MainWindow> owner = weak_from_this();
    platform::MainQueue::current().post([weak, owner, centre] {
        auto self = owner.lock();
        if (!self || !weak || self->window_ != weak) return;
        self->placeNow(centre);
    });
}

void MainWindow::placeNow(bool centre) {
    if (!window_) return;
    auto all = platform::Screens::current()->screens();
    auto primary = platform::Screens::current()->primary();
    if (!primary) return;
    const double flip = primary->frame.height;
    const Rect f = fromQt(window_->geometry(), flip);
    // The window's screen: the one holding its centre, else the primary one.
    platform::ScreenInfo screen = *primary;
    for (const auto& s : all)
        if (s.frame.contains(Point{f.midX(), f.midY()})) {
            screen = s;
            break;
        }
    // The frame is known once the window manager has framed the window; until then the window is
    // placed as if it had none, and placed again when it shows.
    const QRect outer = window_->frameGeometry(), inner = window_->geometry();
    const FrameEdges edges{double(inner.left() - outer.left()), double(inner.top() - outer.top()),
                           double(outer.right() - inner.right()), double(outer.bottom() - inner.bottom())};
    const Rect target = placed(f, screen.visibleFrame, centre, edges);
    if (target == f) return;
    const QRect r = toQt(target, flip);
    // The client's geometry: a move() of a window would place its frame, and the frame differs.
    if (r.size() != window_->size()) window_->setFixedSize(r.size());
    window_->setGeometry(r);
}

void MainWindow::wirePanes() {
    std::weak_ptr<MainWindow> weak = weak_from_this();
    PaneCallbacks callbacks;
    // Both reach the rules editor: without it they say so once and do nothing.
    const auto withRules = [weak](std::function<void(MainWindow&)> then) {
        return [weak, then] {
            auto self = weak.lock();
            if (!self) return;
            if (!self->runSurvey_) Log::line("main window: no rules editor yet");
            else then(*self);
        };
    };
    callbacks.onTuneWriting = withRules([](MainWindow& self) { self.show(Tab::writing); });
    callbacks.onOpenQuiz = withRules([](MainWindow& self) { self.runSurvey_(self.window_.data()); });
    // The Team pane's ways into the editor's team list: "Your writing", then the team's list, and
    // for the house style the team's quiz over the window.
    callbacks.onEditRules = withRules([](MainWindow& self) {
        self.show(Tab::writing);
        if (self.showTeamList_) self.showTeamList_();
    });
    callbacks.onHouseStyle = withRules([](MainWindow& self) {
        self.show(Tab::writing);
        if (self.showTeamList_) self.showTeamList_();
        if (self.startTeamQuiz_) self.startTeamQuiz_(self.window_.data());
    });
    // No control calls it: the survey opens over the window and, once saved, refreshes the overview.
    callbacks.onLegacySurvey = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->survey_->onFinish = [weak] {
            if (auto owner = weak.lock()) owner->refreshPane(Tab::overview);
        };
        self->survey_->show(self->window_.data());
    };
    callbacks.onModelChange = [weak] {
        auto self = weak.lock();
        if (!self || !self->panes_.count(Tab::settings) || !self->settingsChanged_) return;
        self->settingsChanged_();
    };
    for (auto& [tab, pane] : panes_) pane->setCallbacks(callbacks);
}

void MainWindow::refreshPane(Tab tab) {
    auto p = pane(tab);
    if (!p) return;
    // A refresh before the view exists fills nothing; the one after its build still runs.
    const bool counts = inShow_ && p->isBuilt();
    if (counts && std::find(refreshedInShow_.begin(), refreshedInShow_.end(), tab) != refreshedInShow_.end()) return;
    p->refresh();
    if (counts) refreshedInShow_.push_back(tab);
}

void MainWindow::watchAccount() {
    if (watching_) return;
    watching_ = true;
    std::weak_ptr<MainWindow> weak = weak_from_this();
    auto& center = platform::NotificationCenter::standard();
    dataWatch_ = center.observe(AccountData::kChanged, platform::Delivery::mainQueue, [weak](const platform::Notification&) {
        if (auto self = weak.lock(); self && self->isVisible()) self->refreshPane(Tab::insights);
    });
    auto profile = Account::profile();
    lastAccount_ = profile ? profile->email : std::nullopt;
    accountWatch_ = center.observe(Account::kAccountChanged, platform::Delivery::mainQueue, [weak](const platform::Notification&) {
        auto self = weak.lock();
        if (!self || !self->isVisible()) return;
        auto p = Account::profile();
        std::optional<std::string> email = p ? p->email : std::nullopt;
        if (email == self->lastAccount_) return;
        self->lastAccount_ = email;
        self->refreshPane(Tab::overview);
        self->refreshPane(Tab::insights);
    });
}

// --- content

void MainWindow::refreshKeptView(Tab tab, bool refreshOffScreenLater) {
    auto p = panes_.at(tab);
    if (!p->keepsView() || !p->isBuilt()) return;
    // A kept view is brought up to date before it shows; one not on screen, maybe after the
    // window's first frame.
    if (refreshOffScreenLater && tab != current_) refreshAfterPaint_.push_back(tab);
    else refreshPane(tab);
}

MainContent* MainWindow::buildContent(const std::vector<Tab>& list, bool refreshOffScreenLater) {
    const double h = newWindowHeight();
    std::vector<PaneChrome*> chromes;
    if (refreshOffScreenLater) refreshAfterPaint_.clear();
    for (Tab t : list) {
        refreshKeptView(t, refreshOffScreenLater);
        auto p = panes_.at(t);
        chromes.push_back(new PaneChrome(p->view(), p->keepsView(), h));
    }
    auto* content = new MainContent(list, chromes, h);
    if (makeAccountBlock_) content->sidebar()->setAccountBlock(makeAccountBlock_());
    std::weak_ptr<MainWindow> weak = weak_from_this();
    QPointer<MainContent> weakContent = content;
    content->sidebar()->setOnSelect([weak, weakContent](Tab tab) {
        auto self = weak.lock();
        if (!self || !weakContent || self->content_ != weakContent) return;
        self->onSelect(tab);
    });
    builtWith_ = list;
    builtOwner_ = Account::isOwner();
    ++contentBuilds_;
    return content;
}

// A screen reader that stays connected keeps each widget's parent as it first learnt it, and the
// toolkit's bridge never tells it of a new one: a kept view moved into new holders would be heard
// under a holder that is gone, and fall silent. So the content stays, kept views where they are,
// and only the views made for one content build are made anew, in their places.
void MainWindow::renewContent(bool refreshOffScreenLater) {
    if (refreshOffScreenLater) refreshAfterPaint_.clear();
    for (Tab t : content_->tabs()) {
        refreshKeptView(t, refreshOffScreenLater);
        auto p = panes_.at(t);
        if (!p->keepsView()) content_->replaceChrome(t, new PaneChrome(p->view(), false, content_->height()));
    }
    // The block fills itself again on a change of account; one handed over since is put in now.
    if (makeAccountBlock_ && !content_->sidebar()->accountBlock()) content_->sidebar()->setAccountBlock(makeAccountBlock_());
    builtWith_ = content_->tabs();
    builtOwner_ = Account::isOwner();
    ++contentBuilds_;
}

void MainWindow::dropContent() {
    refreshAfterPaint_.clear();
    if (!content_) return;
    MainContent* old = content_;
    content_ = nullptr;
    old->releaseViews();
    old->hide();
    old->setParent(nullptr);
    delete old;
}

void MainWindow::select(Tab tab) {
    if (!content_ || !content_->sidebar()->selectRow(tab)) return;
    onSelect(tab);
}

void MainWindow::onSelect(Tab tab) {
    if (!content_) return;
    const auto& list = content_->tabs();
    auto it = std::find(list.begin(), list.end(), tab);
    if (it == list.end()) return;
    PaneChrome* chrome = content_->chrome(tab);
    content_->stack()->setCurrentWidget(chrome);
    current_ = tab;
    scrollToTop(chrome);
    if (window_) {
        render::layOut(*window_);
        chrome->arrival()->start();
    }
    if (auto p = pane(tab)) p->playFigures();
    if (window_) window_->setWindowTitle(qt(title(tab)));
    // Chosen before the window's first frame: its refresh is not put off any longer.
    const auto waiting = std::find(refreshAfterPaint_.begin(), refreshAfterPaint_.end(), tab);
    const bool due = waiting != refreshAfterPaint_.end();
    if (due) refreshAfterPaint_.erase(waiting);
    switch (tab) {
        case Tab::overview:
        case Tab::insights: refreshPane(tab); break;
        case Tab::writing:
            Memory::markProfileSeen();
            if (due) refreshPane(tab);
            break;
        case Tab::team:
        case Tab::settings:
            if (due) refreshPane(tab);
            break;
    }
}

namespace {

// What a closed window drew goes with it (the panes keep their objects and views): the kept
// pictures of shadows, poses and pixmaps, and a moment later, once the window itself is gone, the
// heap it freed goes back to the system instead of staying with the process.
void releasePictures() {
    kit::Blur::forgetKept();
    kit::MascotView::forgetKeptPictures();
    QPixmapCache::clear();
#if defined(__GLIBC__)
    platform::MainQueue::current().postAfter(platform::Seconds(1), [] { malloc_trim(0); });
#endif
}

}  // namespace

void MainWindow::forget() {
    refreshAfterPaint_.clear();
    if (MainFrame* w = window_) {
        // Hidden and kept whole for the next show, its tree as readers know it.
        window_ = nullptr;
        closed_ = w;
        w->hide();
        releasePictures();
    }
}

void MainWindow::close() {
    if (window_) window_->close();
}

// --- the render

QWidget* MainWindow::renderForReview(Tab tab) {
    current_ = tab;
    PaneViews::setColumnWidth(columnFor(kWidth));
    MainContent* content = buildContent(tabs());
    content->setFixedSize(int(kWidth), int(newWindowHeight()));
    render::layOut(*content);
    MainContent* shown = content_;
    content_ = content;
    if (content->sidebar()->selectRow(tab)) {
        content->stack()->setCurrentWidget(content->chrome(tab));
        if (auto p = pane(tab)) p->refresh();
    }
    content_ = shown;
    render::layOut(*content);
    return content;
}

void MainWindow::giveBack(QWidget* content) {
    auto* c = dynamic_cast<MainContent*>(content);
    if (!c) return;
    c->releaseViews();
    delete c;
}

}  // namespace scrivlet::windows
