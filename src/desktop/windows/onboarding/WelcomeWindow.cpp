#include "desktop/windows/onboarding/WelcomeWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "core/account/LoginGate.h"
#include "core/account/ServiceOrigin.h"
#include "core/account/SignIn.h"
#include "core/foundation/Log.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/DesktopWindows.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/shell/Install.h"
#include "desktop/shell/OnboardingState.h"
#include "desktop/windows/onboarding/AccessibilityGuide.h"
#include "desktop/windows/onboarding/GesturePage.h"
#include "desktop/windows/onboarding/LearningPage.h"
#include "desktop/windows/onboarding/PagedSheet.h"
#include "desktop/windows/onboarding/PermissionPage.h"
#include "desktop/windows/onboarding/PracticeTextEdit.h"
#include "desktop/windows/onboarding/PromptPage.h"
#include "desktop/windows/onboarding/QuietLink.h"
#include "desktop/windows/onboarding/SurfacesPage.h"
#include "desktop/windows/onboarding/TabPage.h"
#include "desktop/windows/onboarding/TryPage.h"
#include "platform/MainQueue.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

namespace scrivlet::onboarding {

namespace {

namespace SystemColor = kit::SystemColor;
constexpr int kBarInset = 44;
constexpr double kSpringStiffness = 260;
constexpr double kSpringDamping = 32;

QColor dotColour(const QWidget* w, bool current) {
    return current ? kit::Brand::marigold() : kit::withAlpha(SystemColor::label().resolve(w), 0.18);
}

// One page dot: a 7-point circle.
class Dot final : public QWidget {
public:
    explicit Dot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(7, 7); }
    void setCurrent(bool current) {
        current_ = current;
        update();
    }
    QColor colour() const { return dotColour(this, current_); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour());
        p.drawEllipse(QRectF(rect()));
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::PaletteChange) update();
    }

private:
    bool current_ = false;
};

// The terms line: its links in the text's own secondary colour, which follows the appearance.
class TermsLine final : public QLabel {
public:
    explicit TermsLine(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::RichText);
        setFont(kit::Fonts::system(11));
        setTextInteractionFlags(Qt::TextBrowserInteraction);
        setOpenExternalLinks(false);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const QFontMetricsF metrics(font());
        setFixedWidth(int(std::ceil(metrics.horizontalAdvance(QString::fromUtf8(WelcomeWindow::kTerms)))) + 6);
        compose();
    }

protected:
    void changeEvent(QEvent* e) override {
        QLabel::changeEvent(e);
        if (e->type() == QEvent::PaletteChange) compose();
    }

private:
    void compose() {
        const QString colour = SystemColor::secondaryLabel().resolve(this).name(QColor::HexArgb);
        const QString terms = QString::fromStdString(Account::webPage("/terms")).toHtmlEscaped();
        const QString privacy = QString::fromStdString(Account::webPage("/privacy")).toHtmlEscaped();
        const QString text = QStringLiteral("<span style=\"color:%1\">By continuing you agree to the "
                                            "<a style=\"color:%1\" href=\"%2\">Terms</a> and "
                                            "<a style=\"color:%1\" href=\"%3\">Privacy Policy</a>.</span>")
                                 .arg(colour, terms, privacy);
        if (text != this->text()) setText(text);
    }
};

}  // namespace

// --- the window's root: the page container over the bar

class WelcomeWindow::Root final : public QWidget {
public:
    explicit Root(WelcomeWindow& owner) : owner_(owner) {
        kit::Accessibility::expose(this, QAccessible::Window, {});  // a frame, named by its title
        setWindowTitle(QString::fromUtf8(kTitle));
        setFixedSize(kWidth, kHeight);
        setAutoFillBackground(true);
        setObjectName(QStringLiteral("onboarding"));
    }
    QWidget* container = nullptr;
    QWidget* bar = nullptr;
    bool forReview = false;

