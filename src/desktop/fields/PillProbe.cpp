/*
 * Turns the state of the frontmost application into one answer about the pill: the text element,
 * whether the pill may stand there, and a dock with its key and mode. A look runs in a fixed
 * order: application, focus, settled element, judgement, then measurement and placement. Two
 * results are carried between looks: the caller hands the judgement back through the request,
 * while the probe itself keeps the last full answer, the last composer found and the time of the
 * last search. Elements report rectangles from the top left, so they are converted before any
 * placement arithmetic sees them.
 */
#include "desktop/fields/PillProbe.h"

#include <array>
#include <string>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/AXGeometry.h"
#include "desktop/fields/AXReading.h"
#include "desktop/fields/CaretBounds.h"
#include "desktop/fields/SensitiveGuard.h"
#include "platform/Defaults.h"
#include "platform/Screens.h"

namespace scrivlet::pill {

namespace {

// Dereferenced without a check, so an accessibility implementation must be current before a probe
// runs. It is fetched anew on each call rather than kept.
platform::Accessibility& ax() { return *platform::Accessibility::current(); }

constexpr std::array<std::string_view, 3> kTextRoles{"AXTextArea", "AXTextField", "AXComboBox"};
// Editable only when their value can be set.
constexpr std::array<std::string_view, 2> kConditionalRoles{"AXWebArea", "AXGroup"};
// The address-bar walk looks at the element and at most this many elements in all.
constexpr int kToolbarWalk = 40;

bool isTextRole(std::string_view role) { return std::ranges::find(kTextRoles, role) != kTextRoles.end(); }
bool isConditionalRole(std::string_view role) {
    return std::ranges::find(kConditionalRoles, role) != kConditionalRoles.end();
}

// The result is a view into the caller's string, which must outlive it. An empty identifier
// becomes none, which is how the profile lookups are told that there is no bundle.
std::optional<std::string_view> present(const std::string& bundleID) {
    if (bundleID.empty()) return std::nullopt;
    return bundleID;
}

std::string yesNo(bool b) { return b ? "true" : "false"; }

}  // namespace

const StringSet& browsers() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const StringSet set{"com.google.Chrome",          "com.google.Chrome.beta", "com.brave.Browser",
                               "com.microsoft.edgemac",      "company.thebrowser.Browser",
                               "com.vivaldi.Vivaldi",        "com.operasoftware.Opera"};
    return set;
}

Probe::Probe() = default;

// A reported 300 by 0 line becomes 300 by 18 and so passes the minimum height in `look`; a 40 by 0
// element stays as it is and is turned down there.
std::optional<Rect> Probe::frame(const platform::AXElement& element) {
    auto r = AX::frame(element);
    if (!r) return std::nullopt;
    // Some toolkits report a one-line field without a height.
    if (r->height <= 1 && r->width >= 60) r->height = 18;
    return CaretBounds::cocoa(*r);
}

std::optional<Probe::Selection> Probe::selection(const platform::AXElement& element) {
    if (!element) return std::nullopt;
    if (const auto range = AX::selectedRange(element)) {
        // The range is widened to signed numbers so that -1 can mark a selection read through text
        // markers, which has no offset.
        Selection out{static_cast<std::int64_t>(range->location), static_cast<std::int64_t>(range->length), std::nullopt};
        // Bounds 1 point high or less are dropped as unusable while the range is kept: the
        // selection still counts, and its placement has to find another anchor.
        if (const auto r = AX::boundsForRange(element, *range); r && r->height > 1) out.rect = CaretBounds::cocoa(*r);
        return out;
    }
    const auto markers = ax().selectedTextMarkerRange(element);
    if (!markers) return std::nullopt;
    const auto text = ax().stringForTextMarkerRange(element, *markers);
    if (!text) return std::nullopt;
    return Selection{-1, static_cast<std::int64_t>(text::graphemeCount(*text)), std::nullopt};
}

// Applications in neither browser list answer false at once, without walking. Otherwise the walk
// climbs from the element itself towards the root, and the first web area decides.
bool Probe::isBrowserToolbarField(const platform::AXElement& element, std::string_view bundleID) {
    if (!browsers().contains(bundleID) && !AppProfiles::browsers().contains(bundleID)) return false;
    platform::AXElement at = element;
    for (int looked = 1;; ++looked) {
        // A field inside a page is the page's; one outside every page is the browser's own.
        if (AX::role(at) == "AXWebArea") return false;
        // Tested after the role, so the 40th element is still examined. Giving up here counts the
        // field as the browser's own.
        if (looked == kToolbarWalk) return true;
        auto up = AX::parent(at);
        if (!up) return true;
        at = std::move(*up);
    }
}

