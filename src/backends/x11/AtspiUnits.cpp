/*
 * Turns what applications report about themselves (toolkit name, text, offsets, roles, states,
 * attributes) into UTF-16 ranges, role names and decisions, and calls an application only through
 * the callbacks in SelectionOps. The offset functions form a chain: toolkitFor picks a unit,
 * cleanText drops the padding, confirmUnit tests the unit against the cleaned text, and the
 * conversions take that text with that unit. Raw text passed to a conversion would shift the
 * positions after each padding character. Nothing is stored here, so the caller carries unit and
 * text from step to step.
 */
#include "backends/x11/AtspiUnits.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <charconv>

#include "core/text/Strings.h"
#include "core/text/Unicode.h"

namespace scrivlet::x11 {
namespace {

constexpr char32_t kPad = 0xFEFF;

// Byte offset of a code-point offset (clamped to the end).
std::size_t byteOfCodePoint(std::string_view text, long offset) {
    // A zero or negative offset runs no step and gives 0; one past the end stops at text.size(),
    // so the result can go straight into substr or utf16Offset.
    std::size_t i = 0;
    for (long n = 0; n < offset && i < text.size(); ++n) text::nextScalar(text, i);
    return i;
}

}  // namespace

// The name is matched without regard to case. A toolkit that matches no branch keeps the defaults,
// code points and no quirks, and Chromium keeps that unit too, with only its flag set.
Toolkit toolkitFor(std::string_view name, std::string_view version) {
    std::string n = text::asciiLower(name);
    Toolkit t;
    if (n == "qt" || n.starts_with("qt")) {
        t.unit = OffsetUnit::utf16;
    } else if (n.find("libreoffice") != std::string::npos || n == "soffice" || n == "vcl") {
        t.unit = OffsetUnit::utf16;
    } else if (n == "gecko") {
        t.unit = OffsetUnit::geckoUtf16;
    } else if (n == "chromium") {
        t.chromium = true;
    } else if (n == "gtk") {
        t.gtk4 = version.starts_with("4");
    }
    return t;
}

std::string cleanText(std::string_view raw, OffsetUnit unit) {
    if (unit != OffsetUnit::geckoUtf16) return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    // Tracks the character before the current one, dropped pads included. After an emoji followed
    // by two U+FEFF, the first is dropped and the second stays, since its predecessor is then
    // U+FEFF itself.
    char32_t previous = 0;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t start = i;
        char32_t c = text::nextScalar(raw, i);
        if (!(c == kPad && previous > 0xFFFF)) out.append(raw.substr(start, i - start));
        previous = c;
    }
    return out;
}

bool hasAstral(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (text::nextScalar(text, i) > 0xFFFF) return true;
    return false;
}

// With a character outside the basic plane the two lengths differ, so a count can match only one
// of them. For "a😀" a count of 3 means UTF-16 and 2 means code points; any other count, such as
// one taken while the text was changing, leaves the unit alone.
OffsetUnit confirmUnit(OffsetUnit unit, std::string_view text, std::optional<long> characterCount) {
    if (!characterCount || !hasAstral(text)) return unit;
    auto count = static_cast<std::size_t>(std::max(0L, *characterCount));
    // Gecko keeps its own unit, because cleanText drops the padding for that value and not for
    // plain utf16.
    if (count == text::utf16Length(text)) return unit == OffsetUnit::geckoUtf16 ? unit : OffsetUnit::utf16;
    if (count == text::scalarCount(text)) return OffsetUnit::codePoints;
    return unit;
}

// In "a😀b", code-point offset 2 is byte 5 and becomes UTF-16 offset 3. The other two units already
// count UTF-16 and are only clamped.
std::size_t toUtf16(std::string_view text, long offset, OffsetUnit unit) {
    if (offset <= 0) return 0;
    if (unit == OffsetUnit::codePoints) return text::utf16Offset(text, byteOfCodePoint(text, offset));
    return std::min(static_cast<std::size_t>(offset), text::utf16Length(text));
}