    void place() {
        if (container) container->setGeometry(0, 0, width(), height() - kBarHeight);
        if (bar) bar->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
        if (container)
            for (auto* child : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                child->setGeometry(container->rect());
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void closeEvent(QCloseEvent* e) override {
        e->accept();
        if (!forReview) owner_.closing();
    }
    // Return is Continue's key: it does what Continue does, and nothing while Continue is disabled.
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
            if (owner_.nextButton_ && owner_.nextButton_->isEnabled()) owner_.advance();
            e->accept();
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    WelcomeWindow& owner_;
};

// The bar: a hairline along its top; its controls are placed by hand.
class WelcomeWindow::Bar final : public QWidget {
public:
    Bar(WelcomeWindow& owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

    void place() {
        const int midY = height() / 2;
        int x = kBarInset;
        for (auto* dot : owner_.dots_) {
            dot->move(x, midY - dot->height() / 2);
            x += dot->width() + 7;
        }
        auto* next = owner_.nextButton_;
        const QSize nextSize(std::max(104, next->sizeHint().width()), next->sizeHint().height());
        next->setGeometry(width() - kBarInset - nextSize.width(), midY - nextSize.height() / 2, nextSize.width(),
                          nextSize.height());
        auto* back = owner_.backButton_;
        const QSize backSize = back->sizeHint();
        back->setGeometry(next->x() - 10 - backSize.width(), midY - backSize.height() / 2, backSize.width(),
                          backSize.height());
        auto* later = owner_.laterButton_;
        const QSize laterSize = later->sizeHint();
        later->setGeometry(back->x() - 10 - laterSize.width(), midY - laterSize.height() / 2, laterSize.width(),
                           laterSize.height());
        auto* terms = owner_.termsLine_;
        const QSize termsSize = terms->sizeHint();
        terms->setGeometry(next->x() - 16 - termsSize.width(), midY - termsSize.height() / 2, termsSize.width(),
                           termsSize.height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width(), 1), kit::Brand::hudRaisedEdge().resolve(this));
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::PaletteChange) update();
    }

private:
    WelcomeWindow& owner_;
};

// The page change as pictures: the old page fades out while the new one springs in from the side
// and fades in. It covers the container while it runs; the pages themselves are already in their
// final state underneath.
class WelcomeWindow::Slide final : public QWidget {
public:
    explicit Slide(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // It paints every pixel it covers, so the pages under it are not painted while it runs.
        setAttribute(Qt::WA_OpaquePaintEvent);
        layer_.setFrameCallback([this] { frame(); });
        hide();
    }

    void start(OnboardingPage* from, OnboardingPage* to, double dx) {
        old_ = from;
        oldPicture_ = from ? from->grab() : QPixmap();
        newPicture_ = to->grab();
        layer_.removeAll();
        layer_.add("slide", kit::Animation::springy("transform.translation.x", dx, 0,
                                                     kit::Spring{1, kSpringStiffness, kSpringDamping}));
        layer_.add("fade", kit::Animation::basic("opacity", 0, 1, kNewPageFade, kit::kEaseOut));
        layer_.add("oldFade", kit::Animation::basic("oldOpacity", 1, 0, kOldPageFade));
        setGeometry(parentWidget()->rect());
        raise();
        show();
        update();
    }
    bool running() const { return !isHidden(); }
    void stop() {
        layer_.removeAll();
        finishOld();
        end();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), SystemColor::windowBackground().resolve(this));
        if (!oldPicture_.isNull()) {
            p.setOpacity(std::clamp(layer_.value("oldOpacity", 0), 0.0, 1.0));
            p.drawPixmap(QPointF(0, 0), oldPicture_);
        }
        p.setOpacity(std::clamp(layer_.value("opacity", 1), 0.0, 1.0));
        p.drawPixmap(QPointF(layer_.value("transform.translation.x", 0), 0), newPicture_);
    }

private:
    void frame() {
        if (!layer_.has("oldFade")) finishOld();
        if (!layer_.isAnimating()) {
            end();
            return;
        }
        update();
    }
    // The old page goes once its fade has ended.
    void finishOld() {
        if (old_ && old_->isVisible() && old_ != current()) old_->hide();
        old_ = nullptr;
        oldPicture_ = QPixmap();
    }
    void end() {
        hide();
        newPicture_ = QPixmap();
    }
    QWidget* current() const {
        for (auto* w : parentWidget()->findChildren<OnboardingPage*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->property("current").toBool()) return w;
        return nullptr;
    }

    QPointer<OnboardingPage> old_;
    QPixmap oldPicture_;
    QPixmap newPicture_;
    kit::AnimationLayer layer_;
};

// --- the object

WelcomeWindow::WelcomeWindow() : WelcomeWindow(Options{}) {}

