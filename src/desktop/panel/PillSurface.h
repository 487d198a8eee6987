#pragma once
// The typing pill and its menu card as the pill's controller drives them: looks, docking, hiding,
// the key caps, hover and the card's actions. The running program hands the controller the floating
// panels (QtPillSurface); the controller's tests hand it a recording stand-in, so its decisions run
// on the fixture desktop and the virtual clock without windows.
//
// Rectangles and points are screen points with the origin at the bottom left of the primary screen.
#include <functional>
#include <optional>
#include <string>

#include "core/foundation/Enums.h"
#include "desktop/fields/PillPlacement.h"
#include "desktop/fields/PillProbe.h"
#include "platform/Geometry.h"

namespace scrivlet::panel {

// The pill's looks: the mark alone, the word "Rewrite", or the trigger's key caps.
enum class PillLook { mark, word, keys };

class PillSurface {
public:
    // What the surfaces report to their owner; each runs on the main thread.
    struct Callbacks {
        std::function<void()> clicked;            // the pill, outside its More button
        std::function<void(bool)> pillHover;      // the pointer entered or left the pill
        std::function<void(bool)> moreHover;      // … its More button
        std::function<void()> moreClicked;
        std::function<void(bool)> cardHover;      // … the card
        std::function<void()> hideHere;           // the card's three actions
        std::function<void()> turnOff;
        std::function<void()> move;
    };

    virtual ~PillSurface() = default;
    virtual void setCallbacks(Callbacks callbacks) = 0;

    // --- the pill
    virtual bool isVisible() const = 0;
    virtual double alpha() const = 0;
    virtual bool isHovered() const = 0;
    virtual bool isMoreHovered() const = 0;
    // Drops a hover the pointer has left, on the pill and then on the card.
    virtual void settleHover() = 0;
    virtual void glow(bool on) = 0;
    virtual void fadeOut() = 0;
    virtual void hideNow() = 0;  // transparent and ordered out at once
    virtual void show(PillLook look, bool animated) = 0;
    virtual PillLook look() const = 0;
    // Puts the body's fixed corner at the point, brings the pill above other windows and shows it
    // (with a fade when asked and it was hidden).
    virtual void dock(const pill::Dock& at, bool fade) = 0;
    virtual pill::Dock anchor() const = 0;
    virtual Rect bodyFrame() const = 0;
    // Lights the first key cap, and the second too for a second tap.
    virtual void light(int taps) = 0;
    virtual pill::Widths widths() const = 0;
    // The trigger key on the caps and on the card's how-to line: its side word, if any, and cap label.
    virtual void setTrigger(const std::optional<std::string>& side, const std::string& cap) = 0;

    // --- the card
    virtual bool isCardVisible() const = 0;
    virtual bool isCardHovered() const = 0;
    // Opens (or retitles) the card for the application above the pill body `above`; the move
    // button names the next corner after `spot`, skipping `occupied`.
    virtual void openCard(const std::string& app, RewriteMode mode, PillSpot spot, std::optional<PillSpot> occupied,
                          const Rect& above) = 0;
    virtual void setCardMove(PillSpot spot, std::optional<PillSpot> occupied) = 0;
    virtual void dismissCard() = 0;   // animated
    virtual void orderCardOut() = 0;  // at once
    virtual void followCard(const Rect& above) = 0;
};

}  // namespace scrivlet::panel
