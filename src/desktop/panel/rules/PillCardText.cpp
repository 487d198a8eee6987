/*
 * Composes the card's wording from the app's name, the writing mode, the pill's placement and the
 * trigger key. Nothing is kept between calls. Titles come back as views of string literals and so
 * stay valid, while texts and howToLine copy their arguments into strings the caller owns.
 */
#include "desktop/panel/rules/PillCardText.h"

namespace scrivlet::panel::PillCardText {

Texts texts(std::string_view app, RewriteMode mode) {
    const std::string name(app);
    Texts out;
    switch (mode) {
        case RewriteMode::aiPrompt:
            out.heading = "Rewrite this prompt";
            out.detail = "Turns it into a prompt written for " + name + ": what to make, and how.";
            break;
        case RewriteMode::email:
            out.heading = "Rewrite this email";
            out.detail = "Questions first, your voice kept, nothing invented.";
            break;
        case RewriteMode::document:
            out.heading = "Rewrite this section";
            out.detail = "Gives it the structure a document in " + name + " needs.";
            break;
        case RewriteMode::chat:
        case RewriteMode::generic:
            out.heading = "Rewrite this message";
            out.detail = "Rewrites for " + name + ": keeps your voice, tidies the rest.";
            break;
    }
    // Set after the switch because it is the same for every mode.
    out.hideHere = "Hide in " + name;
    return out;
}

std::string_view moveTitleTo(PillSpot target) {
    switch (target) {
        case PillSpot::auto_: return "Move back by the text";
        case PillSpot::aboveRight: return "Move to top right";
        case PillSpot::belowRight: return "Move to bottom right";
        case PillSpot::belowLeft: return "Move to bottom left";
        case PillSpot::aboveLeft: return "Move to top left";
    }
    // Only a value outside the enumerators gets here; it reads like auto_.
    return "Move back by the text";
}

// The step through the cycle is left to next, so the title names the place a move reaches only if
// the move uses next with the same arguments.
std::string_view moveTitle(PillSpot spot, std::optional<PillSpot> occupied) { return moveTitleTo(next(spot, occupied)); }

std::vector<HowToItem> howToLine(std::optional<std::string_view> side, std::string_view cap) {
    using Kind = HowToItem::Kind;
    std::vector<HowToItem> out{{Kind::label, "Double-tap"}};
    // A side of "right" makes four items, no side three. A side that is present but empty still
    // adds a label.
    if (side) out.push_back({Kind::label, std::string(*side)});
    out.push_back({Kind::keycap, std::string(cap)});
    out.push_back({Kind::label, "or click"});
    return out;
}

}  // namespace scrivlet::panel::PillCardText