WelcomeWindow::WelcomeWindow(Options options) : options_(std::move(options)) {
    if (!options_.isSignedIn) options_.isSignedIn = [] { return LoginGate::isSignedIn(); };
    if (!options_.openURL)
        options_.openURL = [](const std::string& url) {
            if (!Account::safeToOpen(url)) return;
            if (auto workspace = platform::Workspace::current()) workspace->openURL(url);
        };
    if (!options_.isKeyAndActive)
        options_.isKeyAndActive = [](const QWidget& w) {
            return w.isActiveWindow() && QGuiApplication::applicationState() == Qt::ApplicationActive;
        };
}

WelcomeWindow::~WelcomeWindow() {
    alive_.reset();
    for (auto* page : pages_) page->pause();
    if (window_) {
        // A window that goes with its owner is not a user's close: nothing is recorded.
        delete window_.data();
    }
}

void WelcomeWindow::setHasAccessibility(std::function<bool()> hasAccessibility) {
    *hasAccessibility_ = std::move(hasAccessibility);
}

bool WelcomeWindow::grantedNow() const {
    auto* page = permissionPage();
    return page && page->granted();
}

std::unique_ptr<WelcomeWindow::Root> WelcomeWindow::build() {
    auto root = std::make_unique<Root>(*this);
    handlers_.clear();
    std::weak_ptr<bool> alive = alive_;
    // The hooks read the owner's answer through the shared slot, never through this object, so a
    // worker thread may call them.
    auto granted = [slot = hasAccessibility_] { return *slot && (*slot)(); };

    PermissionPage::Options permissionOptions;
    permissionOptions.openSettings = options_.openSettings;
    permissionOptions.background = options_.background;
    auto* permission = new PermissionPage(permissionOptions);
    permission->isGranted = granted;
    QPointer<PermissionPage> weakPermission = permission;
    permission->onGranted = [this, alive, weakPermission] {
        if (alive.expired()) return;
        bringForward();
        watchSettingsWindows();
        platform::MainQueue::current().postAfter(platform::Seconds(kAdvanceAfterGrant), [this, alive, weakPermission] {
            auto live = alive.lock();
            if (!live || !*live || !window_ || !weakPermission) return;
            if (index_ >= 0 && index_ < int(pages_.size()) && pages_[index_] == weakPermission.data()) advance();
        });
    };
    permission->onRefresh = [this, alive] {
        if (!alive.expired()) refreshBar();
    };

    // The gesture and practice pages name the trigger as it is when the window is built.
    const auto trigger = options_.trigger ? options_.trigger() : HotkeyMonitor::Trigger::doubleRightCommand;
    auto* tryPage = new TryPage(trigger, OnboardingState::everCompleted());
    tryPage->isGranted = granted;
    tryPage_ = tryPage;

    pages_ = {new GesturePage(trigger),
              new PromptPage,
              new SurfacesPage(SurfacesPage::kOnboardingHeadline, SurfacesPage::kOnboardingBody),
              new TabPage,
              new LearningPage,
              permission,
              tryPage};

    container_ = new QWidget(root.get());
    container_->setObjectName(QStringLiteral("pages"));
    root->container = container_;
    for (auto* page : pages_) {
        page->setParent(container_);
        page->hide();
    }
    slide_ = new Slide(container_);
    buildBar(*root);
    root->place();
    return root;
}

void WelcomeWindow::buildBar(Root& root) {
    auto* bar = new Bar(*this, &root);
    bar->setObjectName(QStringLiteral("bar"));
    root.bar = bar;
    dots_.clear();
    for (int i = 0; i < int(pages_.size()); ++i) dots_.push_back(new Dot(bar));

    std::weak_ptr<bool> alive = alive_;
    nextButton_ = kit::WindowKit::filledButton(QStringLiteral("Continue"));
    nextButton_->setParent(bar);
    nextButton_->setObjectName(QStringLiteral("continue"));
    kit::connectHandler(nextButton_, handlers_, [this, alive] {
        if (!alive.expired()) advance();
    });
    backButton_ = kit::WindowKit::quietButton(QStringLiteral("Back"));
    backButton_->setParent(bar);
    backButton_->setObjectName(QStringLiteral("back"));
    kit::connectHandler(backButton_, handlers_, [this, alive] {
        if (!alive.expired()) back();
    });
    // "Back" stands left of the forward button: Tab reaches it first.
    QWidget::setTabOrder(backButton_, nextButton_);
    auto* later = new QuietLink(QStringLiteral("Set up later"), 12, false, bar);
    later->setObjectName(QStringLiteral("later"));
    later->hide();
    kit::connectHandler(later, handlers_, [this, alive] {
        if (!alive.expired()) setUpLater();
    });
    laterButton_ = later;

    // The links open through the workspace, and only addresses of the operator's own site.
    termsLine_ = new TermsLine(bar);
    termsLine_->setObjectName(QStringLiteral("terms"));
    auto open = options_.openURL;
    QObject::connect(termsLine_, &QLabel::linkActivated, termsLine_,
                     [open](const QString& href) { open(href.toStdString()); });
    bar->place();
}

