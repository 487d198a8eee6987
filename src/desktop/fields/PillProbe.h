#pragma once
// The typing pill's look at the frontmost application: which text element the user is in, whether
// the pill may stand by it, and where it goes. One probe answers one tick of the pill.
//
// The element is settled in layers of falling cost: the focused element when it is a text field;
// otherwise an element found by a full composer search, at most one search every 1.5 s across all
// applications, reused for 4 s in the same process. Judging an element (its role, whether it is a
// password field or a browser's address bar, the application's profile, the window frame) is done
// once: the answer carries it as `known`, and the controller hands it back on the next probe for as
// long as the focus stays on that element. Every probe then reads only the focus, the field's
// frame, its caret and its selection.
//
// Threads: a Probe is used by one thread at a time, the pill's probe thread, one look after the
// other; its locator, its remembered find and the time of its last search are touched nowhere
// else, so they need no lock. It touches no window. Its inputs arrive as copies, its answer is a
// value. Calls into the application element and the field wait 0.15 s at most each.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/Enums.h"
#include "core/foundation/StringLookup.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/PillPlacement.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"

namespace scrivlet::pill {

// How long the probe waits for the application and for its field, per call.
inline constexpr platform::Seconds kProbeTimeout{0.15};
// An answer stands while the element, its frame and its selection stay as they were, and is worked
// out afresh at least this often (text scrolled inside the field moves the selection's rectangle).
inline constexpr platform::Seconds kAnswerLifetime{1.0};
// A search runs at most this often, across all applications…
inline constexpr platform::Seconds kSearchInterval{1.5};
// …and what it found serves this long in the same process.
inline constexpr platform::Seconds kFindLifetime{4.0};
// The address-bar switch ("typingPillInAddressBars"; absent: off).
inline constexpr const char* kAddressBarsKey = "typingPillInAddressBars";

// The seven browsers whose pages need the web-content switch; they never search, and their focused
// element is taken as it is.
const StringSet& browsers();

// The application the pill stands in: its bundle identifier ("" when it has none), the name shown
// on the card and the writing mode of its fields.
struct AppIdentity {
    std::string bundleID;
    std::string name;
    RewriteMode mode = RewriteMode::generic;

    bool operator==(const AppIdentity&) const = default;
};

// The element a probe settled on and what it made of it, handed back on the next probe.
struct Known {
    platform::AXElement element;
    bool eligible = false;
    std::optional<Rect> window;  // the focused window's frame when the element was judged
    AppIdentity profile;
};

// One answer of the probe.
struct Found {
    Known known;
    std::optional<Dock> dock;             // none: the pill does not show
    std::optional<Mode> mode;             // none when no placement was asked for
    std::optional<std::string> key;       // the selection's identity ("loc:len", "-1:len", "drag:x,y")
    std::optional<std::string> caretVia;  // how the anchor was measured, for the placement log
    std::optional<Box> box;               // none for terminals, fields not eligible, and no frame
};

// The pill's widths in its three looks: compact (the mark), full (the key caps), word.
struct Widths {
    double compact = 0;
    double full = 0;
    double word = 0;
};

// What one probe is given.
struct LookRequest {
    std::int32_t pid = 0;
    std::string bundleID;             // "" when the application has none
    std::optional<std::string> name;  // its display name, when it has one
    bool enable = false;              // first ask the application to expose its web content
    std::optional<Known> known;       // the previous answer's
    Widths size;
    Point mouse;                      // the pointer at the tick (unused by the probe)
    std::optional<Point> dragTip;     // where the last mouse selection ended
    bool wantCaret = false;           // a trigger tap asks for the pill at the caret
};

class Probe {
public:
    Probe();

    // One probe of the frontmost application. None: no element could be found at all.
    std::optional<Found> look(const LookRequest& request);

    // The element's frame in screen points; a line 1 point high or less and 60 points wide or more
    // counts as 18 points high. None unless both its position and its size can be read.
    static std::optional<Rect> frame(const platform::AXElement& element);

    // The element's selection: its range (UTF-16 units) and, when measurable, its rectangle in
    // screen points; a selection read through text markers has location -1, its length counted
    // in user-perceived characters, and no rectangle.
    struct Selection {
        std::int64_t location = 0;
        std::int64_t length = 0;
        std::optional<Rect> rect;

        bool operator==(const Selection&) const = default;
    };
    static std::optional<Selection> selection(const platform::AXElement& element);

    // True for a text field in a browser's own window: no web area among it and its first 39
    // ancestors.
    static bool isBrowserToolbarField(const platform::AXElement& element, std::string_view bundleID);

private:
    // The element to look at; none when there is none.
    std::optional<platform::AXElement> settle(const std::optional<platform::AXElement>& focused, std::int32_t pid,
                                              const std::string& bundleID);
    static Known evaluate(const platform::AXElement& element, const LookRequest& request);

    struct Located {
        std::int32_t pid = 0;
        platform::AXElement element;
        platform::MonoTime at{};
    };

    // The application element of the process last probed: finding it again asks every
    // application on the desktop for its process, five times a second.
    struct Application {
        std::int32_t pid = 0;
        platform::AXElement element;
    };
    // The application element of the process, remembered from the last probe of the same one.
    platform::AXElement application(std::int32_t pid);

    // The last answer worked out in full, and what it was worked out from.
    struct Recent {
        platform::AXElement element;
        Rect field;
        std::optional<Range16> range;
        std::optional<Rect> window;
        bool wantCaret = false;
        std::optional<Point> dragTip;
        Widths size;
        Found found;
        platform::MonoTime at{};
    };

    ComposerLocator locator_{false};
    std::optional<Application> application_;
    std::optional<Recent> recent_;
    std::optional<Located> located_;
    std::optional<platform::MonoTime> lastSearch_;  // none: never searched
};

}  // namespace scrivlet::pill