// The result is indexed by toolkit offset and starts with offset 0, so an empty text gives {0}.
// For "a😀b" code points give {0, 1, 3, 4} and UTF-16 gives {0, 1, 2, 3, 4}.
std::vector<std::size_t> utf16Offsets(std::string_view text, OffsetUnit unit) {
    std::vector<std::size_t> out{0};
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = text::nextScalar(text, i) > 0xFFFF ? 2 : 1;
        for (std::size_t k = 0; k < n; ++k) {
            ++units;
            // In code points, only the last unit of a character ends a toolkit offset; in UTF-16
            // the middle of a surrogate pair is an offset too and needs its own entry.
            if (unit != OffsetUnit::codePoints || k + 1 == n) out.push_back(units);
        }
    }
    return out;
}

// The inverse of toUtf16: in "a😀b", UTF-16 offset 3 covers 5 bytes, which hold 2 code points.
long fromUtf16(std::string_view text, std::size_t offset, OffsetUnit unit) {
    std::size_t clamped = std::min(offset, text::utf16Length(text));
    if (unit != OffsetUnit::codePoints) return static_cast<long>(clamped);
    return static_cast<long>(text::scalarCount(text.substr(0, text::byteOffsetOfUtf16(text, clamped))));
}

// Both ends are clamped before the subtraction and keep their order, so the length can't wrap
// below zero: 1 to 9 over "ab" gives start 1, length 1.
std::optional<Range16> rangeToUtf16(std::string_view text, long start, long end, OffsetUnit unit) {
    if (start < 0 || end < start) return std::nullopt;
    std::size_t s = toUtf16(text, start, unit);
    std::size_t e = toUtf16(text, end, unit);
    return Range16{s, e - s};
}

// A caret beyond the text means text and caret don't belong together, so there is no answer. The
// stretch before the caret is tried first: in "abcabc" with caret 3 and "abc" selected, both sides
// match and the answer is start 0, length 3.
std::optional<Range16> selectionFromCaret(std::string_view text, std::size_t caret16, std::string_view selected) {
    std::size_t length = text::utf16Length(selected);
    std::size_t total = text::utf16Length(text);
    if (caret16 > total) return std::nullopt;
    if (length == 0) return Range16{caret16, 0};
    auto matches = [&](std::size_t start) {
        std::size_t b = text::byteOffsetOfUtf16(text, start);
        std::size_t e = text::byteOffsetOfUtf16(text, start + length);
        return text.substr(b, e - b) == selected;
    };
    // The length test comes first because caret16 - length is unsigned and would wrap to a huge
    // offset.
    if (caret16 >= length && matches(caret16 - length)) return Range16{caret16 - length, length};
    if (caret16 + length <= total && matches(caret16)) return Range16{caret16, length};
    return std::nullopt;
}

// An absent result means the role has no name here. A new case that looks at multiLine or editable
// needs no change elsewhere, as roleNameReadsStates finds it by trying the states.
std::optional<std::string> roleName(const RoleInput& in) {
    switch (in.role) {
        case ATSPI_ROLE_PASSWORD_TEXT: return "AXSecureTextField";
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_PARAGRAPH:
        case ATSPI_ROLE_EDITBAR:
            return in.multiLine ? "AXTextArea" : "AXTextField";
        // An editable heading is a paragraph of its document: the caret in one is in that paragraph,
        // not in the next one a search would find (a web editor tells its kind apart by its tag). A
        // page's own headings, named by their words, are no fields.
        case ATSPI_ROLE_HEADING:
            if (!in.editable) return std::nullopt;
            return in.multiLine ? "AXTextArea" : "AXTextField";
        case ATSPI_ROLE_TERMINAL: return "AXTextArea";
        case ATSPI_ROLE_COMBO_BOX: return "AXComboBox";
        case ATSPI_ROLE_DOCUMENT_WEB: return "AXWebArea";
        case ATSPI_ROLE_PANEL:
        case ATSPI_ROLE_SECTION:
        case ATSPI_ROLE_FILLER:
            return "AXGroup";
        case ATSPI_ROLE_STATIC:
        case ATSPI_ROLE_LABEL: return "AXStaticText";
        case ATSPI_ROLE_LINK: return "AXLink";
        // A rich field's lists and images: read as blocks of their own, and an image as an object
        // a paste of words cannot put back.
        case ATSPI_ROLE_LIST: return "AXList";
        case ATSPI_ROLE_LIST_ITEM: return "AXListItem";
        case ATSPI_ROLE_IMAGE: return "AXImage";
        // A document's comment, anchored in a paragraph's text by an object character.
        case ATSPI_ROLE_COMMENT: return "AXComment";
        // A mail's quoted thread in a rich field: never the user's draft.
        case ATSPI_ROLE_BLOCK_QUOTE: return "AXBlockQuote";
        case ATSPI_ROLE_APPLICATION: return "AXApplication";
        case ATSPI_ROLE_FRAME:
        case ATSPI_ROLE_WINDOW:
        case ATSPI_ROLE_DIALOG: return "AXWindow";
        case ATSPI_ROLE_PUSH_BUTTON: return "AXButton";
        case ATSPI_ROLE_SCROLL_PANE: return "AXScrollArea";
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_DOCUMENT_FRAME: return in.editable ? "AXTextArea" : "AXGroup";
        default: return std::nullopt;
    }
}

