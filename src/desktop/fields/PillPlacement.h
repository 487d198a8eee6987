#pragma once
// Where the typing pill stands, as plain arithmetic over rectangles: beside a selection, the
// caret or the end of a terminal drag; clear of a field's text; in one of the field's corners;
// beside the program's own practice field; and where its menu card opens above it.
//
// Every rectangle and point here is in screen points with the origin at the bottom left of the
// primary screen, y growing upwards (screens, the mouse and the pill's own windows). A placement is
// the pill body's bottom corner it grows away from: its bottom-left corner when it grows right, its
// bottom-right corner when it grows left. The body is kBodyHeight high. A clip of zero area counts
// as no clip, and a rectangle that only touches another does not intersect it.
//
// Nothing here touches a window; apart from the one log line of `inside`, nothing here has effects,
// so the probe's thread and the main thread both call it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"

namespace scrivlet::pill {

// The pill body's height.
inline constexpr double kBodyHeight = 26;

// Where the pill stands: by selected text (its resting look is the word) or by the caret (its
// resting look is the key caps).
enum class Mode { selection, caret };
std::string_view name(Mode mode);  // "selection", "caret"

// A coordinate as the pill's log lines and keys write it: truncated to a whole number ("?" when it
// is not a finite number a whole number can hold).
std::string wholeNumber(double v);

// A placement of the pill body.
struct Dock {
    Point point;
    bool growsRight = true;

    bool operator==(const Dock&) const = default;
};

// The field's frame, the window rectangle the pill is clipped to and the visible frame of the
// field's screen, which the corner placements need.
struct Box {
    Rect frame;
    Rect window;
    Rect visible;

    bool operator==(const Box&) const = default;
};

// The program's own practice field (the onboarding page), as the page reports it while it shows:
// the field's frame, its selection and caret rectangles when it has them, the frame of the window
// holding it (none while it is in no window), the name to show for the program, the writing mode
// of the practice and the page's own labels around the field, which the pill keeps clear of.
struct LocalField {
    Rect frame;
    std::optional<Rect> selection;
    std::optional<Rect> caret;
    std::optional<Rect> window;
    std::string appName;
    RewriteMode mode = RewriteMode::generic;
    std::vector<Rect> labels;

    bool operator==(const LocalField&) const = default;
};

// --- the window's header

// The window's title bar, header bar and tool bars hold buttons the pill must not cover. When the
// strip between the field's top and the window's top is no more than kHeaderBand points, that strip
// is taken as the header, and the window the placements clip to is cut down so that no placement
// rises above the field's top (the room they keep under a clip's top falls on the field's top);
// otherwise, and for a field whose top lies outside the window, the window as it is.
inline constexpr double kHeaderBand = 120;
Rect belowHeader(const Rect& window, const Rect& field);

// --- the automatic placement (run by the probe)

// The rectangle when it comes within 24 points of the field; otherwise none and the log line
// "pill: <what> at x,y is outside its field (x,y wxh); the field's corner instead". No rectangle:
// none, nothing logged.
std::optional<Rect> inside(const std::optional<Rect>& rect, const Rect& field, std::string_view what);

// The pill centred 6 points above the anchor (6 points below it when it would come within 30 points
// of the clip's top), kept 8 points inside the clip window ∩ visible; growing right. None when the
// clip is null or 60 points wide or less.
std::optional<Point> centred(const Rect& anchor, double width, const Rect& window, const Rect& visible);

// A centred pill that would cover the field's text moves above the field (a field up to 240 points
// high with room above it), else beside it, right or left, where there is room; otherwise it stays.
Dock clearOfField(Point centred, double width, const Rect& field, const Rect& window, const Rect& visible);

// The field's corner, growing left: inside its bottom-right corner in a terminal; else 4 points
// above its top-right corner when there is room above it, else inside its top-right corner. None
// when the clip is null or 60 points wide or high or less, or the field lies outside it.
std::optional<Dock> fieldCorner(const Rect& field, const Rect& window, const Rect& visible, bool terminal);

// What the anchor placements work from; rectangles in screen points.
struct AnchorInputs {
    Rect field;
    Rect window;
    Rect visible;
    bool terminal = false;
    double wordWidth = 0;
    double fullWidth = 0;
    std::optional<Rect> caretAnchor;  // the caret, already kept at its field
    std::optional<Rect> selection;    // the selection's rectangle as measured (kept here with `inside`)
    std::optional<Point> dragTip;
};

// Beside selected text: the caret anchor, else the selection's rectangle when it lies at its field,
// else (terminals) the drag tip; stretched up to the selection's top when that is less than 400
// points above; cleared of the field outside terminals. No anchor: the field's corner.
// `selectionTop` answers the selection's top edge in screen points (the maximum y); it is asked
// only when there is an anchor.
template <class SelectionTop>
std::optional<Dock> selectionPlacement(const AnchorInputs& in, SelectionTop&& selectionTop);
// A terminal's drag tip without a selection: centred on the tip, growing right, never cleared.
std::optional<Dock> dragTipPlacement(Point tip, double wordWidth, const Rect& window, const Rect& visible);
// At the caret: centred over the caret anchor and cleared of the field; without one (always in a
// terminal) the field's corner.
std::optional<Dock> caretPlacement(const AnchorInputs& in);

// The stretch of an anchor up to a selection top `top` (screen points): the anchor grown upwards to
// it when it lies above the anchor by less than 400 points, else the anchor unchanged.
Rect stretchedToTop(const Rect& anchor, std::optional<double> top);

// --- the controller's side

// The pill in one corner of the field, growing away from the corner's side: above-corners 4 points
// over the field (inside its top when there is no room), below-corners 4 points under it (inside
// its bottom when there is no room), 12 points inside the clip. None for `auto_`, a clip 60 points
// or less in either direction, and a field outside the clip. The clip leaves out the window's header
// (`belowHeader`).
std::optional<Dock> corner(PillSpot spot, const Box& box, double width);

// The corner the automatic placement already stands in (within 16 points on both axes), checked
// above right, below right, below left, above left; a left corner only for a dock that grows right,
// a right corner only for one that grows left.
std::optional<PillSpot> autoCorner(const Dock& dock, const Box& box, double width);

// The pill's placement for an answer of the probe: the automatic dock, or the chosen corner when
// one is chosen, there is a box and the corner can be placed. `autoCorner` is set only for the
// automatic choice with a box.
struct Placement {
    Dock dock;
    std::optional<PillSpot> autoCorner;

