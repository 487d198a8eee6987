#include "desktop/shell/HotkeyMonitor.h"

#include <string>

#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "platform/MainQueue.h"

namespace scrivlet {
namespace {

using platform::KeyEvent;
using platform::KeyGrab;
namespace KeyFlag = platform::KeyFlag;
namespace KeyCode = platform::KeyCode;

constexpr std::uint16_t kKeypadEnter = 76;
constexpr std::uint16_t kKeypadPlus = 69;
constexpr std::uint16_t kEqualsKey = 24;  // types "+" with Shift on the ANSI layout
constexpr std::uint16_t kHighestKeyCode = 127;
// How much of a key's text is read, in UTF-16 units: a panel key, or typed text.
constexpr std::size_t kKeyTextUnits = 4;
constexpr std::size_t kTypedTextUnits = 8;
constexpr std::uint64_t kChordFlags = KeyFlag::control | KeyFlag::option | KeyFlag::command;
// ⌘Z: the key that types "z" in the layout in use, not the key at Z's place (which closes a tab
// with Ctrl on a French keyboard, where it types w).
const KeyGrab kUndoKey{KeyCode::z, KeyFlag::command, "z"};

struct TriggerRow {
    HotkeyMonitor::Trigger trigger;
    std::string_view raw;
    std::uint16_t keyCode;
    std::uint64_t flag;
    std::uint64_t voiding;
    std::string_view keyName;
    std::string_view side;  // "" when the key has no side
    std::string_view cap;
};

constexpr std::array<TriggerRow, 4> kTriggers{{
    {HotkeyMonitor::Trigger::doubleRightCommand, "doubleRightCommand", 54, KeyFlag::command,
     KeyFlag::shift | KeyFlag::control | KeyFlag::option, "Right Ctrl", "right", "Ctrl"},
    {HotkeyMonitor::Trigger::doubleLeftCommand, "doubleLeftCommand", 55, KeyFlag::command,
     KeyFlag::shift | KeyFlag::control | KeyFlag::option, "Left Ctrl", "left", "Ctrl"},
    {HotkeyMonitor::Trigger::doubleRightOption, "doubleRightOption", 61, KeyFlag::option,
     KeyFlag::shift | KeyFlag::control | KeyFlag::command, "Right Alt", "right", "Alt"},
    {HotkeyMonitor::Trigger::doubleFn, "doubleFn", 63, HotkeyMonitor::kSecondaryFnFlag,
     KeyFlag::shift | KeyFlag::control | KeyFlag::option | KeyFlag::command,
     "fn", "", "fn"},
}};

const TriggerRow& row(HotkeyMonitor::Trigger trigger) {
    for (const auto& r : kTriggers) {
        if (r.trigger == trigger) return r;
    }
    return kTriggers[0];
}

// The first `units` UTF-16 units of the key's text (never half a surrogate pair).
std::string_view keyText(const KeyEvent& event, std::size_t units) {
    return std::string_view(event.text).substr(0, text::byteOffsetOfUtf16(event.text, units));
}

bool hasControlCharacter(std::string_view s) {
    for (char32_t c : text::scalars(s)) {
        if (text::isControl(c)) return true;
    }
    return false;
}

}  // namespace

std::string_view HotkeyMonitor::rawValue(Trigger trigger) { return row(trigger).raw; }

std::optional<HotkeyMonitor::Trigger> HotkeyMonitor::fromRaw(std::string_view raw) {
    for (const auto& r : kTriggers) {
        if (r.raw == raw) return r.trigger;
    }
    return std::nullopt;
}

std::string_view HotkeyMonitor::keyName(Trigger trigger) { return row(trigger).keyName; }

std::optional<std::string_view> HotkeyMonitor::keySide(Trigger trigger) {
    const auto side = row(trigger).side;
    if (side.empty()) return std::nullopt;
    return side;
}
std::string_view HotkeyMonitor::keyCap(Trigger trigger) { return row(trigger).cap; }

std::string_view HotkeyMonitor::label(Trigger trigger) {
    static const auto labels = [] {
        std::array<std::string, kTriggers.size()> out;
        for (std::size_t i = 0; i < kTriggers.size(); ++i) out[i] = "Double-tap " + std::string(kTriggers[i].keyName);
        return out;
    }();
    for (std::size_t i = 0; i < kTriggers.size(); ++i) {
        if (kTriggers[i].trigger == trigger) return labels[i];
    }
    return labels[0];
}
std::uint16_t HotkeyMonitor::keyCode(Trigger trigger) { return row(trigger).keyCode; }
std::uint64_t HotkeyMonitor::modifierFlag(Trigger trigger) { return row(trigger).flag; }
std::uint64_t HotkeyMonitor::voidingFlags(Trigger trigger) { return row(trigger).voiding; }

const std::map<std::uint16_t, int>& HotkeyMonitor::digitKeyCodes() {
    // The digit row of the ANSI layout, of which the register keys 1 to 3 are kept.
    static const std::map<std::uint16_t, int> table = [] {
        const std::map<std::uint16_t, int> row{{18, 1}, {19, 2}, {20, 3}, {21, 4}, {23, 5},
                                               {22, 6}, {26, 7}, {28, 8}, {25, 9}};
        std::map<std::uint16_t, int> out;
        for (const auto& [code, digit] : row) {
            if (digit <= 3) out[code] = digit;
        }
        return out;
    }();
    return table;
}

std::shared_ptr<HotkeyMonitor> HotkeyMonitor::create(Trigger trigger, std::function<void()> onFire) {
    return std::shared_ptr<HotkeyMonitor>(new HotkeyMonitor(trigger, std::move(onFire)));
}

HotkeyMonitor::HotkeyMonitor(Trigger trigger, std::function<void()> onFire)
    : onFire_(std::move(onFire)), trigger_(trigger) {}

HotkeyMonitor::~HotkeyMonitor() { stop(); }

bool HotkeyMonitor::start() {
    stop();
    auto source = platform::KeySource::current();
    if (!source) return false;
    const std::weak_ptr<HotkeyMonitor> weak = weak_from_this();
    const bool started = source->start([weak](const KeyEvent& event) {
        const auto self = weak.lock();  // kept alive for the call
        return self && self->handle(event);
    });
    if (!started) return false;
    {
        std::lock_guard lock(sourceMutex_);
        source_ = std::move(source);
        declareKeys();
        if (heldOn_) source_->holdKeyboard(heldOn_);
    }
    // A desktop that switched the source off (too slow, or the user's input) gets it back at once;
    // checkTap() covers one that stays off.
    switchedOff_ = platform::NotificationCenter::standard().observe(
        std::string(platform::KeySource::kSwitchedOff), platform::Delivery::mainQueue,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock(); self && self->source_) self->source_->setEnabled(true);
        });
    return true;
}