bool roleNameReadsStates(int role) {
    // Asked of the names themselves, so that a role given a state-dependent name is read with its
    // states without a second list to keep in step.
    const auto plain = roleName({role});
    // Tries the four combinations of the two states against the role alone. A heading has no name
    // by itself but becomes "AXTextField" when editable, so it answers true; a link answers false.
    // A state added to RoleInput must join these loops.
    for (bool multiLine : {false, true})
        for (bool editable : {false, true})
            if (roleName({role, multiLine, editable}) != plain) return true;
    return false;
}

bool isPasswordRole(int role) { return role == ATSPI_ROLE_PASSWORD_TEXT; }

// Each known attribute overwrites its field, so of two that set the same one the later wins.
// Unknown names leave the style as it was.
void addToStyle(RunStyle& style, std::string_view name, std::string_view value) {
    const std::string v = text::asciiLower(text::trim(value));
    if (name == "weight" || name == "font-weight") {
        long weight = 0;
        const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), weight);
        // The number must fill the whole value: "700" is bold and "400" is not, while "bold" fails
        // to parse and is compared as a word.
        style.bold = (error == std::errc() && end == v.data() + v.size()) ? weight >= 600 : (v == "bold" || v == "bolder");
    } else if (name == "style" || name == "font-style") {
        style.italic = v == "italic" || v.starts_with("oblique");
    } else if (name == "underline" || name == "text-underline-style" || name == "text-underline-type") {
        // GTK marks misspelt words with an "error" underline of its own.
        style.underline = !v.empty() && v != "none" && v != "false" && v != "error";
    }
}

// The order matters: setting the caret first collapses old ranges, so the added one ends up alone.
// A failure after that step can leave the caret moved, so `failed` doesn't mean the selection is
// unchanged.
SelectionSet setSelection(const Toolkit& toolkit, long start, long end, const SelectionOps& ops) {
    if (toolkit.gtk4) return SelectionSet::notSettable;
    if (start < 0 || end < start) return SelectionSet::failed;
    if (!ops.setCaret(start)) return SelectionSet::failed;
    if (end == start) return SelectionSet::done;  // a caret: no range to add
    if (!ops.addSelection(start, end)) return SelectionSet::failed;
    auto count = ops.selectionCount();
    // A missing count is a failure as well, since a single range was not confirmed.
    return count && *count == 1 ? SelectionSet::done : SelectionSet::failed;
}

std::optional<std::size_t> pickFocusClaim(const std::vector<FocusClaim>& claims) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < claims.size(); ++i) {
        const FocusClaim& c = claims[i];
        if (!c.states.showing) continue;
        if (best) {
            const FocusClaim& b = claims[*best];
            // When just one of the two is editable, the claim is skipped if it isn't the editable
            // one; otherwise it is skipped if it is shallower. An equal depth replaces the best,
            // which lets the later one win: a plain claim at depth 5 followed by two editable ones
            // at depth 3 gives index 2.
            if (c.states.editable != b.states.editable ? !c.states.editable : c.depth < b.depth) continue;
        }
        best = i;
    }
    return best;
}

}  // namespace scrivlet::x11
