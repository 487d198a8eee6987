/*
 * Leads the user through turning on accessibility support and notices by itself when it is on.
 * While the page plays, a timer redraws it from the last answer and calls check(), which asks on a
 * background job and brings the answer back to the main queue; there answered() stores it and
 * refresh() works out what shows. The mode picks the step texts and the button, and a positive
 * answer swaps the steps for the success block. Callbacks that arrive later look at a shared alive
 * flag before they touch the page, because it may be gone by then.
 */
#include "desktop/windows/onboarding/PermissionPage.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <thread>

#include "core/foundation/Log.h"
#include "core/foundation/ProcessArgs.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/shell/Install.h"
#include "desktop/shell/OnboardingState.h"
#include "desktop/windows/onboarding/AccessibilityGuide.h"
#include "desktop/windows/onboarding/QuietLink.h"
#include "platform/Defaults.h"

namespace scrivlet::onboarding {

namespace {

using kit::Weight;
namespace SystemColor = kit::SystemColor;

constexpr const char* kButtonTitle = "Turn on accessibility";
constexpr const char* kMoveTitle = "Move to Applications";
constexpr const char* kStuckTitle = "Switch already on, but this page doesn't see it?";
constexpr const char* kStuckTip = "Restarts Lumeno and comes back to this page";
constexpr const char* kSwitchNote =
    "Programs that were already open may need a restart before Lumeno can read them.";
constexpr const char* kPrivacy =
    "Password and payment fields are always skipped. Your text is sent to be rewritten and is not kept, unless you "
    "turn on sharing in Settings, which is off.";
constexpr const char* kShownReason = "permission page shown";
constexpr const char* kMoveReason = "move to Applications pressed on the permission page";
constexpr const char* kStuckReason = "user says the switch is on and the page does not see it";

// Each set has a lead and exactly three steps, the number setMode() builds rows for. The lead is
// empty here because the normal mode hides it.
const PermissionPage::Texts kNormal{"",
                                    {"Click Turn on accessibility below.",
                                     "Lumeno switches on your desktop's accessibility support and opens its settings.",
                                     "Come back here. This page notices by itself."}};
const PermissionPage::Texts kDownload{
    "Lumeno is running from the download. Drag it into Applications, open it from there, then turn the switch on.",
    {"Click Move to Applications below.", "Lumeno copies itself there and opens again.",
     "Then turn on the switch, as this page will show you."}};
const PermissionPage::Texts kStale{
    "Your desktop's accessibility support is not answering. Restart it like this:",
    {"Click Turn on accessibility below.", "Log out of your desktop and log in again.",
     "Open Lumeno. This page comes back by itself."}};

QString q(const char* s) { return QString::fromUtf8(s); }

kit::WrappingLabel* label(const char* text, double size, Weight weight, const kit::DynamicColor& colour, double width) {
    auto* l = new kit::WrappingLabel(q(text), width);
    l->setFont(kit::Fonts::system(size, weight));
    kit::Theme::bindTextColor(l, colour);
    return l;
}

// A symbol drawn at a point size in a colour that follows the appearance (a missing symbol draws
// nothing).
class SymbolView final : public QWidget {
public:
    SymbolView(std::string name, double size, Weight weight, kit::DynamicColor colour, QWidget* parent = nullptr)
        : QWidget(parent), name_(std::move(name)), size_(size), weight_(weight), colour_(colour) {
        // An unknown symbol still takes a square of its point size, so the views beside it keep
        // their distance.
        const QSizeF s = kit::Symbols::has(name_) ? kit::Symbols::size(name_, size_) : QSizeF(size_, size_);
        setFixedSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!kit::Symbols::has(name_)) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::Symbols::drawCentered(p, name_, QRectF(rect()).center(), size_, colour_.resolve(this), weight_);
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        // The colour is resolved while painting, so a repaint is enough to follow the appearance.
        if (e->type() == QEvent::PaletteChange) update();
    }

private:
    std::string name_;
    double size_;
    Weight weight_;
    kit::DynamicColor colour_;
};

// The round number badge of a step.
class StepBadge final : public QWidget {
public:
    StepBadge(int number, QWidget* parent = nullptr) : QWidget(parent), number_(number) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::Brand::emberDeep());
        p.drawEllipse(QRectF(rect()));
        p.setPen(kit::Brand::onEmber());
        p.setFont(kit::Fonts::system(12, Weight::bold));
        p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
};

