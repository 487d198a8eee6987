#include "desktop/fields/CaretBounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/AXGeometry.h"
#include "platform/Graphics.h"
#include "platform/Screens.h"

namespace scrivlet::CaretBounds {

namespace {

namespace Attr = platform::AXAttribute;
using platform::AXElement;
using platform::AXTextMarker;
using platform::AXTextMarkerRange;

constexpr double kSlackX = 12;  // how far beside the field a caret is still believed
constexpr double kSlackY = 30;
constexpr std::size_t kMaxMarkerWalk = 4000;  // characters
constexpr double kMaxGlyphWidth = 80;
constexpr double kMaxMarkerCaret = 24;
constexpr int kMarkerClimb = 4;  // the element and three ancestors
constexpr int kRunDepth = 5;
constexpr std::size_t kMaxRuns = 200;
constexpr double kRunLineHeight = 22;
constexpr double kEstimateMaxField = 48;
constexpr double kEmptyCaret = 20;
constexpr double kEmptyBand = 44;
constexpr int kFieldClimb = 6;
constexpr std::array<std::string_view, 3> kFieldRoles = {"AXTextArea", "AXTextField", "AXComboBox"};

platform::Accessibility& ax() { return *platform::Accessibility::current(); }

// The last field-marker measurement: the web field, the caret offset and the caret. A field
// measured again at the same offset (the panel re-measures on a timer) skips the walk. Shared by
// the panel's and the pill's threads; a stale entry only costs one more walk.
struct Walked {
    AXElement field;
    std::size_t index = 0;
    Rect rect;
};
std::mutex walkedMutex;
std::optional<Walked> walked;

bool plausible(const Rect& r) {
    return r.height > 1 && r.height < 200 && r.width < 4000 && !(r.x == 0 && r.y == 0 && r.width == 0);
}

std::optional<Rect> frameOf(const AXElement& element) {
    auto f = AX::frame(element);
    if (!f || f->width <= 1) return std::nullopt;
    if (f->height <= 1) f->height = 18;
    return f;
}

std::optional<Rect> bounds(const AXElement& element, std::size_t location, std::size_t length) {
    auto r = AX::boundsForRange(element, {location, length});
    if (!r || !plausible(*r)) return std::nullopt;
    return r;
}

std::optional<Rect> bounds(const AXElement& element, const AXTextMarker& from, const AXTextMarker& to) {
    if (!element) return std::nullopt;
    auto r = ax().boundsForTextMarkerRange(element, {from, to});
    if (!r || !plausible(*r)) return std::nullopt;
    return r;
}

std::optional<AXTextMarker> marker(const AXElement& element, const AXTextMarker& from, bool next) {
    if (!element || !from) return std::nullopt;
    auto m = next ? ax().nextTextMarker(element, from) : ax().previousTextMarker(element, from);
    if (!m || !*m) return std::nullopt;
    return m;
}

std::optional<AXTextMarkerRange> selectedMarkers(const AXElement& element) {
    if (!element) return std::nullopt;
    auto r = ax().selectedTextMarkerRange(element);
    if (!r || !r->start || !r->end) return std::nullopt;
    return r;
}

std::optional<std::size_t> caretOffset(const AXElement& element) {
    const auto selection = AX::selectedRange(element);
    if (!selection) return std::nullopt;
    return selection->end();
}

bool narrowGlyph(const std::optional<Rect>& b) { return b && b->width > 0 && b->width < kMaxGlyphWidth; }

std::optional<Rect> viaRange(const AXElement& element) {
    const auto e = caretOffset(element);
    if (!e) return std::nullopt;
    std::optional<Rect> b = bounds(element, *e, 0);
    double x = 0;
    if (b) {
        x = b->x;
    } else if (auto before = *e >= 1 ? bounds(element, *e - 1, 1) : std::nullopt; before && before->width > 0) {
        b = before;
        x = b->maxX();
    } else {
        b = bounds(element, *e, 1);
        if (!b) return std::nullopt;
        x = b->x;
    }
    return Rect{x, b->y, 1, b->height};
}

std::optional<Rect> viaFieldMarkers(const AXElement& element) {
    const auto e = caretOffset(element);
    if (!e) return std::nullopt;
    {
        std::optional<Walked> last;
        {
            std::lock_guard lock(walkedMutex);
            last = walked;
        }
        if (last && last->index == *e && ax().isEqual(last->field, element)) return last->rect;
    }
    if (*e > kMaxMarkerWalk || !element) return std::nullopt;
    const auto whole = ax().textMarkerRange(element);
    if (!whole || !whole->start) return std::nullopt;
    AXTextMarker reached = whole->start;
    for (std::size_t i = 0; i < *e; ++i) {
        auto next = marker(element, reached, true);
        if (!next) return std::nullopt;
        reached = *next;
    }
    std::optional<Rect> b;
    double x = 0;
    if (*e > 0)
        if (auto previous = marker(element, reached, false)) {
            b = bounds(element, *previous, reached);
            if (narrowGlyph(b)) x = b->maxX();
            else b.reset();
        }
    if (!b) {
        const auto next = marker(element, reached, true);
        if (!next) return std::nullopt;
        b = bounds(element, reached, *next);
        if (!narrowGlyph(b)) return std::nullopt;
        x = b->x;
    }
    const Rect caret{x, b->y, 1, std::min(b->height, kMaxMarkerCaret)};
    std::lock_guard lock(walkedMutex);
    walked = Walked{element, *e, caret};
    return caret;
}

struct Run {
    Rect frame;
    std::size_t length;  // UTF-16 units, the unit of the caret offset
};

std::optional<Rect> viaTextRuns(const AXElement& element) {
    const auto e = caretOffset(element);
    if (!e) return std::nullopt;
    std::vector<Run> runs;
    auto collect = [&](auto& self, const AXElement& node, int depth) -> void {
        if (depth > kRunDepth || runs.size() >= kMaxRuns) return;
        for (const auto& child : AX::children(node)) {
            if (AX::role(child) == "AXStaticText") {
                const auto value = AX::string(child, Attr::value);
                const auto frame = value && !value->empty() ? frameOf(child) : std::nullopt;
                if (frame) {
                    runs.push_back({*frame, text::utf16Length(*value)});
                    continue;
                }
            }
            self(self, child, depth + 1);
        }
    };
    collect(collect, element, 0);
    if (runs.empty()) return std::nullopt;
    std::size_t o = 0;
    const Run* run = nullptr;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i + 1 == runs.size() || o + runs[i].length >= *e) {
            run = &runs[i];
            break;
        }
        o += runs[i].length + 1;  // one separator between runs
    }
    const double length = static_cast<double>(run->length);
    const double k = static_cast<double>(*e) - static_cast<double>(o);
    const double f = std::clamp(k, 0.0, length) / std::max(length, 1.0);
    const Rect& r = run->frame;
    const double lineHeight = std::min(r.height, kRunLineHeight);
    const double lines = std::max(std::round(r.height / lineHeight), 1.0);
    const double p = f * lines;
    const double line = std::min(lines - 1, std::trunc(p));
    return Rect{r.x + (f >= 1 ? 1 : p - line) * r.width, r.y + lineHeight * line, 1, lineHeight};
}

