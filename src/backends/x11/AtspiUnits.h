#pragma once
// What the accessibility backend decides without talking to any application, kept apart so it
// is tested without a display: the offset unit of each toolkit and the conversion to UTF-16,
// Gecko's padding characters, the role table, and the selection rules the toolkits' faults ask for.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"

namespace scrivlet::x11 {

// What a toolkit counts text offsets in.
enum class OffsetUnit {
    codePoints,  // GTK, Chromium, VTE (and what the interface documents)
    utf16,       // Qt, LibreOffice
    geckoUtf16,  // Gecko: UTF-16, by padding every character outside the basic plane with U+FEFF
};

struct Toolkit {
    OffsetUnit unit = OffsetUnit::codePoints;
    bool gtk4 = false;      // values not settable (its set drops the undo history); selection sets never answer
    bool chromium = false;  // its selection is wrong after a character outside the basic plane
};

// From the application's toolkit name and version.
Toolkit toolkitFor(std::string_view name, std::string_view version);

// The text as the program sees it: Gecko's U+FEFF right after a character outside the basic plane
// is dropped; any other U+FEFF stays.
std::string cleanText(std::string_view raw, OffsetUnit unit);

// Whether the text holds a character outside the basic plane: only then can the units differ,
// and only then is the toolkit's character count worth asking for.
bool hasAstral(std::string_view text);

// The unit confirmed against the text (already cleaned): when it holds a character outside the
// basic plane, a character count equal to its UTF-16 length means UTF-16 and one equal to its
// code-point count means code points; otherwise the toolkit's unit stands.
OffsetUnit confirmUnit(OffsetUnit unit, std::string_view text, std::optional<long> characterCount);

// Offsets between the toolkit's unit and UTF-16, over the (cleaned) text; clamped to its length.
std::size_t toUtf16(std::string_view text, long offset, OffsetUnit unit);
long fromUtf16(std::string_view text, std::size_t offset, OffsetUnit unit);
// The UTF-16 offset of every toolkit offset from 0 to the text's end, for a read that converts
// many offsets: one walk of the text instead of one a conversion.
std::vector<std::size_t> utf16Offsets(std::string_view text, OffsetUnit unit);
// A toolkit range [start, end) as UTF-16; absent when start > end or either is negative.
std::optional<Range16> rangeToUtf16(std::string_view text, long start, long end, OffsetUnit unit);

// Chromium's selection read: the stretch of the selected text's length ending, else starting, at
// the caret (UTF-16), answered only where the text there is the selected text.
std::optional<Range16> selectionFromCaret(std::string_view text, std::size_t caret16, std::string_view selected);

// The role name of an element, from its AT-SPI role and states.
struct RoleInput {
    int role = 0;  // AtspiRole
    bool multiLine = false;
    bool editable = false;
};
std::optional<std::string> roleName(const RoleInput& in);
// Whether an element's states can change its role name. For every other role the name comes from
// the role alone, and reading the states (a round trip to the application) is skipped.
bool roleNameReadsStates(int role);

// The styling of one attribute run, from its text attributes as the toolkits name them (GTK,
// Chromium and LibreOffice "weight", "style", "underline"; Gecko and Qt's CSS names
// "font-weight", "font-style", "text-underline-style"). A spelling mark is no underline.
struct RunStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const RunStyle&) const = default;
};
void addToStyle(RunStyle& style, std::string_view name, std::string_view value);
bool isPasswordRole(int role);

// Sets a selection the one way every toolkit keeps to exactly one range: the caret (collapsing
// every range) then one added range, then a count of the ranges. `ops` are the element's calls,
// in toolkit units.
struct SelectionOps {
    std::function<bool(long)> setCaret;
    std::function<bool(long, long)> addSelection;
    std::function<std::optional<int>()> selectionCount;
};
enum class SelectionSet { done, notSettable, failed };
SelectionSet setSelection(const Toolkit& toolkit, long start, long end, const SelectionOps& ops);

// The search for the element that has the focus. Several may claim it at once: GTK 3 marks a
// label's link as focused while the label is not, and some editors mark the container above the
// text, and a status bar that is not on screen, as well as the text itself. A claim that is not
// showing is none; of the others an editable one wins, then the deepest, the later in the tree's
// order of equals.
struct FocusStates {
    bool focused = false;
    bool showing = false;
    bool editable = false;
};
struct FocusClaim {
    FocusStates states;
    int depth = 0;  // below the application
};
// The index of the claim that has the focus; none when no claim is showing.
std::optional<std::size_t> pickFocusClaim(const std::vector<FocusClaim>& claims);

// The tree the walk below reads: each node `children` hands out is a reference of the caller's,
// given back through `release` unless it is the answer (the root is never released).
template <class Node>
struct FocusTree {
    std::function<FocusStates(Node)> states;
    std::function<std::vector<Node>(Node)> children;
    std::function<void(Node)> release;
};

// A bounded pre-order walk under `root` (at most `budget` nodes read, `maxDepth` deep and
// `maxClaims` claims) for the element that has the focus (pickFocusClaim). It goes on below an
// element that claims the focus, as the focused text may sit in a focused container, and into a
// child only when it is showing or claims the focus.
template <class Node>
std::optional<Node> findFocusedNode(Node root, const FocusTree<Node>& tree, int budget, int maxDepth,
                                    std::size_t maxClaims = 16) {
    struct Item {
        Node node;
        int depth;
        FocusStates states;
    };
    std::vector<Item> stack{{root, 0, {}}};
    std::vector<Item> claims;
    while (!stack.empty()) {
        Item item = std::move(stack.back());
        stack.pop_back();
        const bool owned = item.depth > 0;
        if (claims.size() >= maxClaims || budget-- <= 0 || item.depth > maxDepth) {
            if (owned) tree.release(item.node);
            continue;
        }
        std::vector<Item> kids;
        for (Node child : tree.children(item.node)) {
            const FocusStates states = tree.states(child);
            if (states.showing || states.focused)
                kids.push_back({child, item.depth + 1, states});
            else
                tree.release(child);
        }
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(std::move(*it));
        if (owned && item.states.focused)
            claims.push_back(std::move(item));
        else if (owned)
            tree.release(item.node);
    }
    std::vector<FocusClaim> judged;
    for (const auto& c : claims) judged.push_back({c.states, c.depth});
    const auto chosen = pickFocusClaim(judged);
    for (std::size_t i = 0; i < claims.size(); ++i)
        if (i != chosen) tree.release(claims[i].node);
    if (!chosen) return std::nullopt;
    return claims[*chosen].node;
}

}  // namespace scrivlet::x11