// Sets the views side by side, packed to the left by the stretch at the end. The row's layout can
// be handed out for a caller that changes its margins later.
QWidget* hstack(std::initializer_list<QWidget*> views, int spacing, QBoxLayout** out = nullptr) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (auto* v : views) row->addWidget(v, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (out) *out = row;
    return w;
}

// Reads the same clock that openTapped() stamps the press with, so the two can be compared.
double secondsSince(platform::WallTime t) {
    return std::chrono::duration<double>(platform::Clock::current().now() - t).count();
}

}  // namespace

const PermissionPage::Texts& PermissionPage::texts(Mode mode) {
    switch (mode) {
        case Mode::normal: return kNormal;
        case Mode::download: return kDownload;
        case Mode::stale: return kStale;
    }
    return kNormal;
}

PermissionPage::PermissionPage(Options options, QWidget* parent)
    : StagePage(kHeadline, kBody, nullptr, parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("permissionPage"));
    // Without a runner from the caller, each job gets a detached thread. Such a thread can outlive
    // the page, which is why the jobs carry copies and the alive flag.
    if (!options_.background)
        options_.background = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };

    // Left empty here; setMode() fills in the text.
    lead_ = label("", 13, Weight::medium, SystemColor::label(), 470);
    lead_->setObjectName(QStringLiteral("lead"));

    steps_ = new QWidget;
    steps_->setObjectName(QStringLiteral("steps"));
    stepsLayout_ = new QVBoxLayout(steps_);
    stepsLayout_->setContentsMargins(0, 0, 0, 0);
    stepsLayout_->setSpacing(14);

    button_ = kit::WindowKit::filledButton(q(kButtonTitle));
    button_->setObjectName(QStringLiteral("openButton"));
    kit::connectHandler(button_, handlers_, [this] { openTapped(); });
    moveButton_ = kit::WindowKit::filledButton(q(kMoveTitle));
    moveButton_->setObjectName(QStringLiteral("moveButton"));
    kit::connectHandler(moveButton_, handlers_, [this] { moveTapped(); });

    waitingText_ = label(kWaiting, 11.5, Weight::regular, SystemColor::secondaryLabel(), 270);
    waitingText_->setObjectName(QStringLiteral("waitingText"));
    waiting_ = hstack({new SymbolView("circle.dashed", 13, Weight::semibold, SystemColor::tertiaryLabel()), waitingText_}, 7);
    waiting_->setObjectName(QStringLiteral("waiting"));
    waiting_->hide();
    // Both buttons share the row, and setMode() shows one of them.
    action_ = hstack({button_, moveButton_, waiting_}, 16);
    action_->setObjectName(QStringLiteral("action"));

    stuck_ = new QuietLink(q(kStuckTitle), 11.5, true);
    stuck_->setToolTip(q(kStuckTip));
    stuck_->setObjectName(QStringLiteral("stuck"));
    kit::connectHandler(stuck_, handlers_, [this] { stuckTapped(); });

    successTitle_ = new QLabel(q(kAlreadyTitle));
    QFont titleFont = kit::Fonts::system(17, Weight::semibold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.25);
    successTitle_->setFont(titleFont);
    successTitle_->setObjectName(QStringLiteral("successTitle"));
    kit::Theme::bindTextColor(successTitle_, SystemColor::label());
    successDetail_ = label(kGrantedDetail, 12.5, Weight::regular, SystemColor::secondaryLabel(), 400);
    auto* texts = new QWidget;
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(4);
    textColumn->addWidget(successTitle_, 0, Qt::AlignLeft);
    textColumn->addWidget(successDetail_, 0, Qt::AlignLeft);
    // Both entries of the pair are the same, so the check mark keeps its colour whatever the
    // appearance.
    const kit::DynamicColor marigold{kit::Brand::marigold(), kit::Brand::marigold()};
    success_ = hstack({new SymbolView("checkmark.circle.fill", 34, Weight::semibold, marigold), texts}, 14);
    success_->setObjectName(QStringLiteral("success"));
    success_->hide();

    demo_ = new SwitchDemo;
    demo_->setObjectName(QStringLiteral("switchDemo"));
    // Room for the icon, the name and the switch side by side.
    demo_->setFixedSize(200, 40);
    auto* note = label(kSwitchNote, 11.5, Weight::regular, SystemColor::secondaryLabel(), 200);
    lookForNote_ = note;
    // The row's layout is kept because refresh() moves its left margin.
    lookFor_ = hstack({demo_, note}, 16, &lookForLayout_);
    lookFor_->setObjectName(QStringLiteral("lookFor"));
    lookForLayout_->setContentsMargins(34, 0, 0, 0);

    privacy_ = label(kPrivacy, 11.5, Weight::regular, SystemColor::secondaryLabel(), 470);
    privacy_->setObjectName(QStringLiteral("privacy"));

    column_ = new QVBoxLayout(&stage());
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The column's views belong to the stage from the start, so showing one never makes it a
    // window of its own; refresh() decides which of them show.
    for (QWidget* view : {static_cast<QWidget*>(lead_), steps_, action_, static_cast<QWidget*>(stuck_), success_,
                          lookFor_, static_cast<QWidget*>(privacy_)}) {
        view->setParent(&stage());
        view->show();
    }

    const std::string origin = Install::originalURL();
    // rfind() from position 0 tests for a prefix: "/Volumes/Disk/App" matches, "/home/Volumes/App"
    // does not. The mode has to be set before refresh(), which reads it.
    setMode(Install::isTranslocated() || origin.rfind("/Volumes/", 0) == 0 ? Mode::download : Mode::normal);
    refresh();
}

