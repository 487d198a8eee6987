#include "desktop/fields/PillPlacement.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/foundation/Log.h"

namespace scrivlet::pill {

namespace {

// Kept from the clip's edges by the centred placements.
constexpr double kInset = 8;
// The pill keeps this far below the clip's top, so the window's title bar stays free.
constexpr double kTopRoom = 30;
// Kept from the clip's edges by the corner placements, and the room a corner keeps on its left.
constexpr double kCornerInset = 12;
constexpr double kCornerLeftRoom = kCornerInset + 52;
// A clip this wide (or high) or less takes no pill.
constexpr double kMinClip = 60;

std::optional<Rect> clipOf(const Rect& window, const Rect& visible) { return intersection(window, visible); }

// The centring rule inside a clip already made.
std::optional<Point> centredIn(const Rect& anchor, double width, const std::optional<Rect>& clip) {
    if (!clip || clip->width <= kMinClip) return std::nullopt;
    const Rect& area = *clip;
    double x = std::max(anchor.midX() - width / 2, area.x + kInset);
    x = std::min(area.maxX() - width - kInset, x);
    double y = anchor.maxY() + 6;
    if (area.maxY() - kTopRoom < y + kBodyHeight) y = anchor.y - 6 - kBodyHeight;
    y = std::max(y, area.y + kInset);
    y = std::min(area.maxY() - kBodyHeight - kInset, y);
    return Point{x, y};
}

}  // namespace

std::string wholeNumber(double v) {
    // Finite values are truncated; anything else (or beyond a whole number's range) reads "?".
    if (!std::isfinite(v) || std::abs(v) >= 9.0e15) return "?";
    return std::to_string(static_cast<std::int64_t>(v));
}

std::string_view name(Mode mode) { return mode == Mode::caret ? "caret" : "selection"; }

std::optional<Rect> inside(const std::optional<Rect>& rect, const Rect& field, std::string_view what) {
    if (!rect) return std::nullopt;
    if (intersects(*rect, field.grownBy(24, 24))) return rect;
    Log::line("pill: " + std::string(what) + " at " + wholeNumber(rect->x) + "," + wholeNumber(rect->y) +
              " is outside its field (" + wholeNumber(field.x) + "," + wholeNumber(field.y) + " " +
              wholeNumber(field.width) + "x" + wholeNumber(field.height) + "); the field's corner instead");
    return std::nullopt;
}

Rect belowHeader(const Rect& window, const Rect& field) {
    const double strip = window.maxY() - field.maxY();
    if (!(strip > 0 && strip <= kHeaderBand) || !(field.maxY() > window.y)) return window;
    Rect cut = window;
    cut.height = std::max(0.0, field.maxY() + kTopRoom - window.y);
    return cut;
}

std::optional<Point> centred(const Rect& anchor, double width, const Rect& window, const Rect& visible) {
    return centredIn(anchor, width, clipOf(window, visible));
}

Dock clearOfField(Point p, double width, const Rect& field, const Rect& window, const Rect& visible) {
    const Dock stay{p, true};
    const auto area = clipOf(window, visible);
    if (!area) return stay;
    const auto f = intersection(field, *area);
    if (!f) return stay;
    const Rect pill{p.x, p.y, width, kBodyHeight};
    // The text runs between the field's top and bottom margins.
    const Rect text{f->x, f->y + 4, f->width, f->height - 8};
    if (!intersects(pill, text)) return stay;
    if (field.maxY() <= area->maxY() && f->height <= 240 && f->maxY() + 4 + kBodyHeight <= area->maxY() - kTopRoom) {
        if (auto above = fieldCorner(field, window, visible, false)) return Dock{above->point, false};
        return stay;
    }
    if (f->maxX() + 6 + width <= area->maxX() - kInset) return Dock{{f->maxX() + 6, p.y}, true};
    if (area->x + kInset <= f->x - 6 - width) return Dock{{f->x - 6, p.y}, false};
    return stay;
}

std::optional<Dock> fieldCorner(const Rect& field, const Rect& window, const Rect& visible, bool terminal) {
    const auto area = clipOf(window, visible);
    if (!area || area->width <= kMinClip || area->height <= kMinClip) return std::nullopt;
    const auto f = intersection(field, *area);
    if (!f) return std::nullopt;
    const double top = area->maxY() - kTopRoom - kBodyHeight;
    double x = 0, y = 0;
    if (terminal) {
        x = f->maxX() - 14;
        y = std::max(f->y + 14, area->y + kCornerInset);
    } else if (f->maxY() + 4 + kBodyHeight <= area->maxY() - kTopRoom) {
        x = f->maxX();
        y = std::max(f->maxY() + 4, area->y + kCornerInset);
    } else {
        x = f->maxX() - 10;
        y = std::max(f->maxY() - 10 - kBodyHeight, area->y + kCornerInset);
    }
    x = std::min(area->maxX() - kCornerInset, std::max(x, area->x + kCornerLeftRoom));
    y = std::min(top, y);
    return Dock{{x, y}, false};
}

Rect stretchedToTop(const Rect& anchor, std::optional<double> top) {
    if (!top || !(anchor.maxY() < *top) || !(*top - anchor.maxY() < 400)) return anchor;
    Rect r = anchor;
    r.height = *top - anchor.y;
    return r;
}

std::optional<Dock> dragTipPlacement(Point tip, double wordWidth, const Rect& window, const Rect& visible) {
    const auto p = centred(Rect{tip.x, tip.y - 8, 1, 16}, wordWidth, window, visible);
    if (!p) return std::nullopt;
    return Dock{*p, true};
}

std::optional<Dock> caretPlacement(const AnchorInputs& in) {
    if (!in.caretAnchor) return fieldCorner(in.field, in.window, in.visible, in.terminal);
    const auto p = centred(*in.caretAnchor, in.fullWidth, in.window, in.visible);
    if (!p) return std::nullopt;
    return clearOfField(*p, in.fullWidth, in.field, in.window, in.visible);
}

std::optional<Dock> corner(PillSpot spot, const Box& box, double width) {
    if (spot == PillSpot::auto_) return std::nullopt;
    const auto r = clipOf(belowHeader(box.window, box.frame), box.visible);
    if (!r || r->width <= kMinClip || r->height <= kMinClip) return std::nullopt;
    const auto f = intersection(box.frame, *r);
    if (!f) return std::nullopt;
    double y = 0;
    if (isAbove(spot)) {
        y = f->maxY() + 4 + kBodyHeight <= r->maxY() - kTopRoom ? f->maxY() + 4 : f->maxY() - 6 - kBodyHeight;
    } else {
        y = r->y + kCornerInset <= f->y - 4 - kBodyHeight ? f->y - 4 - kBodyHeight : f->y + 6;
    }
    y = std::min(std::max(y, r->y + kCornerInset), r->maxY() - kTopRoom - kBodyHeight);
    double x = 0;
    if (isLeft(spot)) {
        x = std::min(std::max(f->x, r->x + kCornerInset), r->maxX() - kCornerInset - width);
    } else {
        x = std::min(std::max(f->maxX(), r->x + kCornerInset + width), r->maxX() - kCornerInset);
    }
    return Dock{{x, y}, isLeft(spot)};
}

std::optional<PillSpot> autoCorner(const Dock& dock, const Box& box, double width) {
    constexpr std::array candidates{PillSpot::aboveRight, PillSpot::belowRight, PillSpot::belowLeft, PillSpot::aboveLeft};
    for (PillSpot spot : candidates) {
        // A corner on the left grows right, one on the right grows left: only like is compared.
        if (isLeft(spot) != dock.growsRight) continue;
        const auto c = corner(spot, box, width);
        if (!c) continue;
        if (std::abs(c->point.x - dock.point.x) < 16 && std::abs(c->point.y - dock.point.y) < 16) return spot;
    }
    return std::nullopt;
}

Placement placement(const Dock& automatic, PillSpot spot, const std::optional<Box>& box, double width) {
    if (spot == PillSpot::auto_ || !box) {
        return {automatic, spot == PillSpot::auto_ && box ? autoCorner(automatic, *box, width) : std::nullopt};
    }
    const auto chosen = corner(spot, *box, width);
    return {chosen.value_or(automatic), std::nullopt};
}

std::string placementDescription(std::string_view bundleID, Mode mode, const std::optional<std::string>& caretVia,
                                 Point at, PillSpot spot) {
    std::string out(bundleID);
    out += mode == Mode::caret ? " tap " : " selection ";
    out += caretVia ? *caretVia : std::string("no caret: field corner");
    out += " \u2192 pill at " + wholeNumber(at.x) + "," + wholeNumber(at.y);
    if (spot != PillSpot::auto_) out += " (" + std::string(rawValue(spot)) + ", chosen)";
    return out;
}

std::string practiceSelectionKey(const Rect& selection) {
    auto decimal = [](double v) {
        std::array<char, 64> buf{};
        const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
        std::string s(buf.data(), ec == std::errc{} ? end : buf.data());
        // A whole number keeps its ".0", as a floating-point number's default form has it.
        if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
        return s;
    };
    return decimal(selection.x) + "," + decimal(selection.y);
}

PracticeOutcome practicePlacement(const LocalField& field, const PracticeInputs& in) {
    PracticeOutcome out;
    if (!field.window) return out;
    const platform::ScreenInfo* screen = nullptr;
    for (const auto& s : in.screens)
        if (intersects(s.frame, field.frame)) {
            screen = &s;
            break;
        }
    if (!screen && !in.screens.empty()) screen = &in.screens.front();
    const std::optional<Rect> clip = screen ? intersection(*field.window, screen->visibleFrame) : field.window;

    Rect target;
    double width = 0;
    if (!field.selection) {
        if (!in.wantCaret) return out;
        target = field.caret.value_or(field.frame);
        out.mode = Mode::caret;
        width = in.fullWidth;
    } else {
        if (!in.pillVisible) {
            // A selection shows the pill only once it has held still for one look.
            const std::string key = practiceSelectionKey(*field.selection);
            if (in.buttonDown || key != in.pendingSelection) {
                out.pendingSelection = key;
                return out;
            }
        }
        target = *field.selection;
        out.mode = Mode::selection;
        width = in.wordWidth;
    }
    if (const auto p = centredIn(target, width, clip)) out.dock = Dock{clip ? pastLabels(*p, width, field.labels, *clip) : *p, true};
    return out;
}

Point pastLabels(Point at, double width, const std::vector<Rect>& labels, const Rect& clip) {
    constexpr double kGap = 6;
    const auto covered = [&](double x) -> const Rect* {
        const Rect pill{x, at.y, width, kBodyHeight};
        for (const auto& label : labels)
            if (intersects(pill, label)) return &label;
        return nullptr;
    };
    if (!covered(at.x)) return at;
    // Each step clears one more label, so as many steps as labels settle it either way.
    double x = at.x;
    for (std::size_t i = 0; i <= labels.size(); ++i) {
        const Rect* label = covered(x);
        if (!label) break;
        x = label->maxX() + kGap;
    }
    if (!covered(x) && x + width <= clip.maxX() - kInset) return {x, at.y};
    x = at.x;
    for (std::size_t i = 0; i <= labels.size(); ++i) {
        const Rect* label = covered(x);
        if (!label) break;
        x = label->x - kGap - width;
    }
    if (!covered(x) && x >= clip.x + kInset) return {x, at.y};
    return at;
}

Point cardOrigin(const Rect& above, double cardBodyWidth, const std::vector<platform::ScreenInfo>& screens) {
    double x = above.maxX() - cardBodyWidth;
    const double y = above.maxY() + 8;
    for (const auto& s : screens) {
        if (!intersects(s.frame, above)) continue;
        x = std::max(x, s.visibleFrame.x + 8);
        x = std::min(x, s.visibleFrame.maxX() - cardBodyWidth - 8);
        break;
    }
    return {x, y};
}

}  // namespace scrivlet::pill