void WelcomeWindow::refreshBar() {
    if (!nextButton_) return;
    QWidget* had = QApplication::focusWidget();
    const int last = int(pages_.size()) - 1;
    for (int i = 0; i < int(dots_.size()); ++i) static_cast<Dot*>(dots_[i])->setCurrent(i == index_);
    backButton_->setVisible(index_ != 0);
    termsLine_->setVisible(index_ == 0 && !options_.isSignedIn());
    nextButton_->setText(index_ == last ? QStringLiteral("Done") : QStringLiteral("Continue"));
    auto* permission = permissionPage();
    const bool blocked = permission && index_ >= 0 && index_ < int(pages_.size()) &&
                         pages_[index_] == permission && !permission->granted();
    // A focused Continue that turns off would hand the focus along the chain, to a control the
    // user never chose: the window holds it instead (see keepBarFocus).
    if (blocked && nextButton_->hasFocus()) nextButton_->window()->setFocus(Qt::OtherFocusReason);
    nextButton_->setEnabled(!blocked);
    laterButton_->setVisible(blocked);
    if (auto* bar = dynamic_cast<Bar*>(nextButton_->parentWidget())) bar->place();
    keepBarFocus(had);
}

QColor WelcomeWindow::dotColor(int i) const {
    if (i < 0 || i >= int(dots_.size())) return {};
    return static_cast<Dot*>(dots_[i])->colour();
}

bool WelcomeWindow::isSliding() const { return slide_ && slide_->running(); }

int WelcomeWindow::permissionIndex() const {
    for (int i = 0; i < int(pages_.size()); ++i)
        if (dynamic_cast<PermissionPage*>(pages_[i])) return i;
    return -1;
}

PermissionPage* WelcomeWindow::permissionPage() const {
    const int i = permissionIndex();
    return i < 0 ? nullptr : static_cast<PermissionPage*>(pages_[i]);
}

void WelcomeWindow::show() {
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
        if (index_ >= 0 && index_ < int(pages_.size())) pages_[index_]->play();
        return;
    }
    review_.reset();
    auto root = build();
    if (auto* screen = QGuiApplication::primaryScreen()) {
        // On a screen too short for it, title bar and all, the window is shorter: the bar with
        // Continue keeps its place at the bottom and the page gives up the room.
        const QRect area = screen->availableGeometry();
        QRect wanted(QPoint(0, 0), QSize(kWidth, kHeight));
        wanted.moveCenter(area.center());
        const QRect fitted = fitSheet(wanted, area, kSheetTitleBar);
        root->setFixedSize(fitted.size());
        root->setGeometry(fitted);
    }
    window_ = root.release();
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->show();
    window_->raise();
    window_->activateWindow();
    go(0, false);
}

void WelcomeWindow::showPermissionPage() {
    show();
    const int i = permissionIndex();
    if (i >= 0) go(i, false);
}

void WelcomeWindow::resumePermissions() {
    showPermissionPage();
    auto* page = permissionPage();
    if (!page) return;
    page->resumed();
}

void WelcomeWindow::close() {
    if (window_) window_->close();
}

void WelcomeWindow::go(int n, bool animated) {
    if (n < 0 || n >= int(pages_.size())) return;
    const int old = index_;
    QWidget* had = QApplication::focusWidget();
    index_ = n;
    if (slide_) slide_->stop();
    const bool slides = animated && !kit::Motion::reduced() && n != old && old >= 0 && old < int(pages_.size());
    for (int i = 0; i < int(pages_.size()); ++i) {
        auto* page = pages_[i];
        page->setProperty("current", i == n);
        if (i == n) {
            page->setGeometry(container_->rect());
            page->show();
            page->play();
        } else {
            page->pause();
            if (!(slides && i == old)) page->hide();
        }
    }
    if (slides) {
        auto* from = pages_[old];
        from->show();
        slide_->start(from, pages_[n], n > old ? kSlideDistance : -kSlideDistance);
    }
    refreshBar();
    keepBarFocus(had);
    // A turned page is said to a screen reader, which would otherwise hear nothing of it but the
    // button that keeps the focus: where it is, then what the page says.
    if (n != old && old >= 0 && container_) {
        const QString where = QStringLiteral("Page %1 of %2").arg(n + 1).arg(int(pages_.size()));
        const QString words = pages_[n]->spokenOnArrival();
        kit::Accessibility::announce(container_, words.isEmpty() ? where : where + QStringLiteral(". ") + words);
    }
}

