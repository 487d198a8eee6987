#include "desktop/panel/TypingPill.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <utility>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "platform/Accessibility.h"
#include "platform/Defaults.h"
#include "platform/Screens.h"
#include "platform/ThreadStarter.h"
#include "platform/Workspace.h"

namespace scrivlet::panel {

using platform::MainQueue;
using platform::PointerGesture;

namespace {

platform::MonoTime now() { return platform::Clock::current().monotonic(); }

}  // namespace

std::shared_ptr<TypingPill> TypingPill::create(std::shared_ptr<PillSurface> surface) {
    std::shared_ptr<TypingPill> pill(new TypingPill(std::move(surface)));
    pill->wire();
    return pill;
}

TypingPill::TypingPill(std::shared_ptr<PillSurface> surface)
    : surface_(std::move(surface)), probe_(std::make_shared<pill::Probe>()) {}

TypingPill::~TypingPill() {
    for (auto* handle : {&timer_, &gestures_, &hideCard_, &collapse_, &watch_})
        if (*handle) (*handle)->cancel();
    // A probe still running finishes; its answer finds the controller gone.
    worker_.reset();
}

std::function<void()> TypingPill::weakly(void (TypingPill::*method)()) {
    return [weak = weak_from_this(), method] {
        if (auto self = weak.lock()) ((*self).*method)();
    };
}

void TypingPill::wire() {
    // An application brought forward takes the pill with it, hovered or not.
    activation_ = platform::NotificationCenter::standard().observe(
        std::string(platform::WorkspaceNotification::didActivateApplication), platform::Delivery::mainQueue,
        [weak = weak_from_this()](const platform::Notification& n) {
            auto self = weak.lock();
            if (!self) return;
            self->stir();
            if (!self->owner_) return;
            const auto* app = std::any_cast<platform::RunningApp>(&n.payload);
            if (!app || app->pid != self->owner_->pid) self->instantHide();
        });
    const std::weak_ptr<TypingPill> weak = weak_from_this();
    auto withBool = [weak](void (TypingPill::*method)(bool)) {
        return [weak, method](bool on) {
            if (auto self = weak.lock()) ((*self).*method)(on);
        };
    };
    PillSurface::Callbacks c;
    c.clicked = [weak] {
        auto self = weak.lock();
        if (!self) return;
        Trail::note("pill: clicked");
        self->surface_->orderCardOut();
        if (self->onFire) self->onFire();
    };
    c.pillHover = withBool(&TypingPill::hoverPill);
    c.moreHover = withBool(&TypingPill::hover);
    c.cardHover = withBool(&TypingPill::hover);
    c.moreClicked = [weak] {
        if (auto self = weak.lock()) self->hover(true);
    };
    c.hideHere = weakly(&TypingPill::hideHere);
    c.turnOff = weakly(&TypingPill::turnOff);
    c.move = weakly(&TypingPill::move);
    surface_->setCallbacks(std::move(c));
}

void TypingPill::start() {
    if (timer_) return;
    stirred_ = now();
    pace(kTick);
    gestures_ = platform::PointerMonitor::current()->watchGestures(
        [weak = weak_from_this()](const PointerGesture& g) {
            if (auto self = weak.lock()) self->watchGesture(g);
        });
}

void TypingPill::pace(platform::Seconds interval) {
    if (timer_) timer_->cancel();
    timer_ = MainQueue::current().repeating(interval, weakly(&TypingPill::tick));
}

void TypingPill::stir() {
    stirred_ = now();
    ++stirs_;
    if (handedOff_) return;  // the return brings the pace back
    if (!resting_) return;
    resting_ = false;
    if (!timer_) return;  // not started: nothing paces yet
    pace(kTick);
    if (owner_) startWatch();
}

// Rests only while nothing is on its way: a hover, the card, a caret asked for, a probe in flight
// or a selection still settling each want the full pace.
void TypingPill::restIfQuiet() {
    if (resting_ || !timer_ || now() - stirred_ < std::chrono::duration_cast<platform::MonoTime::duration>(kSettle))
        return;
    if (anyHovered() || surface_->isCardVisible() || caretWanted() || handedOff_) return;
    resting_ = true;
    pace(kRestTick);
    if (watch_) watch_->cancel();
    watch_.reset();
}

void TypingPill::setTrigger(const std::optional<std::string>& side, const std::string& cap) {
    surface_->setTrigger(side, cap);
}

bool TypingPill::isShown() const { return surface_->isVisible() && surface_->alpha() > 0.5; }

bool TypingPill::anyHovered() const { return surface_->isHovered() || surface_->isCardHovered(); }

bool TypingPill::busy() const { return isBusy && isBusy(); }

bool TypingPill::caretWanted() const { return now() < caretWanted_; }

std::optional<Point> TypingPill::selectionTip() const {
    if (!selectionTip_) return std::nullopt;
    return selectionTip_->point;
}

std::optional<std::uint32_t> TypingPill::ownerWindow() const {
    if (!owner_) return std::nullopt;
    return owner_->window;
}

// --- hiding

void TypingPill::stopWatching() {
    if (watch_) watch_->cancel();
    watch_.reset();
    owner_.reset();
}

void TypingPill::softHide() {
    surface_->orderCardOut();
    surface_->fadeOut();
    surface_->show(PillLook::mark, false);
    stopWatching();
}

void TypingPill::instantHide() {
    surface_->orderCardOut();
    surface_->hideNow();
    surface_->show(PillLook::mark, false);
    stopWatching();
}

void TypingPill::hideIfIdle() {
    if (!anyHovered() && surface_->isVisible()) softHide();
}

// --- the tick and the probe's answer

void TypingPill::tick() {
    restIfQuiet();
    // At rest the owner watch rides on the tick.
    if (resting_ && owner_) checkOwner();
    surface_->settleHover();
    if (!surface_->isHovered()) surface_->glow(false);
    if (!Settings::showPill()) {
        if (surface_->isVisible()) softHide();
        return;
    }
    if (asking_ || handedOff_) return;
    if (now() < triggerHold_) return;
    if (!platform::Accessibility::current()->isTrusted()) return;
    if (busy()) return;

    auto workspace = platform::Workspace::current();
    const std::int32_t own = workspace->ownPid();
    auto front = workspace->frontmost();
    if (front && front->pid == own && localField) {
        if (auto field = localField(); field && field->window) {
            practice(*field);
            return;
        }
        // The practice page may have just gone: look again at who is in front.
        front = workspace->frontmost();
    }
    if (!front || front->isSelf || front->pid == own) {
        hideIfIdle();
        return;
    }

    pill::LookRequest request;
    request.pid = front->pid;
    request.bundleID = front->bundleID.value_or("");
    request.name = front->name;
    const bool hidden = Settings::pillHiddenApps().contains(request.bundleID);
    const bool needsSwitch = pill::browsers().contains(request.bundleID) ||
                             AppProfiles::enhancedUserInterfaceApps().contains(request.bundleID);
    request.enable = needsSwitch && enabledPIDs_.insert(front->pid).second;
    request.known = known_;
    request.size = surface_->widths();
    // The probe places nothing by the pointer: its place is not asked of the server each tick.
    if (selectionTip_) request.dragTip = selectionTip_->point;
    request.wantCaret = caretWanted();

    asking_ = true;
    if (!worker_) worker_ = platform::ThreadStarter::current().worker("lumeno.pill.ax");
    worker_->post([probe = probe_, request = std::move(request), hidden, weak = weak_from_this()] {
        std::optional<pill::Found> found;
        // One batch: the probe's calls run where the backend serves them, without a hop each.
        if (!hidden) platform::Accessibility::current()->batch([&] { found = probe->look(request); });
        MainQueue::current().post([weak, found = std::move(found), pid = request.pid, widths = request.size] {
            if (auto self = weak.lock()) self->answer(found, pid, widths);
        });
    });
}

void TypingPill::answer(std::optional<pill::Found> found, std::int32_t pid, pill::Widths widths) {
    asking_ = false;
    if (found) known_ = found->known;
    if (!found || !found->dock || busy() || handedOff_) {
        hideIfIdle();
        return;
    }
    const pill::Mode mode = found->mode.value_or(pill::Mode::selection);
    const double width = mode == pill::Mode::caret ? widths.full : widths.word;
    const auto& profile = found->known.profile;
    const PillSpot spot = Settings::pillSpot(profile.bundleID);
    const auto placed = pill::placement(*found->dock, spot, found->box, width);
    autoCorner_ = placed.autoCorner;
    current_ = Current{profile.bundleID, profile.name, profile.mode};

    // A selection shows the pill only once it holds still: the same selection on two probes in a
    // row, with the button up.
    if (mode == pill::Mode::selection && !surface_->isVisible()) {
        const bool settled =
            found->key == pendingSelection_ && !platform::PointerMonitor::current()->isLeftButtonDown();
        if (!settled) {
            pendingSelection_ = found->key;
            return;
        }
    }
    pendingSelection_ = found->key;
    logPlacement(profile.bundleID, mode, found->caretVia, placed.dock.point, spot);
    present(placed.dock, mode);
    watchOwner(pid);
    if (surface_->isCardVisible()) surface_->followCard(surface_->bodyFrame());
}

void TypingPill::logPlacement(const std::string& bundleID, pill::Mode mode, const std::optional<std::string>& caretVia,
                              Point at, PillSpot spot) {
    auto description = pill::placementDescription(bundleID, mode, caretVia, at, spot);
    if (description == lastCaretSource_) return;
    lastCaretSource_ = std::move(description);
    Log::line("pill: placed by " + lastCaretSource_);
}

void TypingPill::practice(const pill::LocalField& field) {
    pill::PracticeInputs in;
    in.screens = platform::Screens::current()->screens();
    in.wantCaret = caretWanted();
    in.pillVisible = surface_->isVisible();
    in.buttonDown = platform::PointerMonitor::current()->isLeftButtonDown();
    in.pendingSelection = pendingSelection_;
    const auto widths = surface_->widths();
    in.fullWidth = widths.full;
    in.wordWidth = widths.word;
    const auto outcome = pill::practicePlacement(field, in);
    if (outcome.pendingSelection) pendingSelection_ = outcome.pendingSelection;
    if (!outcome.dock) {
        hideIfIdle();
        return;
    }
    current_ = Current{kOwnBundleID, field.appName, field.mode};
    present(*outcome.dock, outcome.mode);
    if (surface_->isCardVisible()) surface_->followCard(surface_->bodyFrame());
}

// Docking also raises the pill over whatever covered it since. Nothing covers it without a stir
// (a click, a key, an application brought forward), so the same spot is docked again only after one:
// a pill standing still costs the window system nothing.
void TypingPill::dockAt(const pill::Dock& at) {
    if (isShown() && dockedStirs_ == stirs_ && surface_->anchor() == at) return;
    surface_->dock(at, true);
    dockedStirs_ = stirs_;
}

void TypingPill::present(const pill::Dock& at, pill::Mode mode) {
    const bool wasShowing = isShown();
    if (mode == pill::Mode::selection) {
        restingReveal_ = PillLook::word;
        dockAt(at);
        if (!wasShowing) surface_->show(PillLook::word, false);
        return;
    }
    restingReveal_ = PillLook::keys;
    dockAt(at);
    if (!wasShowing) {
        surface_->show(PillLook::keys, false);
        if (caretWanted()) light(std::max(tapsSeen_, 1));
    }
}

// --- taps and lights

void TypingPill::tap(int press) {
    stir();
    if (press >= 2) triggerHold_ = now() + std::chrono::duration_cast<platform::MonoTime::duration>(kTriggerHold);
    tapsSeen_ = press;
    if (isShown()) {
        light(press);
        return;
    }
    caretWanted_ = now() + std::chrono::duration_cast<platform::MonoTime::duration>(kCaretWindow);
    if (!asking_) tick();
}

void TypingPill::light(int taps) {
    if (collapse_) collapse_->cancel();
    surface_->show(PillLook::keys, true);
    surface_->light(taps);
    if (taps != 1) return;  // a second tap starts the rewrite: the caret panel takes over
    collapse_ = MainQueue::current().postAfter(kCollapse, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && !self->anyHovered()) self->surface_->show(self->restingReveal_, true);
    });
}

