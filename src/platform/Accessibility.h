#pragma once
// Other applications' interface as an accessibility tree: the only way field reading, the
// write-back, the typing pill and the diagnostics look into another application.
//
// Conventions every backend keeps:
// - Roles, subroles and attribute names are the program's own names ("AXTextField",
//   "AXTextArea", "AXStaticText", "AXWebArea", "AXGroup", "AXSecureTextField", "AXLink",
//   "AXComboBox", "AXApplication"; "AXValue", "AXTitle", ...). A backend maps its toolkit's roles
//   onto these.
// - Text ranges are UTF-16 code units (Range16) and strings UTF-8, whatever the toolkit counts in.
// - Positions, sizes and range bounds are screen points with the origin at the top left.
// - Every operation may fail: it then answers absent (or an empty list, or false) and never
//   throws. A call into an application that does not answer returns after the element's
//   messaging time-out, as a failure.
// - Every operation may be called from any thread and blocks it while the application answers.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/Handle.h"

namespace scrivlet::platform {

struct AXElementTag;
struct AXTextMarkerTag;
// An element of another application's tree (or of this program's own). Null when absent.
using AXElement = Handle<AXElementTag>;
// A position in a web area's text, for backends that offer text markers.
using AXTextMarker = Handle<AXTextMarkerTag>;

struct AXTextMarkerRange {
    AXTextMarker start;
    AXTextMarker end;
};

// One run of an attributed text: its range (UTF-16 units, relative to the text asked for), the
// link it carries (an absolute address, or the value's own text), every attribute key on it, and
// the styling a rewrite must keep (a bold weight, an italic or oblique face, an underline). Where
// the application tells them, `values` holds every attribute with its value, sorted by key: two
// runs side by side with the same values are split by something in the text that is not styling.
struct AXTextRun {
    Range16 range;
    std::optional<std::string> link;
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, std::string>> values;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// The attributed text of a range: its characters and its runs in order, or the interface's
// error code when the application refused (`error` is 0 on success).
struct AXAttributedText {
    std::string text;
    std::vector<AXTextRun> runs;
    int error = 0;
};

// The two per-application switches that make web content expose its tree.
enum class AXAppSwitch { manualAccessibility, enhancedUserInterface };

class Accessibility {
public:
    virtual ~Accessibility() = default;

    // --- elements and the messaging time-out
    // The application element of a process (null when there is no such process).
    virtual AXElement application(std::int32_t pid) = 0;
    // How long a call through this element may wait for its application: 2.0 s for rewrites.
    virtual void setMessagingTimeout(const AXElement& element, Seconds timeout) = 0;
    // Whether the two handles name the same element.
    virtual bool isEqual(const AXElement& a, const AXElement& b) = 0;
    // The process the element belongs to.
    virtual std::optional<std::int32_t> pid(const AXElement& element) = 0;

    // --- attributes
    // A text-valued attribute ("AXRole", "AXSubrole", "AXValue", "AXTitle", "AXDescription",
    // "AXPlaceholderValue", "AXHelp", "AXSelectedText", ...). An empty text answers "". Absent
    // when missing, unreadable or not text.
    virtual std::optional<std::string> string(const AXElement& element, std::string_view attribute) = 0;
    // An address-valued attribute ("AXURL") as its absolute address text.
    virtual std::optional<std::string> url(const AXElement& element, std::string_view attribute) = 0;
    // The names of the attributes the element lists.
    virtual std::vector<std::string> attributeNames(const AXElement& element) = 0;
    // Whether the attribute can be set.
    virtual bool isSettable(const AXElement& element, std::string_view attribute) = 0;
    // Whether the element takes typed text (the toolkit's editable state), whatever its role and
    // whether its value can be set; false where the backend cannot tell.
    virtual bool isEditable(const AXElement& /*element*/) { return false; }
    // Whether the element shows on screen (none where the backend cannot tell): a toolkit may keep
    // hidden elements in the tree for a while, ahead of the ones that replaced them.
    virtual std::optional<bool> isShowing(const AXElement& /*element*/) { return std::nullopt; }

    // --- the tree
    virtual std::vector<AXElement> children(const AXElement& element) = 0;  // "AXChildren"
    virtual std::optional<AXElement> parent(const AXElement& element) = 0;   // "AXParent"
    virtual std::optional<AXElement> window(const AXElement& element) = 0;   // "AXWindow"
    // The application's "AXFocusedWindow" and "AXFocusedUIElement".
    virtual std::optional<AXElement> focusedWindow(const AXElement& application) = 0;
    virtual std::optional<AXElement> focusedElement(const AXElement& application) = 0;
    // The element the application's focus was last seen on (its last focus event, or the element
    // focusedElement last found), as an identity two looks at the same element share; none where
    // the layer follows no focus of the application. Asks nothing of the application: any thread,
    // at once, so a key can wait for it.
    virtual std::optional<std::uintptr_t> focusMark(std::int32_t /*pid*/) { return std::nullopt; }