    bool operator==(const Placement&) const = default;
};
Placement placement(const Dock& automatic, PillSpot spot, const std::optional<Box>& box, double width);

// The placement's description for the log line "pill: placed by …": the bundle identifier, "tap"
// or "selection", how the caret was measured (or "no caret: field corner"), "→ pill at x,y" and,
// for a chosen corner, " (<spot>, chosen)".
std::string placementDescription(std::string_view bundleID, Mode mode, const std::optional<std::string>& caretVia,
                                 Point at, PillSpot spot);

// --- the practice field of the program's own window

struct PracticeInputs {
    std::vector<platform::ScreenInfo> screens;  // primary first
    bool wantCaret = false;                     // a tap asked for the pill at the caret
    bool pillVisible = false;
    bool buttonDown = false;  // the left mouse button is held
    std::optional<std::string> pendingSelection;
    double fullWidth = 0;
    double wordWidth = 0;
};
struct PracticeOutcome {
    // Where the pill goes, growing right; none: hide it if nobody hovers it.
    std::optional<Dock> dock;
    Mode mode = Mode::caret;
    // A new value for the controller's pending selection key, when it changes.
    std::optional<std::string> pendingSelection;
};
// By the practice field's selection once it has held still (the key is the selection's origin),
// else at its caret (or its frame) while a tap asks for the caret; centred above (or below) the
// target inside the window ∩ the visible frame of the field's screen; moved along its row past the
// page's labels it would cover, to the right where there is room, else to the left, else left
// where it is.
PracticeOutcome practicePlacement(const LocalField& field, const PracticeInputs& in);
// The pill of `width` at `at` moved along its row clear of the labels, 6 points from them, inside
// the clip (8 points in), as the practice placement does; `at` itself when no label is in the way
// or neither side has room.
Point pastLabels(Point at, double width, const std::vector<Rect>& labels, const Rect& clip);
// The practice field's selection key: its minimum x and y in decimal, joined by ",".
std::string practiceSelectionKey(const Rect& selection);

// --- the menu card

// The origin of the card's body above the pill body `above`: its right edge on the pill's, 8 points
// above it, kept 8 points inside the visible frame of the first screen whose frame meets `above`
// (left and right only: the card always opens above the pill).
Point cardOrigin(const Rect& above, double cardBodyWidth, const std::vector<platform::ScreenInfo>& screens);

// --- template bodies

template <class SelectionTop>
std::optional<Dock> selectionPlacement(const AnchorInputs& in, SelectionTop&& selectionTop) {
    std::optional<Rect> anchor = in.caretAnchor;
    if (!anchor) anchor = inside(in.selection, in.field, "selection");
    if (!anchor && in.terminal && in.dragTip) anchor = Rect{in.dragTip->x, in.dragTip->y - 8, 1, 16};
    if (!anchor) return fieldCorner(in.field, in.window, in.visible, in.terminal);
    const Rect r = stretchedToTop(*anchor, selectionTop());
    const auto p = centred(r, in.wordWidth, in.window, in.visible);
    if (!p) return std::nullopt;
    if (in.terminal) return Dock{*p, true};
    return clearOfField(*p, in.wordWidth, in.field, in.window, in.visible);
}

}  // namespace scrivlet::pill