// Leaves early with the focused element, possibly none, where a search is not wanted; otherwise
// tries the remembered find, then a search, then falls back to the focus. The result is none only
// when all of these are empty.
std::optional<platform::AXElement> Probe::settle(const std::optional<platform::AXElement>& focused, std::int32_t pid,
                                                 const std::string& bundleID) {
    if (focused && isTextRole(AX::role(*focused))) return focused;
    if (AppProfiles::isTerminal(present(bundleID)) || browsers().contains(bundleID)) return focused;

    auto& clock = platform::Clock::current();
    std::optional<platform::AXElement> e;
    const auto now = clock.monotonic();
    // Reading the frame again checks that the remembered element still answers; one that has gone
    // is passed over even within its four seconds.
    if (located_ && located_->pid == pid && now - located_->at < kFindLifetime && frame(located_->element)) {
        e = located_->element;
    } else if (!lastSearch_ || now - *lastSearch_ > kSearchInterval) {
        // Set before the search, so that a search that finds nothing holds off the next one too.
        lastSearch_ = now;
        // The find is stamped after the search and the search limit before it, so a slow search
        // does not eat into the time its result may be reused.
        const auto profile = AppProfiles::resolve(present(bundleID), std::nullopt, pid);
        if (const auto composer = locator_.attemptLocate(pid, profile)) {
            if (auto found = elementOf(*composer)) {
                e = found;
                located_ = Located{pid, std::move(found), clock.monotonic()};
            }
        }
    }
    if (!e) e = focused;
    if (!e) return std::nullopt;
    // In a web area, the field that holds the page's selection.
    if (auto holder = CaretBounds::fieldHoldingSelection(*e); holder && !ax().isEqual(*holder, *e)) e = std::move(holder);
    return e;
}

// Judges an element once. The result depends on role, settability, the sensitive-field guard, the
// profile's mode and the address-bar setting, and is reused until the focus moves to another
// element.
Known Probe::evaluate(const platform::AXElement& element, const LookRequest& request) {
    const std::string role = AX::role(element);
    const bool settable = ax().isSettable(element, platform::AXAttribute::value);
    // The plain text roles count even when their value is reported as not settable; only web areas
    // and groups need that proof.
    const bool editable = isTextRole(role) || (isConditionalRole(role) && settable);
    const auto profile = AppProfiles::resolve(present(request.bundleID), std::nullopt, request.pid);

    // Called only once the other conditions hold, so the log line appears just for fields that
    // would otherwise be eligible. The setting is read first, which spares the walk up the parents
    // when address bars are allowed.
    auto addressBarTest = [&] {
        if (platform::Defaults::standard().boolValue(kAddressBarsKey)) return true;
        if (isBrowserToolbarField(element, request.bundleID)) {
            Log::line("pill: " + request.bundleID + " address bar \u2014 not shown there (Settings can turn it on)");
            return false;
        }
        return true;
    };
    bool eligible = false;
    if (editable && !SensitiveGuard::isSensitive(element)) {
        eligible = addressBarTest();
    } else if (role == "AXWebArea" && profile.mode == RewriteMode::email) {
        // A mail composer's page body is written in, whatever it reports.
        eligible = addressBarTest();
    }

    Known known{element, eligible, ComposerLocator::focusedWindowRect(request.pid),
                {request.bundleID, request.name.value_or(profile.name()), profile.mode}};

    // Read for the log line alone; eligibility is already decided.
    const auto subrole = AX::string(element, platform::AXAttribute::subrole);
    const auto chars = AX::numberOfCharacters(element);
    const auto box = frame(element);
    Log::line("pill: focus in " + request.bundleID + " role=" + role + " subrole=" + subrole.value_or("-") +
              " settable=" + yesNo(settable) + " chars=" + (chars ? std::to_string(*chars) : std::string("-")) +
              " frame=" + (box ? wholeNumber(box->width) + "x" + wholeNumber(box->height) : std::string("-")) +
              " eligible=" + yesNo(eligible));
    return known;
}

// The timeout is set once, when the element is obtained. An empty element is not remembered, so
// the next look asks again.
platform::AXElement Probe::application(std::int32_t pid) {
    if (application_ && application_->pid == pid) return application_->element;
    auto app = AX::application(pid);
    if (app) {
        ax().setMessagingTimeout(app, kProbeTimeout);
        application_ = Application{pid, app};
    }
    return app;
}