// The bar's button that turned the page keeps the focus while it can: the toolkit passes it
// along the chain when a button turns off or hides, which put it on Back after Continue (and
// Space would then have gone back). Otherwise Continue takes it; while Continue is off (the
// permission page before the switch is on) the window itself holds it, with no ring: Return
// paging on must not press the page's own button or "Set up later", and Tab starts from the top.
void WelcomeWindow::keepBarFocus(QWidget* had) {
    if (!nextButton_ || !had || !container_) return;
    QWidget* root = container_->window();
    if (!root->isAncestorOf(had) && had != root) return;
    // A page that puts the focus somewhere as it shows (the practice page's field) keeps it there.
    if (QWidget* now = QApplication::focusWidget(); now && index_ >= 0 && pages_[index_]->isAncestorOf(now)) return;
    const bool onBar = had == root || had == nextButton_ || had == backButton_ || had == laterButton_;
    const bool onPage = std::any_of(pages_.begin(), pages_.end(), [had](QWidget* p) { return p->isAncestorOf(had); });
    if (!onBar && !onPage) return;
    if (onPage && pages_[index_]->isAncestorOf(had)) return;
    auto usable = [](QWidget* w) { return w && w->isVisibleTo(w->window()) && w->isEnabled(); };
    const bool keep = onBar && had != root && had != laterButton_ && usable(had);
    QWidget* next = keep ? had : usable(nextButton_) ? nextButton_ : root;
    if (QApplication::focusWidget() != next) next->setFocus(Qt::OtherFocusReason);
}

void WelcomeWindow::advance() {
    if (index_ < int(pages_.size()) - 1) {
        go(index_ + 1, true);
        return;
    }
    reachedTheEnd_ = true;
    close();
}

void WelcomeWindow::back() {
    if (index_ >= 1) go(index_ - 1, true);
}

void WelcomeWindow::setUpLater() {
    auto* box = new QMessageBox(window_);
    box->setObjectName(QStringLiteral("laterAlert"));
    box->setText(QString::fromUtf8(kLaterMessage));
    box->setInformativeText(QString::fromUtf8(kLaterText));
    auto* now = box->addButton(QStringLiteral("Turn it on now"), QMessageBox::AcceptRole);
    now->setObjectName(QStringLiteral("turnOnNow"));
    auto* later = box->addButton(QStringLiteral("Set up later"), QMessageBox::RejectRole);
    later->setObjectName(QStringLiteral("setUpLater"));
    box->setDefaultButton(now);
    box->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    std::weak_ptr<bool> alive = alive_;
    QObject::connect(box, &QMessageBox::buttonClicked, box, [this, alive, later](QAbstractButton* clicked) {
        if (alive.expired()) return;
        if (clicked == later) {
            advance();
            return;
        }
        auto* page = permissionPage();
        if (!page || index_ != permissionIndex()) return;
        if (page->mode() == PermissionPage::Mode::download) page->moveTapped();
        else page->openTapped();
    });
    box->open();
}

namespace {
constexpr auto kSettles =
    std::chrono::duration_cast<platform::MonoTime::duration>(platform::Seconds(WelcomeWindow::kSettingsWindowSettles));
}  // namespace

// The settings program (the user's way to the switch, started when the program could not turn it
// on itself) takes the focus when its window maps, which may be seconds after the grant: without
// this, the practice page would lie behind it and the user's double tap would go to the settings.
void WelcomeWindow::watchSettingsWindows() {
    if (settingsWatch_) return;
    const auto settled = platform::Clock::current().monotonic() - kSettles;
    if (auto workspace = platform::Workspace::current(); workspace && platform::Screens::current()) {
        for (const auto& app : workspace->running()) {
            if (app.bundleID != AccessibilityGuide::kSettingsIdentifier) continue;
            for (const auto& w : platform::Screens::current()->windows())
                if (w.number && w.ownerPid == app.pid) settingsWindows_.emplace(*w.number, settled);
        }
    }
    std::weak_ptr<bool> alive = alive_;
    settingsWatch_ = platform::NotificationCenter::standard().observe(
        std::string(platform::WorkspaceNotification::didActivateApplication), platform::Delivery::mainQueue,
        [this, alive](const platform::Notification& n) {
            const auto* app = std::any_cast<platform::RunningApp>(&n.payload);
            if (alive.expired() || !app || app->bundleID != AccessibilityGuide::kSettingsIdentifier) return;
            settingsCameForward(app->pid);
        });
}