void HotkeyMonitor::stop() {
    switchedOff_.reset();
    std::shared_ptr<platform::KeySource> source;
    {
        std::lock_guard lock(sourceMutex_);
        source.swap(source_);
    }
    // Outside the lock: stopping may wait for a key the handler is still answering.
    if (source) source->stop();
}

void HotkeyMonitor::checkTap() {
    if (!source_) return;
    if (!source_->isValid()) {
        Log::line("event tap's port is no longer valid \u2014 installing it again");
        start();
    } else if (!source_->isEnabled()) {
        Log::line("event tap was switched off \u2014 switching it back on");
        source_->setEnabled(true);
    }
}

HotkeyMonitor::Trigger HotkeyMonitor::trigger() const {
    std::lock_guard lock(mutex_);
    return trigger_;
}

void HotkeyMonitor::setTrigger(Trigger trigger) {
    std::lock_guard lock(mutex_);
    trigger_ = trigger;
    lastPress_.reset();
    wasDown_ = false;
    secondTap_ = false;
    pressHadKey_ = false;
}

void HotkeyMonitor::setCapturesText(bool captures, std::optional<std::uint64_t> holdOn) {
    // The key handler switches this on the key source's thread, the session on the main thread:
    // the flag and the keys the desktop holds back change together, in one order.
    std::lock_guard lock(sourceMutex_);
    if (capturesText_.exchange(captures) != captures) declareKeys();
    // Switched on again (the field opening after Tab turned it on), the keyboard stays where it is
    // held; off, it is given back at once.
    const auto hold = captures ? (holdOn ? holdOn : heldOn_) : std::nullopt;
    if (hold == heldOn_) return;
    heldOn_ = hold;
    if (source_) source_->holdKeyboard(hold);
}

