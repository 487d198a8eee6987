#include "desktop/fields/CaretAnchor.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/AXGeometry.h"
#include "desktop/fields/CaretBounds.h"
#include "platform/Accessibility.h"
#include "desktop/fields/PracticeComposer.h"
#include "platform/PracticeField.h"
#include "platform/Workspace.h"

namespace scrivlet::CaretAnchor {

namespace {

using platform::AXElement;

constexpr double kTerminalBand = 22;      // points: a terminal's input line
constexpr double kTallField = 160;        // taller fields give way to their caret
constexpr std::size_t kOpening = 24;      // characters of a rewrite searched for
constexpr std::size_t kReformatSlack = 40;  // UTF-16 units a field may hold beyond the rewrite
constexpr double kMaxOutline = 420;       // points
constexpr double kFirstNeighbourhood = 300;
constexpr double kCaretSlack = 8;         // points a caret may stand off its field's frame
constexpr double kEdgeWidth = 40;         // points of a field's top-left edge a panel keeps by

// Field kinds ("role|placeholder") whose caret could not be measured: anchored by their frame
// from then on. Grows for the life of the process; main thread only.
std::set<std::string>& noRangedBounds() {
    static std::set<std::string> kinds;
    return kinds;
}

std::string formatted(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a, b, c, d);
    return buf;
}

// The window system's coordinates, flipped with the top edge of the primary screen.
Rect cocoa(Rect r) {
    const auto primary = CaretBounds::primaryScreenFrame();
    const double top = primary ? primary->maxY() : 0;
    return {r.x, top - r.y - r.height, r.width, r.height};
}

std::optional<Rect> elementRect(const AXElement& element) {
    auto f = AX::frame(element);
    if (!f || f->height <= 1) return std::nullopt;
    return f;
}

std::optional<Rect> caretRect(const AXElement& element) {
    const auto selection = AX::selectedRange(element);
    if (!selection) return std::nullopt;
    auto r = AX::boundsForRange(element, *selection);
    if (!r || r->height <= 1) return std::nullopt;
    return r;
}

std::optional<Rect> bounds(const AXElement& element, std::size_t location, std::size_t length) {
    auto r = AX::boundsForRange(element, {location, length});
    if (!r || r->height <= 1 || r->width <= 1) return std::nullopt;
    return r;
}

const AXElement* refElement(const Composer& composer) {
    const auto* ref = dynamic_cast<const AXRef*>(composer.ref().get());
    return ref ? &ref->element : nullptr;
}

PanelAnchor practiceFieldAnchor() {
    const auto field = platform::PracticeField::current();
    const auto frame = field ? field->frame() : std::nullopt;
    if (!frame) return {};
    PanelAnchor a{std::nullopt, CaretBounds::cocoa(*frame)};
    if (const auto caret = field->caretRect(); caret && caret->height > 1) a.caret = CaretBounds::cocoa(*caret);
    return a;
}

std::optional<Rect> outlineFallback(const AXElement& element, bool outline) {
    if (!outline) return std::nullopt;
    if (const auto frame = elementRect(element); frame && frame->height <= kMaxOutline) {
        Log::line("  rewrite not measurable — using the field's outline");
        return cocoa(*frame);
    }
    Log::line("  rewrite not measurable and the field is a page — panel stays");
    return std::nullopt;
}

// Where the rewrite starts in the field's value: its first non-empty line's first characters.
std::optional<std::size_t> openingOffset(std::string_view rewrite, std::string_view value) {
    const auto trimmed = text::trim(rewrite);
    std::size_t i = 0;
    while (i < trimmed.size()) {
        std::size_t end = i;
        while (end < trimmed.size()) {
            std::size_t next = end;
            if (text::isNewline(text::nextScalar(trimmed, next))) break;
            end = next;
        }
        const auto line = trimmed.substr(i, end - i);
        if (!line.empty()) {
            const auto opening = text::graphemePrefix(line, kOpening);
            const auto at = value.find(opening);
            if (at == std::string_view::npos) return std::nullopt;
            return text::utf16Offset(value, at);
        }
        std::size_t next = end;
        text::nextScalar(trimmed, next);
        i = next;
    }
    return std::nullopt;
}

}  // namespace

PanelAnchor panelAnchor(const Composer& composer) {
    if (PracticeComposer::isPractice(composer)) return practiceFieldAnchor();
    const AXElement* element = refElement(composer);
    const auto pid = element && *element ? platform::Accessibility::current()->pid(*element) : std::nullopt;
    if (pid && *pid == platform::Workspace::current()->ownPid()) return practiceFieldAnchor();
    return anchor(composer);
}