void WelcomeWindow::settingsCameForward(std::int32_t pid) {
    if (!window_ || !window_->isVisible()) return;
    const auto now = platform::Clock::current().monotonic();
    // A window just mapped may not be listed yet: a settings program in front without a window
    // listed has one coming up.
    bool listed = false, appeared = false;
    if (auto screens = platform::Screens::current())
        for (const auto& w : screens->windows()) {
            if (!w.number || w.ownerPid != pid) continue;
            listed = true;
            const auto first = settingsWindows_.try_emplace(*w.number, now).first->second;
            if (now - first < kSettles) appeared = true;
        }
    if (listed && !appeared) return;
    Log::line("onboarding: the settings window came up over onboarding \u2014 onboarding back in front");
    bringForward();
}

void WelcomeWindow::bringForward() {
    if (window_) kit::DesktopWindows::bringForward(*window_);
}

void WelcomeWindow::closing() {
    settingsWatch_.reset();
    settingsWindows_.clear();
    for (auto* page : pages_) page->pause();
    OnboardingState::recordSeen();
    const bool finished = std::exchange(reachedTheEnd_, false);
    // Everything is built anew by the next opening; the window itself goes once its close ends.
    if (window_) window_->deleteLater();
    window_ = nullptr;
    pages_.clear();
    dots_.clear();
    tryPage_ = nullptr;
    container_ = nullptr;
    slide_ = nullptr;
    nextButton_ = nullptr;
    backButton_ = nullptr;
    laterButton_ = nullptr;
    termsLine_ = nullptr;
    // What follows comes at once, within the press of Done and before this window leaves the
    // screen: a window shown now is handed the focus with the press, where one shown later would
    // find the focus gone to whatever the window manager picked meanwhile.
    if (finished && onFinished) onFinished();
}

bool WelcomeWindow::consumeTrigger() const {
    OnboardingState::TriggerFacts facts;
    facts.windowExists = window_ != nullptr;
    facts.windowVisible = window_ && window_->isVisible();
    facts.windowKey = window_ && options_.isKeyAndActive(*window_);
    facts.applicationActive = facts.windowKey;
    facts.onPracticePage = index_ >= 0 && index_ < int(pages_.size()) && tryPage_ && pages_[index_] == tryPage_;
    return OnboardingState::consumeTrigger(facts);
}

namespace {
template <typename F>
auto onPractice(const QWidget* window, const std::vector<OnboardingPage*>& pages, int index, TryPage* tryPage, F f)
    -> decltype(f(*tryPage)) {
    if (!window || !tryPage || index < 0 || index >= int(pages.size()) || pages[index] != tryPage) return {};
    return f(*tryPage);
}
}  // namespace

std::optional<AppProfile> WelcomeWindow::activeStandIn() const {
    return onPractice(window_, pages_, index_, tryPage_, [](TryPage& p) { return std::optional<AppProfile>(p.standIn()); });
}

std::shared_ptr<platform::PracticeField> WelcomeWindow::activePracticeField() const {
    return onPractice(window_, pages_, index_, tryPage_, [](TryPage& p) { return p.field().practiceField(); });
}

// Asks the same of the window as the other two: a closed window keeps its last index, and its
// page list is gone.
std::optional<pill::LocalField> WelcomeWindow::practiceField() const {
    return onPractice(window_, pages_, index_, tryPage_, [](TryPage& p) { return p.practiceFrame(); });
}

QWidget* WelcomeWindow::renderForReview(int page) {
    review_.reset();
    review_ = build();
    review_->forReview = true;
    review_->resize(kWidth, kHeight);
    review_->place();
    const int n = std::clamp(page, 0, int(pages_.size()) - 1);
    go(n, false);
    for (auto* p : pages_) p->pause();
    pages_[n]->poseForReview();
    review_->place();
    return review_.get();
}

OnboardingPage* WelcomeWindow::pageForReview(int index) const {
    if (index < 0 || index >= int(pages_.size())) return nullptr;
    return pages_[index];
}

}  // namespace scrivlet::onboarding
