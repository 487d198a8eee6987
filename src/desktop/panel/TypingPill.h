#pragma once
// The typing pill's controller: every 0.2 s it has the focused field of the frontmost application
// probed off the main thread (one probe at a time), turns the answer into where the pill stands and
// how it looks, lights the key caps on the trigger's taps, keeps the menu card beside it, follows
// the window it stands by, watches the user's selection gestures and steps aside for the caret
// panel while a rewrite runs.
//
// Everything here runs on the main thread except the probe itself, which gets copies of its inputs
// on the thread "lumeno.pill.ax" and hands a plain answer back through the main queue. Every timer,
// callback and queued answer holds the controller weakly.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "core/foundation/Enums.h"
#include "desktop/fields/PillPlacement.h"
#include "desktop/fields/PillProbe.h"
#include "desktop/panel/PillSurface.h"
#include "platform/Clock.h"
#include "platform/Geometry.h"
#include "platform/MainQueue.h"
#include "platform/Notifications.h"
#include "platform/Pointer.h"
#include "platform/ThreadStarter.h"

namespace scrivlet::panel {

class TypingPill : public std::enable_shared_from_this<TypingPill> {
public:
    static constexpr platform::Seconds kTick{0.2};
    static constexpr platform::Seconds kOwnerWatch{0.1};
    static constexpr platform::Seconds kCardGrace{0.35};
    static constexpr platform::Seconds kCollapse{0.9};
    static constexpr platform::Seconds kCaretWindow{1.2};
    // After a second tap the pill starts no probe for this long, or until the caret panel it
    // handed over to has come back, so that the rewrite's read of the field never waits behind one.
    static constexpr platform::Seconds kTriggerHold{1.5};
    // Once nothing has stirred on the desktop for kSettle (no key, click or scroll, no application
    // brought forward, no tap, no hover), the field holds still and five probes a second would find
    // the same answer: the poll slows to kRestTick and the owner watch rides on it, until the next
    // stir brings back both at their pace. A change nobody's input made is still seen within kRestTick.
    static constexpr platform::Seconds kSettle{5.0};
    static constexpr platform::Seconds kRestTick{2.0};
    // The identifier the program's own practice field stands in.
    static constexpr const char* kOwnBundleID = "io.harborkit.scrivlet";

    static std::shared_ptr<TypingPill> create(std::shared_ptr<PillSurface> surface);
    ~TypingPill();
    TypingPill(const TypingPill&) = delete;
    TypingPill& operator=(const TypingPill&) = delete;

    // Set by the delegate.
    std::function<void()> onFire;
    std::function<bool()> isBusy;
    std::function<std::optional<pill::LocalField>()> localField;

    // Starts the poll and the gesture watch, once.
    void start();
    // The trigger key on the caps and the card's how-to line: its side word ("right", "left"; none
    // for a key without a side) and its cap label ("Ctrl", "Alt", "fn").
    void setTrigger(const std::optional<std::string>& side, const std::string& cap);
    // A trigger tap: 1 on the first press, 2 on the second within the double-tap window.
    void tap(int press);
    // The pill body on screen while it shows; the caret panel grows out of it.
    std::optional<Rect> home() const;
    // The caret panel appeared: the pill steps aside until panelReturned().
    void handOff();
    void panelReturned();
    // Visible and more than half opaque.
    bool isShown() const;

    // One poll, as the timer runs it.
    void tick();
    // Something happened that may move the field or the caret: back to the full pace.
    void stir();
    // Polling at the slow pace.
    bool resting() const { return resting_; }

    // What the tests look at.
    bool asking() const { return asking_; }
    std::optional<Point> selectionTip() const;
    bool handedOff() const { return handedOff_.has_value(); }
    std::optional<std::uint32_t> ownerWindow() const;

    // The front window of the process among the windows on screen: the first ordinary window it
    // owns, when that one has a number.
    static std::optional<std::uint32_t> frontWindow(std::int32_t pid);

private:
    explicit TypingPill(std::shared_ptr<PillSurface> surface);
    void wire();

    struct Current {
        std::string bundleID;
        std::string name;
        RewriteMode mode = RewriteMode::generic;
    };
    struct Owner {
        std::int32_t pid = 0;
        std::uint32_t window = 0;
    };
    struct Tip {
        Point point;
        platform::MonoTime at{};
    };
    struct DragStart {
        Point point;
        int clicks = 1;
    };

    void answer(std::optional<pill::Found> found, std::int32_t pid, pill::Widths widths);
    void practice(const pill::LocalField& field);
    void present(const pill::Dock& at, pill::Mode mode);
    void dockAt(const pill::Dock& at);
    void logPlacement(const std::string& bundleID, pill::Mode mode, const std::optional<std::string>& caretVia,
                      Point at, PillSpot spot);
    void light(int taps);
    void hoverPill(bool on);
    void hover(bool on);
    void hideHere();
    void turnOff();
    void move();
    void watchGesture(const platform::PointerGesture& gesture);
    void watchOwner(std::int32_t pid);
    void checkOwner();
    void stopWatching();
    void startWatch();
    void pace(platform::Seconds interval);
    void restIfQuiet();
    void softHide();
    void instantHide();
    void hideIfIdle();
    bool anyHovered() const;
    bool busy() const;
    bool caretWanted() const;
    // The application at hand may be remembered (hidden, given a corner): it has an identifier.
    bool identifiedCurrent(std::string_view action) const;
    std::function<void()> weakly(void (TypingPill::*method)());

    std::shared_ptr<PillSurface> surface_;
    std::shared_ptr<pill::Probe> probe_;
    std::unique_ptr<platform::SerialWorker> worker_;  // the probes, one at a time
    platform::CancelHandle timer_;
    platform::CancelHandle gestures_;
    platform::CancelHandle hideCard_;
    platform::CancelHandle collapse_;
    platform::CancelHandle watch_;
    platform::Observer activation_;

    std::optional<Current> current_;
    std::optional<pill::Dock> handedOff_;
    std::optional<PillSpot> autoCorner_;
    bool asking_ = false;
    std::set<std::int32_t> enabledPIDs_;
    std::optional<pill::Known> known_;
    std::optional<DragStart> dragStart_;
    std::optional<Tip> selectionTip_;
    std::optional<Owner> owner_;
    platform::MonoTime caretWanted_{};
    platform::MonoTime triggerHold_{};
    platform::MonoTime stirred_{};
    std::uint64_t stirs_ = 0;         // stirs so far
    std::uint64_t dockedStirs_ = ~0ull;  // the count at the last dock
    bool resting_ = false;
    std::string lastCaretSource_;
    std::optional<std::string> pendingSelection_;
    int tapsSeen_ = 0;
    PillLook restingReveal_ = PillLook::word;
};

}  // namespace scrivlet::panel
