/*
 * Drives the real pill and card windows on behalf of the controller, turning each call of the
 * surface into calls on the two panels. It holds no state beyond the panels it owns, so every
 * question is answered from them. Input travels the other way: setCallbacks() places the owner's
 * functions directly in the panels' slots. The two meet where a call concerns both, as with the
 * trigger key and hover settling, and where the card is placed above the pill's body.
 */
#include "desktop/panel/QtPillSurface.h"

#include <QString>

#include "desktop/panel/PillCard.h"
#include "desktop/panel/PillPanel.h"
#include "desktop/panel/rules/PillCardText.h"
#include "platform/Screens.h"

namespace scrivlet::panel {

namespace {

PillPanel::Reveal revealOf(PillLook look) {
    switch (look) {
    case PillLook::mark: return PillPanel::Reveal::mark;
    case PillLook::word: return PillPanel::Reveal::word;
    case PillLook::keys: return PillPanel::Reveal::keys;
    }
    // Reached only by a value outside the three looks, which falls back to the mark.
    return PillPanel::Reveal::mark;
}

// Where the card's body stands above the pill body.
Point cardOriginAbove(const Rect& above) {
    // The screens are asked for at each call, so a card opened or moved after a display change is
    // placed by the current layout.
    return pill::cardOrigin(above, PillCard::kWidth, platform::Screens::current()->screens());
}

}  // namespace

// The pill is built with its default labels, so its cap width is measured for "Ctrl" and "Alt";
// setTrigger() later changes the text but not the widths.
QtPillSurface::QtPillSurface() : pill_(std::make_unique<PillPanel>()), card_(std::make_unique<PillCard>()) {}

QtPillSurface::~QtPillSurface() = default;

void QtPillSurface::setCallbacks(Callbacks c) {
    // Each assignment replaces the earlier callback, so a second call leaves nothing of the first.
    pill_->onClick = c.clicked;
    pill_->onHover = c.pillHover;
    pill_->more().onHover = c.moreHover;
    pill_->onMore = c.moreClicked;
    card_->onHover = c.cardHover;
    card_->onHideHere = c.hideHere;
    card_->onTurnOff = c.turnOff;
    card_->onMove = c.move;
}

bool QtPillSurface::isVisible() const { return pill_->shown(); }
double QtPillSurface::alpha() const { return pill_->alpha(); }
bool QtPillSurface::isHovered() const { return pill_->hovered(); }
bool QtPillSurface::isMoreHovered() const { return pill_->more().hovered(); }

void QtPillSurface::settleHover() {
    pill_->settleHover();
    card_->settleHover();
}

void QtPillSurface::glow(bool on) { pill_->glow(on); }
void QtPillSurface::fadeOut() { pill_->fade(true); }
void QtPillSurface::hideNow() { pill_->orderOut(); }
void QtPillSurface::show(PillLook look, bool animated) { pill_->setLook(revealOf(look), animated); }

// The pill stores a new look before animating to it, so during a change this is already the look
// being shown next.
PillLook QtPillSurface::look() const {
    switch (pill_->look()) {
    case PillPanel::Reveal::mark: return PillLook::mark;
    case PillPanel::Reveal::word: return PillLook::word;
    case PillPanel::Reveal::keys: return PillLook::keys;
    }
    return PillLook::mark;
}

void QtPillSurface::dock(const pill::Dock& at, bool fade) {
    pill_->dock(at.point, at.growsRight, fade);
}

pill::Dock QtPillSurface::anchor() const {
    const auto [point, growsRight] = pill_->anchor();
    return {point, growsRight};
}

Rect QtPillSurface::bodyFrame() const { return pill_->bodyFrame(); }

void QtPillSurface::light(int taps) {
    const auto& keys = pill_->keys();
    // At least one cap lights and at most as many as exist: 0 or 1 taps light the first, 2 or more
    // light both. The second tap lights the first cap again, so both rest timers start together.
    for (std::size_t i = 0; i < keys.size() && int(i) < std::max(taps, 1); ++i) keys[i]->light();
}

// The order is compact, full, word, which are the widths of the mark, keys and word looks.
pill::Widths QtPillSurface::widths() const { return {pill_->compactWidth(), pill_->fullWidth(), pill_->wordWidth()}; }

void QtPillSurface::setTrigger(const std::optional<std::string>& side, const std::string& cap) {
    // The caps show only the key's label; the side word appears on the card alone.
    pill_->setKeyLabel(QString::fromStdString(cap));
    card_->setTrigger(side, cap);
}

bool QtPillSurface::isCardVisible() const { return card_->showing(); }
bool QtPillSurface::isCardHovered() const { return card_->hovered(); }

void QtPillSurface::openCard(const std::string& app, RewriteMode mode, PillSpot spot, std::optional<PillSpot> occupied,
                             const Rect& above) {
    const auto texts = PillCardText::texts(app, mode);
    // The move title is set before the card opens, so the card doesn't appear with the title of an
    // earlier corner.
    card_->setMoveTitle(std::string(PillCardText::moveTitle(spot, occupied)));
    card_->open(texts.heading, texts.detail, texts.hideHere, cardOriginAbove(above));
}

void QtPillSurface::setCardMove(PillSpot spot, std::optional<PillSpot> occupied) {
    card_->setMoveTitle(std::string(PillCardText::moveTitle(spot, occupied)));
}

void QtPillSurface::dismissCard() { card_->dismiss(); }
void QtPillSurface::orderCardOut() { card_->orderOut(); }
void QtPillSurface::followCard(const Rect& above) { card_->follow(cardOriginAbove(above)); }

}  // namespace scrivlet::panel
