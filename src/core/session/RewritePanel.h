#pragma once
// The caret panel as the rewrite session sees it: where it stands, what it shows and the rule
// and sign-in offers beside it. Every call is made on the main thread, but for `isUp` and
// `showing`, which a key asks on the key source's thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/account/SignInTexts.h"
#include "core/foundation/Enums.h"
#include "core/foundation/Models.h"

namespace scrivlet {

struct PanelPhase {
    enum class Kind { working, done, failed, asking, notice };

    Kind kind = Kind::working;
    std::vector<std::string> added;  // done: the note lines to show
    std::string text;                // failed, notice: the message; asking: the follow-up so far

    static PanelPhase working() { return {Kind::working, {}, {}}; }
    static PanelPhase done(std::vector<std::string> added) { return {Kind::done, std::move(added), {}}; }
    static PanelPhase failed(std::string message) { return {Kind::failed, {}, std::move(message)}; }
    static PanelPhase asking(std::string typed) { return {Kind::asking, {}, std::move(typed)}; }
    static PanelPhase notice(std::string message) { return {Kind::notice, {}, std::move(message)}; }

    bool operator==(const PanelPhase&) const = default;
};

class RewritePanel {
public:
    virtual ~RewritePanel() = default;

    // Shows the panel at the anchor, or changes it in place when it is up.
    virtual void show(const PanelAnchor& anchor, PanelLayout layout, const PanelPhase& phase, Formality formality) = 0;
    // Changes the visible panel's phase and marked register; nothing when it is hidden.
    virtual void update(const PanelPhase& phase, Formality formality) = 0;
    virtual void dismiss() = 0;
    virtual bool isVisible() const = 0;
    // On screen now and not on its way out. Any thread: a key is decided by the panel as it is,
    // never by what it was when someone last asked.
    virtual bool isUp() const = 0;
    // Changes at every show and every hide: what one show put up is still on screen for as long
    // as this stays the same. Any thread.
    virtual std::uint64_t showing() const = 0;
    // Told at once, on the main thread, whenever the panel shows or hides, however it does (its
    // timer, a click elsewhere, a dismiss, another caller's show, a screen change).
    virtual void setOnChange(std::function<void()> changed) = 0;
    // Measures the field again for the panel to follow; none clears it.
    virtual void setLiveAnchor(std::function<std::optional<PanelAnchor>()> anchor) = 0;
    // Moves the visible panel off the freshly written text.
    virtual void moveClear(const Rect& written) = 0;
    // Offers to keep the refine instruction as a rule for the application.
    virtual void offerRule(const std::string& app, std::function<void()> accept) = 0;
    // Accepts an offered rule chip; true when there was one.
    virtual bool acceptChip() = 0;
    // Shows the sign-in card beside the panel (the panel stays up 15 s while it shows).
    virtual void offerSignIn(const SignInTexts::Card& card, std::function<void()> accept) = 0;
    // Says `text` to a screen reader once, wherever the focus is, whether the panel is up or not;
    // nothing shows.
    virtual void say(const std::string& text) = 0;
    // The desktop's id of the panel's window while the panel is up; any thread.
    virtual std::optional<std::uint64_t> window() const = 0;
};

}  // namespace scrivlet