// The flag goes down first, so an answer posted later returns without touching the page; then the
// timer and the guide are stopped, as in pause().
PermissionPage::~PermissionPage() {
    *alive_ = false;
    if (poll_) poll_->cancel();
    if (guide_) guide_->close();
}

QWidget& PermissionPage::leadView() const { return *lead_; }

QString PermissionPage::waitingText() const { return waitingText_->fullText(); }

QString PermissionPage::successTitle() const { return successTitle_->text(); }

// Relies on setMode() building the rows in step order, since the labels are found in the order
// they were added.
QStringList PermissionPage::stepTexts() const {
    QStringList out;
    for (auto* l : steps_->findChildren<kit::WrappingLabel*>()) out << l->fullText();
    return out;
}

// Gaps count as items too, and a hidden view is not in the column, which gives -1. In the normal
// mode before the switch is on, the steps are at 0, the first gap at 1 and the look-for row at 2.
int PermissionPage::columnIndex(const QWidget& view) const { return column_->indexOf(const_cast<QWidget*>(&view)); }

// Swaps the texts, the step rows and the button, but does not lay out the column again. A caller
// follows with refresh(), which also settles whether the lead shows.
void PermissionPage::setMode(Mode mode) {
    mode_ = mode;
    const Texts& t = texts(mode);
    lead_->setFullText(q(t.lead));
    lead_->setVisible(mode != Mode::normal);
    // takeAt() hands over only the layout item, so the row widget is deleted separately. It goes
    // at once, not later, so stepTexts() cannot pick up old rows next to the new ones.
    while (auto* item = stepsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < 3; ++i) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(new StepBadge(i + 1), 0, Qt::AlignTop);
        auto* text = label(t.steps[i], 14, Weight::semibold, SystemColor::label(), 430);
        QFont f = text->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.08);
        text->setFont(f);
        auto* holder = new QWidget;
        auto* v = new QVBoxLayout(holder);
        v->setContentsMargins(0, 2, 0, 0);
        v->setSpacing(3);
        v->addWidget(text);
        h->addWidget(holder, 0, Qt::AlignTop);
        h->addStretch(1);
        stepsLayout_->addWidget(row);
    }
    button_->setVisible(mode != Mode::download);
    moveButton_->setVisible(mode == Mode::download);
}

void PermissionPage::rebuildColumn() {
    while (auto* item = column_->takeAt(0)) delete item;
    // Only the layout items were deleted above; the views live on as children of the stage and are
    // put back in a new order. The look-for row stands above the buttons while waiting and below
    // the success block afterwards.
    std::vector<QWidget*> order{lead_, steps_};
    if (!lookForAfterSuccess_) order.push_back(lookFor_);
    order.insert(order.end(), {action_, stuck_, success_});
    if (lookForAfterSuccess_) order.push_back(lookFor_);
    order.push_back(privacy_);
    // The gap depends on the view above it. While waiting in the normal mode the column reads
    // steps, 18, look-for, 18, action, 12, stuck link, 24, privacy; once granted it reads success,
    // 24, look-for, 18, privacy.
    auto gapAfter = [&](QWidget* v) {
        if (v == lead_) return 16;
        if (v == steps_ || v == lookFor_) return 18;
        if (v == action_) return stuck_->isHidden() ? 24 : 12;
        return 24;
    };
    QWidget* previous = nullptr;
    for (auto* v : order) {
        // Asks for isHidden(), not isVisible(), because nothing counts as visible until the window
        // itself is shown. Skipping a hidden view skips its gap as well.
        if (v->isHidden()) continue;
        if (previous) column_->addSpacing(gapAfter(previous));
        column_->addWidget(v, 0, Qt::AlignLeft);
        previous = v;
    }
    column_->addStretch(1);
}