    // --- text and geometry
    virtual std::optional<Range16> selectedRange(const AXElement& element) = 0;  // "AXSelectedTextRange"
    virtual bool setSelectedRange(const AXElement& element, Range16 range) = 0;
    // The caret's offset, whatever is selected (a terminal's caret is its cursor); none where the
    // element has no caret or the layer cannot tell.
    virtual std::optional<std::size_t> caretOffset(const AXElement& /*element*/) { return std::nullopt; }
    virtual std::optional<std::size_t> numberOfCharacters(const AXElement& element) = 0;
    virtual std::optional<Point> position(const AXElement& element) = 0;  // "AXPosition"
    virtual std::optional<Size> size(const AXElement& element) = 0;       // "AXSize"
    // Both as one rectangle; absent unless both are read. A backend that reads them in one call
    // answers it so.
    virtual std::optional<Rect> frame(const AXElement& element) {
        const auto at = position(element);
        if (!at) return std::nullopt;
        const auto extent = size(element);
        if (!extent) return std::nullopt;
        return Rect{at->x, at->y, extent->width, extent->height};
    }
    // The screen rectangle of a text range ("AXBoundsForRange").
    virtual std::optional<Rect> boundsForRange(const AXElement& element, Range16 range) = 0;
    // The attributed text of a range ("AXAttributedStringForRange"); absent when the element has
    // none at all.
    virtual std::optional<AXAttributedText> attributedText(const AXElement& element, Range16 range) = 0;
    // The text of a range of the element's value ("AXStringForRange"), cut to the value's end;
    // absent when the value cannot be read or the range starts past its end. A backend that can
    // read a range alone answers it without the rest of the text; this one reads the value.
    virtual std::optional<std::string> stringForRange(const AXElement& element, Range16 range);
    // The child object an object replacement character (U+FFFC) of the element's text stands
    // for, found through the link the text itself gives at that UTF-16 offset; absent where the
    // backend cannot tell which child it is (the caller then must not guess by order).
    virtual std::optional<AXElement> objectAt(const AXElement& /*element*/, std::size_t /*offset*/) { return std::nullopt; }

    // --- writing
    // Sets "AXValue" to the whole text; false when refused.
    virtual bool setValue(const AXElement& element, std::string_view value) = 0;
    // Sets one of the switches on an application element; answers the status code (0: accepted).
    virtual int setAppSwitch(const AXElement& application, AXAppSwitch which, bool on) = 0;

    // --- text markers (web areas). A backend without them keeps these defaults: absent.
    virtual std::optional<AXTextMarkerRange> selectedTextMarkerRange(const AXElement&) { return std::nullopt; }
    virtual std::optional<AXTextMarkerRange> textMarkerRange(const AXElement& /*of element*/) { return std::nullopt; }
    virtual std::optional<AXTextMarker> nextTextMarker(const AXElement&, const AXTextMarker&) { return std::nullopt; }
    virtual std::optional<AXTextMarker> previousTextMarker(const AXElement&, const AXTextMarker&) { return std::nullopt; }
    virtual std::optional<Rect> boundsForTextMarkerRange(const AXElement&, const AXTextMarkerRange&) { return std::nullopt; }
    virtual std::optional<std::string> stringForTextMarkerRange(const AXElement&, const AXTextMarkerRange&) {
        return std::nullopt;
    }
    virtual std::optional<AXElement> elementForTextMarker(const AXElement&, const AXTextMarker&) { return std::nullopt; }

    // --- batches
    // Runs work, whose calls read applications, where those calls cost least, and returns once it
    // has run. A backend that serves every call on a thread of its own runs it there, so its calls
    // make no hop each; elsewhere it runs at once on the caller's thread. A batch is one look: a
    // backend may answer a field's text and states read again inside it from their first read,
    // until a write inside the batch.
    virtual void batch(const std::function<void()>& work) { work(); }

    // --- trust
    // Whether this program may read other applications.
    virtual bool isTrusted() = 0;
    // Asks for the permission (the desktop may show its own prompt); answers the trust now.
    virtual bool requestTrust() = 0;
    // Opens the desktop's accessibility settings.
    virtual void openAccessibilitySettings() = 0;

    // How many calls made on the calling thread waited out their time-out (the application did
    // not answer), since the thread began: a reader that must stop at the first such call compares
    // the count before and after. Backends report each through noteTimedOut(), on the caller's
    // thread.
    static std::uint64_t timedOutCalls();
    static void noteTimedOut();
    // Sets the calling thread's count: a backend that runs a caller's batch on a thread of its own
    // gives that thread the caller's count while the batch runs and hands the caller back its own,
    // so that a reader comparing counts across a batch sees the calls inside it.
    static void setTimedOutCalls(std::uint64_t count);

    // The installed backend, or the stand-in that answers absent to everything.
    static std::shared_ptr<Accessibility> current();
    static void install(std::shared_ptr<Accessibility> accessibility);  // nullptr: none
};

// Every attribute name the layer knows, for backends and fixtures that keep tables of them.
namespace AXAttribute {
inline constexpr std::string_view role = "AXRole";
inline constexpr std::string_view subrole = "AXSubrole";
inline constexpr std::string_view value = "AXValue";
inline constexpr std::string_view title = "AXTitle";
inline constexpr std::string_view description = "AXDescription";
inline constexpr std::string_view placeholder = "AXPlaceholderValue";
inline constexpr std::string_view help = "AXHelp";
inline constexpr std::string_view selectedText = "AXSelectedText";
inline constexpr std::string_view selectedTextRange = "AXSelectedTextRange";
inline constexpr std::string_view url = "AXURL";
// The markup element a web page's node was made from ("p", "code", "h2", "blockquote"), where the
// application tells it.
inline constexpr std::string_view tag = "AXTag";
// The markup element's class names, space-separated ("gmail_quote"), where the application tells them.
inline constexpr std::string_view classes = "AXDOMClassList";
inline constexpr std::string_view children = "AXChildren";
}  // namespace AXAttribute

}  // namespace scrivlet::platform