std::optional<Rect> viaTextMarkers(const AXElement& element) {
    std::optional<AXElement> current = element;
    for (int i = 0; i < kMarkerClimb && current; ++i, current = AX::parent(*current)) {
        const auto selected = selectedMarkers(*current);
        if (!selected) continue;
        const AXTextMarker& end = selected->end;
        if (auto previous = marker(*current, end, false)) {
            auto b = bounds(*current, *previous, end);
            if (narrowGlyph(b)) return Rect{b->maxX(), b->y, 1, std::min(b->height, kMaxMarkerCaret)};
        }
        if (auto next = marker(*current, end, true)) {
            auto b = bounds(*current, end, *next);
            if (narrowGlyph(b)) return Rect{b->x, b->y, 1, std::min(b->height, kMaxMarkerCaret)};
        }
        if (auto b = bounds(*current, selected->start, selected->end))
            return Rect{b->x, b->y, 1, std::min(b->height, kMaxMarkerCaret)};
    }
    return std::nullopt;
}

// From the font size a field of its height probably uses and the width of the text before the
// caret in the system font: only for single-line fields.
std::optional<Rect> estimate(const AXElement& element, const Rect& field) {
    if (field.height > kEstimateMaxField) return std::nullopt;
    const auto value = AX::string(element, Attr::value);
    if (!value || value->empty()) return std::nullopt;
    const std::size_t length = text::utf16Length(*value);
    const std::size_t c = caretOffset(element).value_or(length);
    const std::string_view prefix(value->data(), text::byteOffsetOfUtf16(*value, std::min(length, c)));
    const double size = std::min(std::max(field.height * 0.42, 12.0), 17.0);
    const double width = platform::Graphics::current()->textWidth(prefix, size);
    const double lineHeight = std::min(size * 1.35, field.height);
    return Rect{std::min(field.x + 10 + width, field.maxX() - 10), field.midY() - lineHeight / 2, 1, lineHeight};
}

}  // namespace

