#pragma once
// The trigger monitor: the program's only keyboard input from other applications. It listens to
// the platform's key source and does two jobs:
//   1. it detects a double tap of one modifier key (the trigger, right Command unless the user
//      picks another) and reports the first press, the second press and the completed double tap;
//   2. it hands every other key-down to the capture handler its owner installs (the caret panel's
//      key handler), which answers whether the key is swallowed.
//
// Threads. The key source calls handle() on its own thread and waits for the answer (a key the
// desktop withholds waits for it too), so the monitor decides at once and never waits for the
// main thread. What the main thread changes (the trigger, capturesText, the handler, onTap) is
// atomic or under a short lock that is never held while the capture handler runs, so the main
// thread never waits for a handler that reads a field. The capture switch may be thrown from
// either thread. onTap and onFire are posted to the main
// queue and hold the monitor weakly. start(), stop() and checkTap() belong to the main thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/foundation/Models.h"
#include "platform/Clock.h"
#include "platform/Keys.h"
#include "platform/Notifications.h"

namespace scrivlet {

class HotkeyMonitor : public std::enable_shared_from_this<HotkeyMonitor> {
public:
    enum class Trigger { doubleRightCommand, doubleLeftCommand, doubleRightOption, doubleFn };
    static constexpr std::array<Trigger, 4> kAllTriggers{Trigger::doubleRightCommand, Trigger::doubleLeftCommand,
                                                         Trigger::doubleRightOption, Trigger::doubleFn};
    static std::string_view rawValue(Trigger trigger);
    static std::optional<Trigger> fromRaw(std::string_view raw);
    // The trigger key as the keyboard names it ("Right Ctrl"): every text that names the key reads
    // this, so the menu, the greeting, onboarding and the settings pane never disagree.
    static std::string_view keyName(Trigger trigger);
    // The key's parts as the typing pill shows them: the side word ("right", "left"; none for a key
    // without a side) and the label on its key cap ("Ctrl", "Alt", "fn").
    static std::optional<std::string_view> keySide(Trigger trigger);
    static std::string_view keyCap(Trigger trigger);
    // "Double-tap " and the key's name: what the status menu, the greeting and the log show.
    static std::string_view label(Trigger trigger);
    static std::uint16_t keyCode(Trigger trigger);
    static std::uint64_t modifierFlag(Trigger trigger);  // the flag that is down while the key is
    static std::uint64_t voidingFlags(Trigger trigger);  // other flags that make a press no tap

    // The fn key's flag (the desktop may never report it: then a fn trigger never fires).
    static constexpr std::uint64_t kSecondaryFnFlag = 0x800000;
    // The second press must follow the first by less than this.
    static constexpr double kDoubleTapWindow = 0.35;
    // The digit-row keys that pick a register: 1, 2 and 3.
    static const std::map<std::uint16_t, int>& digitKeyCodes();

    using CaptureHandler = std::function<bool(const TriggerKey&)>;
    using TapHandler = std::function<void(int press)>;

    static std::shared_ptr<HotkeyMonitor> create(Trigger trigger, std::function<void()> onFire);
    ~HotkeyMonitor();
    HotkeyMonitor(const HotkeyMonitor&) = delete;
    HotkeyMonitor& operator=(const HotkeyMonitor&) = delete;

    // Starts listening (replacing an earlier start); false when the key source cannot start (no
    // source, no permission, no display, a desktop that hands out no keys).
    bool start();
    void stop();
    // The health check: a source that stopped working is started again, one the desktop switched
    // off is switched back on, each with a log line. Without a start, nothing.
    void checkTap();

    Trigger trigger() const;
    // Choosing another trigger forgets a pending first tap.
    void setTrigger(Trigger trigger);
    bool capturesText() const { return capturesText_.load(); }
    // True while the caret panel collects typed text (a follow-up instruction), the whole keyboard
    // then held on `holdOn` (the panel's window) where one is named.
    void setCapturesText(bool captures, std::optional<std::uint64_t> holdOn = std::nullopt);
    // The keys the session can take now besides typed text. A desktop withholds only the keys
    // declared here (and every key while text is captured), so at other times every key goes
    // straight on.
    void setListening(const WantedKeys& keys);
    void setCaptureHandler(CaptureHandler handler);
    // Told 1 on a counted first press and 2 on a counted second press.
    void setOnTap(TapHandler onTap);

    // One event from the key source, on its thread; true swallows the key.
    bool handle(const platform::KeyEvent& event);
    // The case a key-down is handed to the capture handler as (pure).
    static TriggerKey keyFor(const platform::KeyEvent& event, bool capturesText);
    // What the session listens for, and so the keys the handler may be asked to swallow, as the
    // key source is told.
    struct Listening {
        WantedKeys keys;
        bool typedText = false;
    };
    static std::vector<platform::KeyGrab> swallowableKeys(Listening listening);

private:
    HotkeyMonitor(Trigger trigger, std::function<void()> onFire);
    bool handleKeyDown(const platform::KeyEvent& event);
    void detect(const platform::KeyEvent& event);
    void postTap(int press);
    void postFire();
    // Tells the key source the keys to withhold for what is listened for now; sourceMutex_ held.
    void declareKeys();

    const std::function<void()> onFire_;
    std::atomic<bool> capturesText_{false};

    // The detector and what the main thread sets; the lock is never held while a handler runs.
    mutable std::mutex mutex_;
    Trigger trigger_;
    bool secondTap_ = false;   // the press now held is the second of a pair
    bool pressHadKey_ = false; // a key went down while the trigger was held
    bool wasDown_ = false;     // the trigger is down and its press was counted
    std::optional<platform::MonoTime> lastPress_;  // the pending first press
    std::optional<std::uint32_t> lastPressStamp_;  // its time as the desktop stamped it
    std::shared_ptr<const CaptureHandler> captureHandler_;
    std::shared_ptr<const TapHandler> onTap_;

    // Set by the main thread under sourceMutex_, which setCapturesText also takes (it is called
    // on the key source's thread too); the main thread reads it without the lock.
    std::mutex sourceMutex_;
    std::shared_ptr<platform::KeySource> source_;
    WantedKeys wanted_;  // under sourceMutex_, as setListening was last told
    std::optional<std::uint64_t> heldOn_;  // under sourceMutex_: the window the keyboard is held on
    platform::Observer switchedOff_;
};

}  // namespace scrivlet
