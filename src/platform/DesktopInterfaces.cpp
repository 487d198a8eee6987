// Installation of the desktop interfaces, and the stand-ins used while none is installed: every
// read answers absent, every key and write does nothing, and the first use after an install()
// logs one line.
#include "platform/Accessibility.h"
#include "platform/Graphics.h"
#include "platform/InterfaceSlot.h"
#include "platform/Keys.h"
#include "platform/Pasteboard.h"
#include "platform/Pointer.h"
#include "platform/PracticeField.h"
#include "platform/Screens.h"
#include "platform/ThreadStarter.h"
#include "platform/Workspace.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <algorithm>
#include <mutex>

namespace scrivlet::platform {
namespace {

using detail::InterfaceSlot;
using detail::NothingInstalled;

class AbsentAccessibility final : public Accessibility {
public:
    NothingInstalled nothing{"accessibility"};
    AXElement application(std::int32_t) override { return nothing.note(), AXElement(); }
    void setMessagingTimeout(const AXElement&, Seconds) override { nothing.note(); }
    bool isEqual(const AXElement&, const AXElement&) override { return nothing.note(), false; }
    std::optional<std::int32_t> pid(const AXElement&) override { return nothing.note(), std::nullopt; }
    std::optional<std::string> string(const AXElement&, std::string_view) override {
        return nothing.note(), std::nullopt;
    }
    std::optional<std::string> url(const AXElement&, std::string_view) override { return nothing.note(), std::nullopt; }
    // The type is spelled out because a bare {} cannot be the right operand of a comma.
    std::vector<std::string> attributeNames(const AXElement&) override { return nothing.note(), std::vector<std::string>{}; }
    bool isSettable(const AXElement&, std::string_view) override { return nothing.note(), false; }
    std::vector<AXElement> children(const AXElement&) override { return nothing.note(), std::vector<AXElement>{}; }
    std::optional<AXElement> parent(const AXElement&) override { return nothing.note(), std::nullopt; }
    std::optional<AXElement> window(const AXElement&) override { return nothing.note(), std::nullopt; }
    std::optional<AXElement> focusedWindow(const AXElement&) override { return nothing.note(), std::nullopt; }
    std::optional<AXElement> focusedElement(const AXElement&) override { return nothing.note(), std::nullopt; }
    std::optional<Range16> selectedRange(const AXElement&) override { return nothing.note(), std::nullopt; }
    bool setSelectedRange(const AXElement&, Range16) override { return nothing.note(), false; }
    std::optional<std::size_t> numberOfCharacters(const AXElement&) override { return nothing.note(), std::nullopt; }
    std::optional<Point> position(const AXElement&) override { return nothing.note(), std::nullopt; }
    std::optional<Size> size(const AXElement&) override { return nothing.note(), std::nullopt; }
    std::optional<Rect> boundsForRange(const AXElement&, Range16) override { return nothing.note(), std::nullopt; }
    std::optional<AXAttributedText> attributedText(const AXElement&, Range16) override {
        return nothing.note(), std::nullopt;
    }
    bool setValue(const AXElement&, std::string_view) override { return nothing.note(), false; }
    int setAppSwitch(const AXElement&, AXAppSwitch, bool) override { return nothing.note(), -1; }
    bool isTrusted() override { return nothing.note(), false; }
    bool requestTrust() override { return nothing.note(), false; }
    void openAccessibilitySettings() override { nothing.note(); }
};

class AbsentKeyPoster final : public KeyPoster {
public:
    NothingInstalled nothing{"key poster"};
    void press(std::uint16_t, std::uint64_t) override { nothing.note(); }
};

class AbsentKeySource final : public KeySource {
public:
    NothingInstalled nothing{"key source"};
    bool start(Handler) override { return nothing.note(), false; }
    // No note() here, nor in isEnabled(), isValid() and setSwallowable(): only start() and
    // setEnabled() count as a use of the absent key source.
    void stop() override {}
    bool isEnabled() const override { return false; }
    void setEnabled(bool) override { nothing.note(); }
    bool isValid() const override { return false; }
    void setSwallowable(std::vector<KeyGrab>) override {}
};

class AbsentPasteboard final : public Pasteboard {
public:
    NothingInstalled nothing{"pasteboard"};
    std::int64_t changeCount() override { return nothing.note(), 0; }
    std::vector<PasteboardItem> items() override { return nothing.note(), std::vector<PasteboardItem>{}; }
    std::vector<std::string> types() override { return nothing.note(), std::vector<std::string>{}; }
    void clear() override { nothing.note(); }
    void writeItems(std::vector<PasteboardItem>) override { nothing.note(); }
    void replaceItems(std::vector<PasteboardItem>) override { nothing.note(); }
    std::optional<Bytes> data(std::string_view) override { return nothing.note(), std::nullopt; }
    std::optional<std::string> string(std::string_view) override { return nothing.note(), std::nullopt; }
    void setData(std::string_view, Bytes) override { nothing.note(); }
    void setString(std::string_view, std::string_view) override { nothing.note(); }
};

class AbsentWorkspace final : public Workspace {
public:
    NothingInstalled nothing{"workspace"};
    std::optional<RunningApp> frontmost() override { return nothing.note(), std::nullopt; }
    std::vector<RunningApp> running() override { return nothing.note(), std::vector<RunningApp>{}; }
    std::int32_t ownPid() override { return nothing.note(), 0; }
    std::optional<std::string> userFullName() override { return nothing.note(), std::nullopt; }
    std::optional<std::string> openURLFailure(std::string_view) override {
        return nothing.note(), std::string("no desktop is connected");
    }
    bool activate(std::int32_t) override { return nothing.note(), false; }
    std::optional<std::string> installedApplicationName(std::string_view) override { return nothing.note(), std::nullopt; }
};

class AbsentScreens final : public Screens {
public:
    NothingInstalled nothing{"screens"};
    std::vector<ScreenInfo> screens() override { return nothing.note(), std::vector<ScreenInfo>{}; }
    std::optional<ScreenInfo> primary() override { return nothing.note(), std::nullopt; }
    std::optional<Point> mouseLocation() override { return nothing.note(), std::nullopt; }
    std::vector<WindowInfo> windows() override { return nothing.note(), std::vector<WindowInfo>{}; }
    Image windowImage(std::uint32_t) override { return nothing.note(), Image(); }
    bool capturePreflight() override { return nothing.note(), false; }
    bool requestCapture() override { return nothing.note(), false; }
};

class AbsentGraphics final : public Graphics {
public:
    NothingInstalled nothing{"graphics"};
    std::optional<Size> pixelSize(const Image&) override { return nothing.note(), std::nullopt; }
    Image crop(const Image&, Rect) override { return nothing.note(), Image(); }
    Image scale(const Image&, Size) override { return nothing.note(), Image(); }
    std::optional<std::vector<std::uint8_t>> jpeg(const Image&, double) override { return nothing.note(), std::nullopt; }
    std::optional<std::vector<std::uint8_t>> png(const Image&) override { return nothing.note(), std::nullopt; }
    double textWidth(std::string_view, double) override { return nothing.note(), 0; }
};

class AbsentPointerMonitor final : public PointerMonitor {
public:
    NothingInstalled nothing{"pointer monitor"};
    // Gives a real handle whose cancel() does nothing, so a caller can cancel it without a null
    // check. The handler is dropped and is not called.
    CancelHandle watch(Handler) override {
        nothing.note();
        struct Nothing final : Cancellable {
            void cancel() override {}
        };
        return std::make_shared<Nothing>();
    }
    CancelHandle watchGestures(GestureHandler) override { return watch(nullptr); }
    bool isLeftButtonDown() override { return nothing.note(), false; }
};

// A thread of its own for each task, the last one joined before the next starts.
class ThreadPerTask final : public SerialWorker {
public:
    // Keeps a reference, not ownership: the starter must outlive this worker, since each post()
    // calls it.
    ThreadPerTask(ThreadStarter& starter, std::string name) : starter_(starter), name_(std::move(name)) {}
    ~ThreadPerTask() override {
        if (last_.joinable()) last_.join();
    }
    void post(std::function<void()> task) override {
        // Joined before start() runs: the assignment alone would join the old thread only after
        // the new one had begun, and two tasks could overlap. So post() blocks while an earlier
        // task runs, and a task must not post to its own worker, as its thread would join itself.
        // Nothing guards last_, so calls to post() must not overlap either.
        if (last_.joinable()) last_.join();
        last_ = starter_.start(name_, [task = std::move(task)](std::stop_token) { task(); });
    }

private:
    ThreadStarter& starter_;
    const std::string name_;
    std::jthread last_;
};

// One thread for the worker's life, asleep on its queue between tasks.
class LastingWorker final : public SerialWorker {
public:
    LastingWorker() : thread_([this](std::stop_token stop) { run(stop); }) {}
    ~LastingWorker() override {
        thread_.request_stop();
        wake_.notify_all();
        thread_.join();
    }
    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

private:
    void run(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        while (true) {
            // Looks at the queue before sleeping, so a task posted while another ran is taken at
            // once, and a spurious wake goes back to sleep.
            wake_.wait(lock, [&] { return stop.stop_requested() || !tasks_.empty(); });
            // A stop comes before queued tasks: if it is requested while the first of three runs,
            // that one finishes and the other two are destroyed unrun with the queue.
            if (stop.stop_requested()) return;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            // Unlocked while the task runs, so post() does not wait for it and a task may post to
            // its own worker. The task was moved out and popped first, so the queue can change
            // meanwhile.
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::jthread thread_;  // last: it starts once the queue exists
};

class PlainThreadStarter final : public ThreadStarter {
public:
    std::jthread start(std::string, Body body) override { return std::jthread(std::move(body)); }
    // Replaces the ThreadPerTask that ThreadStarter::worker() gives by default, so the tasks of
    // one worker share a thread.
    std::unique_ptr<SerialWorker> worker(std::string) override { return std::make_unique<LastingWorker>(); }
};

// One slot per interface, with its stand-in. Never destroyed: backends may be used during exit.
template <class Interface, class Absent>
struct Installed {
    // Must be declared before slot, which is built from it. Held as Absent, not Interface, because
    // install() needs its `nothing`.
    std::shared_ptr<Absent> absent = std::make_shared<Absent>();
    InterfaceSlot<Interface> slot{absent};

    static Installed& get() {
        static auto* instance = new Installed;
        return *instance;
    }
    static std::shared_ptr<Interface> current() { return get().slot.current(); }
    static void install(std::shared_ptr<Interface> value) { get().slot.install(std::move(value), get().absent->nothing); }
};

}  // namespace

namespace {
// Each thread has its own count, starting at 0, so a timeout noted on one thread does not show on
// another.
thread_local std::uint64_t timedOutOnThisThread = 0;
}  // namespace

std::uint64_t Accessibility::timedOutCalls() { return timedOutOnThisThread; }
void Accessibility::noteTimedOut() { ++timedOutOnThisThread; }
void Accessibility::setTimedOutCalls(std::uint64_t count) { timedOutOnThisThread = count; }

namespace {

// The byte offset of a UTF-16 offset into UTF-8 text (the text's end when it is shorter); a
// four-byte sequence counts two units.
std::size_t byteOfUnit(std::string_view s, std::size_t units) {
    std::size_t at = 0;
    while (at < s.size() && units > 0) {
        const auto lead = static_cast<unsigned char>(s[at]);
        const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (width == 4 && units == 1) break;  // the range cuts a pair: it stops before it
        units -= width == 4 ? 2 : 1;
        at = std::min(s.size(), at + width);
    }
    // npos sets an offset past the text apart from one exactly at its end: in "ab", 2 gives 2 and
    // 3 gives npos. After the break above, units is still 1 but `at` is short of the end, so the
    // first byte of the cut pair is returned.
    return units > 0 && at >= s.size() ? std::string_view::npos : at;
}

}  // namespace

// Cuts the range out of the whole "AXValue" text, converting its UTF-16 units to UTF-8 bytes. None
// when there is no value or the range starts past its end; a start exactly at the end gives an
// empty string, and a length that runs past the end is cut to what is there.
std::optional<std::string> Accessibility::stringForRange(const AXElement& element, Range16 range) {
    auto value = string(element, "AXValue");
    if (!value) return std::nullopt;
    const std::size_t from = byteOfUnit(*value, range.location);
    if (from == std::string_view::npos) return std::nullopt;
    // Measured on the rest of the text, so `to` is a byte count, not an offset. With "a", a
    // four-byte character and "b", location 1 and length 2 give from 1 and to 4: the character
    // alone.
    const std::size_t to = byteOfUnit(std::string_view(*value).substr(from), range.length);
    return value->substr(from, to == std::string_view::npos ? std::string::npos : to);
}

std::shared_ptr<Accessibility> Accessibility::current() { return Installed<Accessibility, AbsentAccessibility>::current(); }
void Accessibility::install(std::shared_ptr<Accessibility> a) { Installed<Accessibility, AbsentAccessibility>::install(std::move(a)); }

std::shared_ptr<KeyPoster> KeyPoster::current() { return Installed<KeyPoster, AbsentKeyPoster>::current(); }
void KeyPoster::install(std::shared_ptr<KeyPoster> p) { Installed<KeyPoster, AbsentKeyPoster>::install(std::move(p)); }

std::shared_ptr<KeySource> KeySource::current() { return Installed<KeySource, AbsentKeySource>::current(); }
void KeySource::install(std::shared_ptr<KeySource> s) { Installed<KeySource, AbsentKeySource>::install(std::move(s)); }

namespace {

// Per thread: while one thread puts the clipboard back, a check made on another thread still
// refuses when sealed.
thread_local bool puttingBack = false;

// A write of the user's own clipboard going back, allowed while sealed, for as long as it lasts.
struct PuttingBack {
    PuttingBack() { puttingBack = true; }
    // Clears the flag on every way out, an exception included. It sets false rather than the
    // earlier value, so one PuttingBack must not sit inside another.
    ~PuttingBack() { puttingBack = false; }
};

}  // namespace

void Pasteboard::putBack(std::shared_ptr<const std::vector<PasteboardItem>> items) {
    // Lives to the end of the function, so the flag covers replaceShared() as far as that runs on
    // this thread.
    PuttingBack back;
    replaceShared(std::move(items));
}

bool Pasteboard::putBackUnlessChanged(std::shared_ptr<const std::vector<PasteboardItem>> items, std::int64_t count) {
    PuttingBack back;
    return replaceSharedUnlessChanged(std::move(items), count);
}

bool Pasteboard::putBackSelection(std::string_view text, std::int64_t count) {
    PuttingBack back;
    return setSelectionTextUnlessChanged(text, count);
}

bool Pasteboard::refusesWrites() const { return sealed_.load() && !puttingBack; }

std::shared_ptr<Pasteboard> Pasteboard::current() { return Installed<Pasteboard, AbsentPasteboard>::current(); }
std::shared_ptr<Pasteboard> Pasteboard::installed() { return Installed<Pasteboard, AbsentPasteboard>::get().slot.installed(); }
void Pasteboard::install(std::shared_ptr<Pasteboard> p) { Installed<Pasteboard, AbsentPasteboard>::install(std::move(p)); }

CopyOutcome copyPlainText(std::string_view text) {
    auto pasteboard = Pasteboard::installed();
    if (!pasteboard) return CopyOutcome::noClipboard;
    pasteboard->replaceItems({{{std::string(PasteboardType::plainText), Bytes(text.begin(), text.end())}}});
    // Reads the text back, as replaceItems() reports nothing. An absent string is unequal to any
    // text, even an empty one, so it also gives notTaken.
    return pasteboard->string(PasteboardType::plainText) == text ? CopyOutcome::copied : CopyOutcome::notTaken;
}

std::shared_ptr<Workspace> Workspace::current() { return Installed<Workspace, AbsentWorkspace>::current(); }
void Workspace::install(std::shared_ptr<Workspace> w) { Installed<Workspace, AbsentWorkspace>::install(std::move(w)); }

std::shared_ptr<Screens> Screens::current() { return Installed<Screens, AbsentScreens>::current(); }
void Screens::install(std::shared_ptr<Screens> s) { Installed<Screens, AbsentScreens>::install(std::move(s)); }

std::shared_ptr<Graphics> Graphics::current() { return Installed<Graphics, AbsentGraphics>::current(); }
void Graphics::install(std::shared_ptr<Graphics> g) { Installed<Graphics, AbsentGraphics>::install(std::move(g)); }

std::optional<WindowInfo> Screens::window(std::uint32_t number) {
    for (auto& w : windows())
        if (w.number == number) return w;
    return std::nullopt;
}

// A press continues the run when it is close in place and time to the press just before it, not to
// the first one. With an interval of 0.5, presses on one spot at 1.0, 1.4 and 1.8 count 1, 2 and
// 3, though the first and last are 0.8 apart. The count has no upper limit here.
int ClickCounter::press(Point p, Seconds at) {
    const bool near = std::abs(p.x - last_.x) <= distance_ && std::abs(p.y - last_.y) <= distance_;
    // A count_ of 0 means there is no earlier press to compare with; a time that runs backwards
    // also starts again at 1.
    count_ = (count_ > 0 && at >= lastAt_ && at - lastAt_ <= interval_ && near) ? count_ + 1 : 1;
    last_ = p;
    lastAt_ = at;
    return count_;
}

std::shared_ptr<PointerMonitor> PointerMonitor::current() {
    return Installed<PointerMonitor, AbsentPointerMonitor>::current();
}
void PointerMonitor::install(std::shared_ptr<PointerMonitor> m) {
    Installed<PointerMonitor, AbsentPointerMonitor>::install(std::move(m));
}

namespace {
SharedSlot<PracticeField>& practiceSlot() {
    static auto* slot = new SharedSlot<PracticeField>;
    return *slot;
}
SharedSlot<ThreadStarter>& starterSlot() {
    static auto* slot = new SharedSlot<ThreadStarter>;
    return *slot;
}
}  // namespace

std::shared_ptr<PracticeField> PracticeField::current() { return practiceSlot().get(); }
void PracticeField::install(std::shared_ptr<PracticeField> field) { practiceSlot().set(std::move(field)); }

// The default for starters that do not override it: a new thread from start() for each task. The
// worker refers to *this, so the starter must outlive it.
std::unique_ptr<SerialWorker> ThreadStarter::worker(std::string name) {
    return std::make_unique<ThreadPerTask>(*this, std::move(name));
}

ThreadStarter& ThreadStarter::current() {
    // The installed starter stays alive in a graveyard, so the reference never dangles.
    static auto* plain = new PlainThreadStarter;
    static auto* graveyard = new std::vector<std::shared_ptr<ThreadStarter>>;
    static std::mutex mutex;
    // This shared copy keeps the starter alive until the graveyard holds it, even if install()
    // replaces it meanwhile.
    auto s = starterSlot().get();
    if (!s) return *plain;
    std::lock_guard lock(mutex);
    // Added once per starter, so the list grows with the starters handed out, not with the calls.
    // Entries are not removed, which keeps earlier references valid.
    if (std::find(graveyard->begin(), graveyard->end(), s) == graveyard->end()) graveyard->push_back(s);
    return *s;
}
// nullptr brings back the plain starter. A replaced starter stays alive if current() has handed it
// out.
void ThreadStarter::install(std::shared_ptr<ThreadStarter> starter) { starterSlot().set(std::move(starter)); }

}  // namespace scrivlet::platform