// --- hover and the card

void TypingPill::hoverPill(bool on) {
    stir();
    if (on) {
        if (collapse_) collapse_->cancel();
        if (surface_->look() != PillLook::keys) surface_->show(PillLook::word, true);
        return;
    }
    if (surface_->isCardVisible()) return;
    if (hideCard_) hideCard_->cancel();
    hideCard_ = MainQueue::current().postAfter(kCardGrace, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && !self->anyHovered()) self->surface_->show(self->restingReveal_, true);
    });
}

void TypingPill::hover(bool on) {
    stir();
    if (hideCard_) hideCard_->cancel();
    if (on) {
        if (collapse_) collapse_->cancel();
        if (surface_->look() != PillLook::keys) surface_->show(PillLook::word, true);
        if (current_)
            surface_->openCard(current_->name, current_->mode, Settings::pillSpot(current_->bundleID), autoCorner_,
                               surface_->bodyFrame());
        return;
    }
    hideCard_ = MainQueue::current().postAfter(kCardGrace, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->surface_->isMoreHovered() || self->surface_->isCardHovered()) return;
        self->surface_->dismissCard();
        if (!self->surface_->isHovered()) self->surface_->show(self->restingReveal_, true);
    });
}

bool TypingPill::identifiedCurrent(std::string_view action) const {
    if (current_ && !current_->bundleID.empty()) return true;
    // Without an identifier the choice would hold for every application that has none.
    Log::line("pill: " + std::string(action) + " ignored: " +
              (current_ ? "the application has no identifier" : "no application at hand"));
    return false;
}