void HotkeyMonitor::setListening(const WantedKeys& keys) {
    std::lock_guard lock(sourceMutex_);
    if (wanted_ == keys) return;
    wanted_ = keys;
    declareKeys();
}

void HotkeyMonitor::declareKeys() {
    if (source_) source_->setSwallowable(swallowableKeys({wanted_, capturesText_.load()}));
}

void HotkeyMonitor::setCaptureHandler(CaptureHandler handler) {
    auto shared = handler ? std::make_shared<const CaptureHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(mutex_);
    captureHandler_ = std::move(shared);
}

void HotkeyMonitor::setOnTap(TapHandler onTap) {
    auto shared = onTap ? std::make_shared<const TapHandler>(std::move(onTap)) : nullptr;
    std::lock_guard lock(mutex_);
    onTap_ = std::move(shared);
}

bool HotkeyMonitor::handle(const KeyEvent& event) {
    // The program's own synthetic keys neither cancel a pending tap nor reach the handler, with
    // one exception (in detect): its release of the trigger held down.
    if (event.kind == KeyEvent::Kind::keyDown) return !event.isOwn && handleKeyDown(event);
    detect(event);
    return false;  // modifier changes are never swallowed
}

void HotkeyMonitor::detect(const KeyEvent& event) {
    int tap = 0;
    bool fire = false;
    {
        std::lock_guard lock(mutex_);
        const TriggerRow& t = row(trigger_);
        if (event.keyCode != t.keyCode) return;
        // Before a chord the program lets go of the modifiers held down, the trigger among them
        // while a tap holds it. Where the tap comes from another client of the same synthetic
        // device (every one shares its key states), that release is the tap's own: its real
        // release then changes nothing and is never seen. So a release of the program's, while a
        // counted press is down, ends that press; any other key of its own is passed over.
        if (event.isOwn && ((event.flags & t.flag) != 0 || !wasDown_)) return;
        if ((event.flags & t.flag) == 0) {  // the release
            wasDown_ = false;
            if (pressHadKey_) {
                lastPress_.reset();
                secondTap_ = false;
            } else if (secondTap_) {
                secondTap_ = false;
                fire = true;
            }
        } else if (event.flags & t.voiding) {
            wasDown_ = false;  // a chord is no tap; a pending first press stays pending
        } else if (!wasDown_) {
            wasDown_ = true;
            pressHadKey_ = false;
            // The monotonic clock: a step of the wall clock can neither fake nor cancel a tap.
            // Between two presses the desktop stamped, their stamps: this thread may take each
            // press up late on a busy machine, the second later than the first, and the pair
            // then seemed slower than it was typed.
            const auto now = platform::Clock::current().monotonic();
            const bool within = lastPress_ && (event.stampMs && lastPressStamp_
                                                   ? std::uint32_t(*event.stampMs - *lastPressStamp_) <
                                                         std::uint32_t(kDoubleTapWindow * 1000)
                                                   : now - *lastPress_ < platform::Seconds(kDoubleTapWindow));
            if (within) {
                lastPress_.reset();
                secondTap_ = true;
                tap = 2;
            } else {
                lastPress_ = now;
                lastPressStamp_ = event.stampMs;
                secondTap_ = false;
                tap = 1;
            }
        }
    }
    if (tap) postTap(tap);
    if (fire) postFire();
}