// Derives the page from the last answer, the mode and the time of the press, so it can run on each
// tick of the timer. What should happen once per grant is held back by wasGranted_ further down.
void PermissionPage::refresh() {
    const bool g = answer_;
    lead_->setVisible(!(g || mode_ == Mode::normal));
    steps_->setVisible(!g);
    action_->setVisible(!g);
    stuck_->setVisible(!(g || mode_ != Mode::normal));
    waiting_->setVisible(!g && askedThisSession && mode_ != Mode::download);
    // Without a recorded press, as after resumed(), the first waiting text stays up however long
    // it takes.
    waitingText_->setFullText(q(!askedAt_ || secondsSince(*askedAt_) <= kStillWaitingAfter ? kWaiting : kStillWaiting));
    // The line wraps at 270 points, or narrower when the button beside it leaves less of the
    // stage (its title is wider in some fonts).
    const int beside = (button_->isHidden() ? moveButton_ : button_)->sizeHint().width() + 16 + 20;
    waitingText_->setPreferredMaxLayoutWidth(std::min(270.0, kStageWidth - beside));
    success_->setVisible(g);
    lookFor_->setVisible(g || mode_ == Mode::normal);
    demo_->setLoops(!g);
    lookForNote_->setVisible(!g);
    lookForAfterSuccess_ = g;
    // 34 is a step badge of 22 and its spacing of 12, so the row lines up with the step texts. 48
    // is the success symbol of 34 and its spacing of 14, which lines it up with the success texts.
    lookForLayout_->setContentsMargins(g ? 48 : 34, 0, 0, 0);
    // Comes after the visibility changes, because the column takes in only views that are not
    // hidden.
    rebuildColumn();

    if (!g) {
        // If the permission is withdrawn while the page is up, a later grant counts as new.
        wasGranted_ = false;
    } else {
        successTitle_->setText(q(askedThisSession ? kAskedTitle : kAlreadyTitle));
        successDetail_->setFullText(q(kGrantedDetail));
        if (!wasGranted_) {
            // Set before the callback, so a refresh() from inside onGranted does not announce the
            // same grant twice.
            wasGranted_ = true;
            if (guide_) guide_->close();
            // A permission that was already on when the page came up shows the success block but
            // does not call onGranted; the user must have asked in this session.
            if (askedThisSession && onGranted) onGranted();
        }
    }
    // Updated after onGranted and before onRefresh, so the first callback still finds the old
    // value and the second the new one.
    granted_ = g;
    if (onRefresh) onRefresh();
}

void PermissionPage::apply(bool granted) {
    answer_ = granted;
    refresh();
}

// Keeps at most one question under way. A caller that comes while one is out joins the list and
// gets that answer, so a slow reply does not pile up workers as the timer ticks.
void PermissionPage::check(std::function<void(bool)> then) {
    if (then) waitingForAnswer_.push_back(std::move(then));
    if (inFlight_) return;
    // With nobody to ask, the answer is no, given on the spot and not through the queue.
    if (!isGranted) {
        answered(false);
        return;
    }
    inFlight_ = true;
    std::weak_ptr<bool> alive = alive_;
    auto ask = isGranted;  // a copy: the worker never touches the page
    options_.background([ask = std::move(ask), alive, this] {
        const bool answer = ask();
        // The worker only asks and posts. The page's members are touched back on the main queue,
        // after the flag shows that the page still exists.
        platform::MainQueue::current().post([answer, alive, this] {
            auto live = alive.lock();
            if (!live || !*live) return;
            // Cleared before the answer is handed out, so a callback can start the next question.
            inFlight_ = false;
            answered(answer);
        });
    });
}

void PermissionPage::answered(bool granted) {
    // The page shows the answer before the callbacks run, so one that changes the mode, as in
    // resumed(), has the last word.
    apply(granted);
    // The list is emptied before the calls, so a callback that calls check() adds to a fresh list
    // and not to the one being walked.
    for (auto& then : std::exchange(waitingForAnswer_, {})) then(granted);
}

