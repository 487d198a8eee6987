/*
 * Adapts the pill's controller, panel::TypingPill over a Qt surface, to the TypingPill interface
 * the delegate uses. Most calls pass straight through, and callbacks are stored on the
 * controller's public members. Building the seam builds the controller too, but start() is left to
 * the delegate.
 */
#include "desktop/app/PillSeam.h"

#include "desktop/panel/QtPillSurface.h"
#include "desktop/panel/TypingPill.h"

namespace scrivlet::app {

namespace {

class PillSeam final : public TypingPill {
public:
    explicit PillSeam(std::function<std::optional<pill::LocalField>()> localField)
        : pill_(panel::TypingPill::create(std::make_shared<panel::QtPillSurface>())), localField_(std::move(localField)) {}

    bool isShown() const override { return pill_->isShown(); }
    void setTrigger(HotkeyMonitor::Trigger trigger) override {
        const auto side = HotkeyMonitor::keySide(trigger);
        // A trigger without a side is passed on as nullopt, not as an empty string; the key cap is
        // sent in both cases.
        pill_->setTrigger(side ? std::optional<std::string>(*side) : std::nullopt,
                          std::string(HotkeyMonitor::keyCap(trigger)));
    }
    void tap(int press) override { pill_->tap(press); }
    void start() override { pill_->start(); }
    void setOnFire(std::function<void()> onFire) override { pill_->onFire = std::move(onFire); }
    void setIsBusy(std::function<bool()> isBusy) override { pill_->isBusy = std::move(isBusy); }
    // Onboarding's practice field; without it the pill passes over its own program.
    void connectLocalField() override { pill_->localField = localField_; }
    std::optional<Rect> home() const override { return pill_->home(); }
    // The rectangle is ignored, because the controller's handOff takes none.
    void handOff(const Rect&) override { pill_->handOff(); }
    void panelReturned() override { pill_->panelReturned(); }

private:
    std::shared_ptr<panel::TypingPill> pill_;
    // Kept here until connectLocalField copies it to the controller, so the practice field has no
    // effect before that call. May be empty.
    std::function<std::optional<pill::LocalField>()> localField_;
};

}  // namespace

std::shared_ptr<TypingPill> makePillSeam(std::function<std::optional<pill::LocalField>()> localField) {
    return std::make_shared<PillSeam>(std::move(localField));
}

}  // namespace scrivlet::app