void TypingPill::hideHere() {
    if (!identifiedCurrent("hide here")) return;
    auto apps = Settings::pillHiddenApps();
    apps.insert(current_->bundleID);
    Settings::setPillHiddenApps(apps);
    softHide();
}

void TypingPill::turnOff() {
    platform::Defaults::standard().setBool("showTypingPill", false);
    softHide();
}

void TypingPill::move() {
    if (!identifiedCurrent("move")) return;
    const PillSpot spot = next(Settings::pillSpot(current_->bundleID), autoCorner_);
    Settings::setPillSpot(spot, current_->bundleID);
    autoCorner_.reset();
    surface_->setCardMove(spot, std::nullopt);
    Log::line("pill: moved to " + std::string(name(spot)) + " in " + current_->bundleID);
}

// --- selection gestures

void TypingPill::watchGesture(const PointerGesture& g) {
    stir();
    switch (g.kind) {
    case PointerGesture::Kind::otherPress:
        return;
    case PointerGesture::Kind::keyDown:
        selectionTip_.reset();
        return;
    case PointerGesture::Kind::leftDown:
        dragStart_ = DragStart{g.bottomLeft, g.clickCount};
        if (g.clickCount == 1) selectionTip_.reset();
        return;
    case PointerGesture::Kind::leftUp: {
        if (!dragStart_) return;
        const DragStart start = *dragStart_;
        dragStart_.reset();
        const Point end = g.bottomLeft;
        const double dx = end.x - start.point.x, dy = end.y - start.point.y;
        const double d = std::hypot(dx, dy);
        if (d > 6 || std::max(g.clickCount, start.clicks) >= 2) {
            Point tip;
            if (std::abs(dy) < 10) tip = start.point.x <= end.x ? end : start.point;  // the right-hand end
            else tip = end.y < start.point.y ? end : start.point;                      // the lower end
            selectionTip_ = Tip{tip, now()};
        } else {
            selectionTip_.reset();
        }
        return;
    }
    }
}