std::optional<Caret> caret(const AXElement& element) {
    const auto field = frameOf(element);
    const auto believable = [&](const Rect& r) {
        return !field || field->grownBy(kSlackX, kSlackY).contains(Point{r.midX(), r.midY()});
    };
    using Strategy = std::optional<Rect> (*)(const AXElement&);
    const std::pair<Strategy, const char*> strategies[] = {
        {viaRange, "range"}, {viaFieldMarkers, "field marker"}, {viaTextRuns, "text run"}, {viaTextMarkers, "marker"}};
    for (const auto& [measure, via] : strategies)
        if (auto r = measure(element); r && believable(*r)) return Caret{*r, via};
    if (!field) return std::nullopt;
    if (auto r = estimate(element, *field)) return Caret{*r, "estimated"};
    if (auto count = AX::numberOfCharacters(element); count && *count < 2) {
        const double h = std::min(field->height, kEmptyCaret);
        return Caret{{field->x + 12, field->y + (std::min(field->height, kEmptyBand) - h) / 2, 1, h}, "empty field"};
    }
    return std::nullopt;
}

std::optional<double> selectionTop(const AXElement& element) {
    const auto field = frameOf(element);
    const auto ok = [&](const std::optional<Rect>& r) {
        return r && r->height > 1 && r->height < 2000 && (!field || intersects(*r, field->grownBy(kSlackX, kSlackY)));
    };
    if (const auto selection = AX::selectedRange(element); selection && selection->length >= 1)
        if (auto r = AX::boundsForRange(element, *selection); ok(r)) return r->y;
    std::optional<AXElement> current = element;
    for (int i = 0; i < kMarkerClimb && current; ++i, current = AX::parent(*current))
        if (const auto selected = selectedMarkers(*current))
            if (auto r = ax().boundsForTextMarkerRange(*current, *selected); ok(r)) return r->y;
    return std::nullopt;
}

std::optional<AXElement> fieldHoldingSelection(const AXElement& near) {
    std::optional<AXElement> holder = near;
    std::optional<AXTextMarkerRange> selected;
    for (int i = 0; i < kFieldClimb && holder; ++i) {
        if ((selected = selectedMarkers(*holder))) break;
        holder = AX::parent(*holder);
    }
    if (!holder || !selected) return std::nullopt;
    auto element = ax().elementForTextMarker(*holder, selected->start);
    for (int i = 0; i < kFieldClimb && element && *element; ++i) {
        if (std::ranges::find(kFieldRoles, AX::role(*element)) != kFieldRoles.end()) return element;
        element = AX::parent(*element);
    }
    return std::nullopt;
}

std::optional<Rect> primaryScreenFrame() {
    const auto screens = platform::Screens::current()->screens();
    for (const auto& s : screens)
        if (s.frame.x == 0 && s.frame.y == 0) return s.frame;
    if (screens.empty()) return std::nullopt;
    return screens.front().frame;
}

Rect cocoa(Rect r) {
    const auto primary = primaryScreenFrame();
    const double h = primary ? primary->height : 0;
    return {r.x, h - r.y - r.height, r.width, r.height};
}

}  // namespace scrivlet::CaretBounds