PanelAnchor anchor(const Composer& composer) {
    const AXElement* element = refElement(composer);
    if (!element) return {};
    PanelAnchor a;
    const std::string kind = composer.role() + "|" + composer.placeholder().value_or("");
    if (!noRangedBounds().contains(kind)) {
        std::optional<Rect> caret = caretRect(*element);
        if (!caret)
            if (auto measured = CaretBounds::caret(*element)) caret = measured->rect;
        if (caret) a.caret = cocoa(*caret);
        else noRangedBounds().insert(kind);
    }
    if (const auto field = elementRect(*element)) a.field = cocoa(*field);
    // A caret reported away from its field (the bounds of the whole page, a caret scrolled out of
    // the document) would carry the panel away from what it speaks of.
    if (a.caret && a.field && !intersects(a.caret->grownBy(kCaretSlack, kCaretSlack), *a.field)) {
        Log::line(formatted("  caret reported at (%.0f,%.0f), away from its field at (%.0f,%.0f) — not used", a.caret->x,
                            a.caret->y, a.field->x, a.field->y));
        a.caret.reset();
    }
    // A page-tall field without a caret: the panel keeps by its top-left edge, where a panel
    // placed by the whole field would land at the foot of the screen.
    if (!a.caret && a.field && a.field->height > kMaxOutline && !composer.isTerminal()) {
        Log::line(formatted("  field is %.0fpt tall and its caret unknown — anchoring to its top-left edge", a.field->height));
        a.field = Rect{a.field->x, a.field->maxY() - kTerminalBand, std::min(a.field->width, kEdgeWidth), kTerminalBand};
    }
    if (composer.isTerminal() && a.field) {
        Log::line(formatted("  terminal: anchoring to the bottom %.0fpt of the window, not its full %.0fpt", kTerminalBand,
                            a.field->height));
        a.field->height = kTerminalBand;  // same bottom edge (the origin is at the bottom)
    }
    if (a.caret && a.field && a.field->height > kTallField) {
        Log::line(formatted("  field is %.0fpt tall — anchoring to the caret instead", a.field->height));
        a.field.reset();
    }
    return a;
}

std::optional<Rect> textRect(std::string_view rewrite, const Composer& composer, bool outline) {
    const AXElement* element = refElement(composer);
    if (!element) return std::nullopt;
    const std::string value = AX::string(*element, platform::AXAttribute::value).value_or("");
    const std::size_t valueLength = text::utf16Length(value);
    const std::size_t rewriteLength = text::utf16Length(rewrite);

    std::size_t start = 0;
    if (composer.isSelection() && composer.selectedRange) {
        start = composer.selectedRange->location;
    } else if (!value.empty()) {
        if (auto found = openingOffset(rewrite, value)) {
            start = *found;
        } else if (valueLength > rewriteLength + kReformatSlack) {
            Log::line("  rewrite's opening not found in a longer field — not measured");
            return outlineFallback(*element, outline);
        }
    }
    std::size_t length = rewriteLength;
    if (!value.empty()) length = std::min(length, valueLength > start ? valueLength - start : 0);
    if (length == 0) return outlineFallback(*element, outline);
    const auto whole = bounds(*element, start, length);
    if (!whole) return outlineFallback(*element, outline);
    Rect result = *whole;
    if (const auto first = bounds(*element, start, 1);
        first && first->height < 4 * whole->height + 40 &&
        intersects(first->grownBy(kFirstNeighbourhood, kFirstNeighbourhood), *whole))
        result = unionOf(*whole, *first);
    Log::line(formatted("  rewrite measured at (%.0f,%.0f %.0fx%.0f)", result.x, result.y, result.width, result.height));
    // A line scrolled sideways (or up) reaches past what the field shows: only the part in view is
    // the rewrite on screen, and the panel moves clear of that, not of text the field hides.
    if (const auto field = elementRect(*element)) {
        if (const auto shown = intersection(result, *field); shown && *shown != result) {
            result = *shown;
            Log::line(formatted("  rewrite clipped to the field's visible area (%.0f,%.0f %.0fx%.0f)", result.x, result.y,
                                result.width, result.height));
        }
    }
    return cocoa(result);
}

}  // namespace scrivlet::CaretAnchor