std::optional<Found> Probe::look(const LookRequest& request) {
    // The caret, the selection and its top each read the field's frame and selection: once here.
    AX::OneReading reading;
    const auto app = application(request.pid);
    // Done before the focus is read, so that the focus query comes after the request to expose web
    // content.
    if (request.enable) AX::enableWebContent(app, present(request.bundleID));
    std::optional<platform::AXElement> focused;
    if (app) focused = ax().focusedElement(app);
    // A present but empty element counts as no focus.
    if (focused && !*focused) focused.reset();
    // An application that names no focus may have gone: it is looked up again next time.
    if (!focused) application_.reset();

    const auto settled = settle(focused, request.pid, request.bundleID);
    if (!settled) return std::nullopt;
    const platform::AXElement& e = *settled;
    ax().setMessagingTimeout(e, kProbeTimeout);

    Found found;
    // The same element as last time keeps its judgement: no second evaluation, no second log line.
    if (request.known && ax().isEqual(request.known->element, e)) {
        found.known = *request.known;
    } else {
        found.known = evaluate(e, request);
    }
    // The answer still carries `known`, so an ineligible element is not judged again on the next
    // look; without a dock the pill does not show.
    if (!found.known.eligible) return found;

    const bool terminal = AppProfiles::isTerminal(present(request.bundleID));
    const auto field = frame(e);
    if (!field || field->width < 60 || field->height < 12) return found;

    // Five probes a second mostly find what the last one found: the caret and selection are
    // measured again only when the field, its selection or the question changed, or a second
    // passed.
    const auto range = AX::selectedRange(e);
    // Taken before measuring and not renewed on reuse, so an unchanged field is measured again a
    // second after its last measurement began.
    const auto at = platform::Clock::current().monotonic();
    if (recent_ && at - recent_->at < kAnswerLifetime && ax().isEqual(recent_->element, e) &&
        recent_->field == *field && recent_->range == range && recent_->window == found.known.window &&
        recent_->wantCaret == request.wantCaret && recent_->dragTip == request.dragTip &&
        recent_->size.word == request.size.word && recent_->size.full == request.size.full) {
        Found again = recent_->found;
        // The reused answer takes the current judgement, because only its window was part of the
        // comparison.
        again.known = found.known;
        return again;
    }
    recent_.reset();
    const auto remember = [&](const Found& answer) {
        recent_ = Recent{e, *field, range, found.known.window, request.wantCaret, request.dragTip, request.size, answer, at};
        return answer;
    };

    const auto screens = platform::Screens::current()->screens();
    const platform::ScreenInfo* screen = nullptr;
    for (const auto& s : screens)
        if (intersects(s.frame, *field)) {
            screen = &s;
            break;
        }
    // A field that meets no screen is placed against the first one; with no screens at all its own
    // frame serves as the visible area.
    if (!screen && !screens.empty()) screen = &screens.front();
    const Rect visible = screen ? screen->visibleFrame : *field;
    const Rect window = found.known.window.value_or(visible);
    // The placements keep clear of the window's header: the pill never stands on its buttons.
    const Rect clear = belowHeader(window, *field);

    std::optional<CaretBounds::Caret> caret;
    std::optional<Rect> caretAnchor;
    // A terminal's caret is not asked for, so its anchor can only be the selection's rectangle or
    // the drag tip.
    if (!terminal) {
        caret = CaretBounds::caret(e);
        if (caret) caretAnchor = inside(CaretBounds::cocoa(caret->rect), *field, "caret");
    }
    const auto sel = selection(e);

    std::optional<std::string> caretVia;
    if (caret) {
        caretVia = caret->via + " caret x=" + wholeNumber(caret->rect.x) + " y=" + wholeNumber(caret->rect.y) +
                   " h=" + wholeNumber(caret->rect.height);
    }
    // Carries the whole window, not `clear`, because `corner` cuts the header off itself. Without
    // a box a terminal keeps its automatic dock even when a corner is chosen.
    const std::optional<Box> box = terminal ? std::nullopt : std::optional<Box>(Box{*field, window, visible});
    const AnchorInputs inputs{*field,
                              clear,
                              visible,
                              terminal,
                              request.size.word,
                              request.size.full,
                              caretAnchor,
                              sel ? sel->rect : std::nullopt,
                              request.dragTip};

    // A real selection wins over a drag tip, and that over a caret request. A bare caret has
    // length 0 and falls through. Five characters at offset 12 give the key "12:5"; five read
    // through markers give "-1:5".
    if (sel && sel->length >= 1) {
        found.key = std::to_string(sel->location) + ":" + std::to_string(sel->length);
        found.caretVia = caretVia;
        // Passed as a callback so that the top is measured only when there is an anchor to
        // stretch. Only the y coordinate matters, hence the rectangle without height.
        found.dock = selectionPlacement(inputs, [&]() -> std::optional<double> {
            const auto top = CaretBounds::selectionTop(e);
            if (!top) return std::nullopt;
            return CaretBounds::cocoa(Rect{0, *top, 1, 0}).maxY();
        });
        found.mode = Mode::selection;
        found.box = box;
    } else if (terminal && request.dragTip) {
        // Whole numbers keep the key steady: tips at x 310.2 and 310.7 both write 310.
        found.key = "drag:" + wholeNumber(request.dragTip->x) + "," + wholeNumber(request.dragTip->y);
        found.caretVia = "drag tip";
        found.dock = dragTipPlacement(*request.dragTip, request.size.word, clear, visible);
        found.mode = Mode::selection;
    } else if (request.wantCaret) {
        found.caretVia = caretVia;
        found.dock = caretPlacement(inputs);
        found.mode = Mode::caret;
        found.box = box;
    } else {
        // No placement was asked for: dock, mode and key stay empty, and only the box is reported.
        found.box = box;
    }
    return remember(found);
}

}  // namespace scrivlet::pill
