#pragma once
// The typing pill's controller drives the floating pill and its menu card through this: the
// PillPanel and PillCard windows behind the controller's PillSurface.
#include <memory>

#include "desktop/panel/PillSurface.h"

namespace scrivlet::panel {

class PillCard;
class PillPanel;

class QtPillSurface final : public PillSurface {
public:
    // Builds the pill (its key caps wide enough for every offered trigger's label) and the card.
    QtPillSurface();
    ~QtPillSurface() override;

    void setCallbacks(Callbacks callbacks) override;
    bool isVisible() const override;
    double alpha() const override;
    bool isHovered() const override;
    bool isMoreHovered() const override;
    void settleHover() override;
    void glow(bool on) override;
    void fadeOut() override;
    void hideNow() override;
    void show(PillLook look, bool animated) override;
    PillLook look() const override;
    void dock(const pill::Dock& at, bool fade) override;
    pill::Dock anchor() const override;
    Rect bodyFrame() const override;
    void light(int taps) override;
    pill::Widths widths() const override;
    void setTrigger(const std::optional<std::string>& side, const std::string& cap) override;
    bool isCardVisible() const override;
    bool isCardHovered() const override;
    void openCard(const std::string& app, RewriteMode mode, PillSpot spot, std::optional<PillSpot> occupied,
                  const Rect& above) override;
    void setCardMove(PillSpot spot, std::optional<PillSpot> occupied) override;
    void dismissCard() override;
    void orderCardOut() override;
    void followCard(const Rect& above) override;

    PillPanel& pill() const { return *pill_; }
    PillCard& card() const { return *card_; }

private:
    std::unique_ptr<PillPanel> pill_;
    std::unique_ptr<PillCard> card_;
};

}  // namespace scrivlet::panel