bool HotkeyMonitor::handleKeyDown(const KeyEvent& event) {
    std::shared_ptr<const CaptureHandler> handler;
    {
        std::lock_guard lock(mutex_);
        // Any key-down cancels a pending double tap; one pressed while the trigger is held (such
        // as Command-C) also voids that press.
        if (wasDown_) pressHadKey_ = true;
        lastPress_.reset();
        secondTap_ = false;
        handler = captureHandler_;
    }
    if (!handler) return false;
    const TriggerKey key = keyFor(event, capturesText());
    const bool swallow = (*handler)(key);  // outside the lock: it may read a field
    return key.kind != TriggerKey::Kind::other && swallow;
}

TriggerKey HotkeyMonitor::keyFor(const KeyEvent& event, bool capturesText) {
    const std::uint64_t flags = event.flags;
    if (kUndoKey.matches(event)) return TriggerKey::undo();
    // Shift does not count here: Shift-Return is Return, and a "+" typed with Shift is a plus.
    if (flags & kChordFlags) return TriggerKey::other();
    switch (event.keyCode) {
        case KeyCode::returnKey:
        case kKeypadEnter: return TriggerKey::enter();
        case KeyCode::deleteKey: return TriggerKey::backspace();
        case KeyCode::escape: return TriggerKey::escape();
        case KeyCode::tab:
            if (!capturesText) return TriggerKey::text("\t");
            break;
        default: break;
    }
    if (!capturesText) {
        const auto& digits = digitKeyCodes();
        if (const auto it = digits.find(event.keyCode); it != digits.end()) return TriggerKey::formality(it->second);
        if (event.keyCode == kKeypadPlus) return TriggerKey::plus();
        return keyText(event, kKeyTextUnits) == "+" ? TriggerKey::plus() : TriggerKey::other();
    }
    const std::string_view typed = keyText(event, kTypedTextUnits);
    if (typed.empty() || hasControlCharacter(typed)) return TriggerKey::other();
    return TriggerKey::text(std::string(typed));
}

std::vector<KeyGrab> HotkeyMonitor::swallowableKeys(Listening listening) {
    std::vector<KeyGrab> keys;
    const WantedKeys& wanted = listening.keys;
    if (wanted.undo) keys.push_back(kUndoKey);
    const auto withAndWithoutShift = [&keys](std::uint16_t code) {
        keys.push_back({code, 0});
        keys.push_back({code, KeyFlag::shift});
    };
    if (listening.typedText) {
        // Typed text: any key without Control, Option or Command may be taken.
        for (std::uint16_t code = 0; code <= kHighestKeyCode; ++code) withAndWithoutShift(code);
        return keys;
    }
    // Never Delete: the panel never takes it outside the follow-up field, and withholding it would
    // make every BackSpace the write paths send to a terminal a grabbed key, which the desktop
    // wraps in a focus change (a program that saves when it loses the focus saves each time).
    if (wanted.enter) {
        withAndWithoutShift(KeyCode::returnKey);
        withAndWithoutShift(kKeypadEnter);
    }
    if (wanted.escape) withAndWithoutShift(KeyCode::escape);
    if (wanted.tab) withAndWithoutShift(KeyCode::tab);
    if (wanted.digits)
        for (const auto& [code, digit] : digitKeyCodes()) withAndWithoutShift(code);
    if (wanted.plus) {
        withAndWithoutShift(kKeypadPlus);
        keys.push_back({kEqualsKey, KeyFlag::shift});
    }
    return keys;
}

void HotkeyMonitor::postTap(int press) {
    platform::MainQueue::current().post([weak = weak_from_this(), press] {
        const auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<const TapHandler> onTap;
        {
            std::lock_guard lock(self->mutex_);
            onTap = self->onTap_;
        }
        if (onTap && *onTap) (*onTap)(press);
    });
}

void HotkeyMonitor::postFire() {
    platform::MainQueue::current().post([weak = weak_from_this()] {
        if (const auto self = weak.lock(); self && self->onFire_) self->onFire_();
    });
}

}  // namespace scrivlet