// --- the owner window

std::optional<std::uint32_t> TypingPill::frontWindow(std::int32_t pid) {
    for (const auto& w : platform::Screens::current()->windows())
        if (w.ownerPid == pid && w.layer == 0) return w.number;
    return std::nullopt;
}

void TypingPill::watchOwner(std::int32_t pid) {
    if (owner_ && owner_->pid == pid && (watch_ || resting_)) return;
    const auto window = frontWindow(pid);
    if (!window) return;
    owner_ = Owner{pid, *window};
    startWatch();
}

void TypingPill::startWatch() {
    if (watch_) watch_->cancel();
    watch_.reset();
    if (!resting_) watch_ = MainQueue::current().repeating(kOwnerWatch, weakly(&TypingPill::checkOwner));
}

void TypingPill::checkOwner() {
    if (!owner_ || !surface_->isVisible() || anyHovered()) return;
    const auto front = platform::Workspace::current()->frontmost();
    bool keep = front && front->pid == owner_->pid;
    if (keep) {  // the window is asked for only while its application is in front
        const auto entry = platform::Screens::current()->window(owner_->window);
        keep = entry && entry->onScreen;
    }
    if (!keep) instantHide();
}

// --- the caret panel's hand-over

std::optional<Rect> TypingPill::home() const {
    if (!isShown() || !Settings::showPill()) return std::nullopt;
    return surface_->bodyFrame();
}

void TypingPill::handOff() {
    if (!isShown()) return;
    if (collapse_) collapse_->cancel();
    surface_->orderCardOut();
    handedOff_ = surface_->anchor();
    surface_->hideNow();
    surface_->show(PillLook::mark, false);
    // The panel may stand for minutes while the user reads it: with the pill hidden there is
    // nothing to probe or follow, so neither timer wakes the program until it returns.
    if (timer_) timer_->cancel();
    if (watch_) watch_->cancel();
    watch_.reset();
}

void TypingPill::panelReturned() {
    triggerHold_ = {};
    if (!handedOff_) return;
    handedOff_.reset();
    selectionTip_.reset();
    if (!timer_) return;  // never started
    stirred_ = now();
    resting_ = false;
    pace(kTick);
    if (owner_) startWatch();
}

}  // namespace scrivlet::panel