// Picks up after the relaunch. The session counts as asked, so a positive answer goes on to
// onGranted; a negative one turns the page to the stale steps, unless it is in download mode.
void PermissionPage::resumed() {
    askedThisSession = true;
    refresh();
    std::weak_ptr<bool> alive = alive_;
    options_.background([] { Install::logAccessibilityState("after the relaunch from the permission page"); });
    check([this, alive](bool g) {
        auto live = alive.lock();
        if (!live || !*live) return;
        if (!g && mode_ != Mode::download) {
            // The answer was already laid out by apply(), so the new mode needs a refresh() of its
            // own.
            setMode(Mode::stale);
            refresh();
        }
    });
}

void PermissionPage::openTapped() {
    askedThisSession = true;
    askedAt_ = platform::Clock::current().now();
    // Counted before the variant is chosen below: in stale mode the first press shows the remove
    // guide and later presses the turn-on guide. The normal mode gets the turn-on guide each time.
    if (mode_ == Mode::stale) ++staleTrips_;
    if (options_.openSettings) options_.openSettings();
    const auto variant =
        mode_ == Mode::stale && staleTrips_ == 1 ? AccessibilityGuide::Variant::remove : AccessibilityGuide::Variant::turnOn;
    if (!guide_) guide_ = std::make_unique<AccessibilityGuide>();
    std::weak_ptr<bool> alive = alive_;
    platform::MainQueue::current().postAfter(platform::Seconds(kGuideDelay), [this, alive, variant] {
        auto live = alive.lock();
        // Much can change during the delay. The guide stays away if the page is gone, the
        // permission has been granted, or pause() has dropped the timer.
        if (!live || !*live || granted_ || !poll_) return;
        guide_->show(variant);
    });
    refresh();
    // Asks at once, without waiting for the next tick.
    check();
}

void PermissionPage::moveTapped() {
    options_.background([] { Install::logAccessibilityState(kMoveReason); });
    Install::offerToMoveIfNeeded();
}

void PermissionPage::stuckTapped() {
    options_.background([] { Install::logAccessibilityState(kStuckReason); });
    switch (mode_) {
        case Mode::stale:
            // resumed() sets this mode after a relaunch, so the press asks again instead of
            // starting the program once more.
            refresh();
            check();
            return;
        case Mode::download:
            options_.background([] { Install::logAccessibilityState(kMoveReason); });
            Install::offerToMoveIfNeeded();
            return;
        case Mode::normal:
            // An executable can always start itself again here, so the relaunch always happens;
            // the new process reopens onboarding at this page.
            OnboardingState::writeResumeNote();
            if (guide_) guide_->close();
            Install::relaunchInPlace();
            return;
    }
}

void PermissionPage::play() {
    options_.background([] { Install::logAccessibilityState(kShownReason); });
    refresh();
    // play() may be called again while it is running; dropping the old timer first keeps it to
    // one.
    if (poll_) poll_->cancel();
    std::weak_ptr<bool> alive = alive_;
    poll_ = platform::MainQueue::current().repeating(platform::Seconds(kPollInterval), [this, alive] {
        auto live = alive.lock();
        if (!live || !*live) return;
        // The last answer shows at once (the waiting line moves on with the clock); the next
        // one comes from the worker.
        refresh();
        check();
    });
    // The first question goes out now, not after a whole interval.
    check();
}

// An empty timer also tells a delayed guide from openTapped() to stay away. A question already
// under way is not called back: its answer still reaches the page and is shown.
void PermissionPage::pause() {
    if (poll_) poll_->cancel();
    poll_ = nullptr;
    if (guide_) guide_->close();
}

void PermissionPage::poseForReview() {
    const auto& a = args();
    const auto has = [&](const char* flag) { return std::find(a.begin(), a.end(), flag) != a.end(); };
    if (has("--asked")) askedThisSession = true;
    if (has("--stuck")) {
        askedThisSession = true;
        // Dates the press 20 seconds back, so refresh() picks the waiting text for a press of that
        // age.
        askedAt_ = platform::Clock::current().now() - std::chrono::seconds(20);
    }
    if (has("--stale")) setMode(Mode::stale);
    // Tested last, so download wins when both flags are given.
    if (has("--download")) setMode(Mode::download);
    // A still picture is made in one go: it asks once, here, and waits for the answer.
    answer_ = isGranted && isGranted();
    // setMode() above leaves the column as it was, and the answer was stored directly, so the
    // layout is brought up to date here.
    refresh();
}

void PermissionPage::askForScreenRecording() {
    // Window images on the X11 desktop need no permission: the setting is all there is.
    platform::Defaults::standard().setBool("readAttachments", true);
}

}  // namespace scrivlet::onboarding
