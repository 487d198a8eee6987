#include "desktop/windows/onboarding/GesturePage.h"

#include <QPointer>
#include <QVBoxLayout>

#include "desktop/kit/MascotView.h"
#include "desktop/windows/onboarding/DemoSteps.h"
#include "desktop/windows/onboarding/KeyCapView.h"
#include "desktop/windows/onboarding/KeyboardCloseUp.h"
#include "desktop/windows/onboarding/MiniHUD.h"

namespace scrivlet::onboarding {

namespace {
constexpr const char* kBody =
    "Anywhere you are typing. Lumeno rewrites what you wrote and puts it back better than it found it.";

kit::MascotView* makeCharacter() { return new kit::MascotView(92, std::nullopt, kit::Mascot::Pose::neutral(true)); }
}  // namespace

std::string GesturePage::headline(HotkeyMonitor::Trigger trigger) {
    // fn is not offered on this desktop; a setting that still names it shows the default key.
    if (trigger == HotkeyMonitor::Trigger::doubleFn) trigger = HotkeyMonitor::Trigger::doubleRightCommand;
    return "Double-tap the " + std::string(HotkeyMonitor::keyName(trigger)) + " key.";
}

GesturePage::GesturePage(HotkeyMonitor::Trigger trigger, QWidget* parent)
    : GesturePage(trigger, makeCharacter(), parent) {}

GesturePage::GesturePage(HotkeyMonitor::Trigger trigger, kit::MascotView* character, QWidget* parent)
    : StagePage(headline(trigger), kBody, character, parent), character_(character) {
    keyboard_ = new KeyboardCloseUp(trigger);
    hud_ = new MiniHUD(PanelLayout::register_, Formality::neutral);
    hud_->working();
    hud_->hideNow();

    auto* column = new QVBoxLayout(&stage());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(26);
    column->addWidget(keyboard_, 0, Qt::AlignLeft);
    column->addWidget(hud_, 0, Qt::AlignLeft);
}

GesturePage::~GesturePage() {
    if (loop_) loop_->cancel();
}

void GesturePage::play() {
    pause();
    character_->play(kit::Mascot::Motion::waveHello);
    run();
    loop_ = every(this, kPeriod, [](GesturePage& page) { page.run(); });
}

void GesturePage::pause() {
    if (loop_) loop_->cancel(), loop_.reset();
    hud_->hideNow();
    // The wave loops for as long as it plays: a page that is not current keeps no timer for it.
    character_->play(kit::Mascot::Motion::none);
}

void GesturePage::poseForReview() {
    hud_->showNow();
    hud_->done("Done", {});
    hud_->settle();
}

void GesturePage::run() {
    hud_->hideNow();
    if (auto* key = keyboard_->subject()) {
        key->tap(0.35);
        key->tap(0.61);
    }
    // Not tracked: a pause lets them play on the hidden page (the next play() hides it again).
    after(this, 0.9, [](GesturePage& page) {
        page.hud_->working();
        page.hud_->appear();
    });
    after(this, 2.1, [](GesturePage& page) { page.hud_->done("Done", {}); });
    after(this, 4.1, [](GesturePage& page) { page.hud_->leave(); });
}

}  // namespace scrivlet::onboarding
