#include "backends/x11/X11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "platform/MainQueue.h"
#include "platform/PasteboardWire.h"
#include "platform/PlatformLog.h"
#include "platform/Processes.h"
#include "backends/x11/X11Props.h"

namespace scrivlet::x11 {

using platform::Bytes;
using platform::PasteboardItem;

// ---------------------------------------------------------------------------------------------
// Type names

namespace ClipboardTypes {
namespace {

struct Names {
    std::string_view type;
    std::vector<std::string_view> targets;
};

const std::vector<Names>& names() {
    static const std::vector<Names> table{
        {platform::PasteboardType::plainText, {"UTF8_STRING", "text/plain;charset=utf-8"}},
        {platform::PasteboardType::html, {"text/html"}},
        {platform::PasteboardType::rtf, {"text/rtf"}},
        {platform::PasteboardType::webCustomData, {"chromium/x-web-custom-data"}},
    };
    return table;
}

constexpr std::string_view kNotCopied[] = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS",
                                           "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY"};

}  // namespace

std::vector<std::string> targetsOfType(std::string_view type) {
    for (const auto& n : names())
        if (n.type == type) return {n.targets.begin(), n.targets.end()};
    return {std::string(type)};
}

std::string typeOfTarget(std::string_view target) {
    for (const auto& n : names())
        if (std::find(n.targets.begin(), n.targets.end(), target) != n.targets.end()) return std::string(n.type);
    return std::string(target);
}

bool isCopiedTarget(std::string_view target) {
    return !target.empty() && std::find(std::begin(kNotCopied), std::end(kNotCopied), target) == std::end(kNotCopied);
}

bool isImage(std::string_view target) { return target.starts_with("image/"); }

std::optional<std::string> keptImage(const std::vector<std::string>& targets) {
    // PNG is lossless and what every toolkit reads; otherwise the owner's first choice.
    for (const auto& t : targets)
        if (t == "image/png") return t;
    for (const auto& t : targets)
        if (isImage(t)) return t;
    return std::nullopt;
}

}  // namespace ClipboardTypes

// ---------------------------------------------------------------------------------------------
// The service thread

namespace {

using Clock = std::chrono::steady_clock;

// Above this size data goes in increments, each this large.
constexpr std::size_t kIncrementalAbove = 256 * 1024;
constexpr std::size_t kIncrement = 64 * 1024;
// A requestor that stops taking increments is dropped after this long.
constexpr auto kRequestorStall = std::chrono::seconds(5);
// Conversions rotate through a few properties, so a late answer to an abandoned one never lands
// in the next.
constexpr int kProperties = 4;
// A snapshot of another owner's clipboard runs before every paste and copy: whatever it offers
// (a 4K image in a dozen encodings), it reads at most this much, for at most this long.
constexpr std::size_t kSnapshotBytes = 48u << 20;
constexpr auto kSnapshotTime = std::chrono::milliseconds(1500);
// A type still coming in increments when that time is up (a large image on a busy machine) is the
// user's data on its way: left out, it would be lost once the program writes over the clipboard.
// It is read to its end while its increments keep coming, for at most this much longer.
constexpr auto kSnapshotGrace = std::chrono::seconds(8);
// A snapshot asked on the main thread blocks it at most this long; beyond it the main queue turns
// while the service reads, so the interface never stalls on an image's transfer.
constexpr auto kMainThreadBlocks = std::chrono::milliseconds(20);

// A property as read: 8-bit data as it is, 16- and 32-bit items as native 16- and 32-bit values.
struct Property {
    Atom type = None;
    int format = 8;
    Bytes bytes;
};

std::optional<Property> readProperty(Display* d, Window w, Atom property, bool remove) {
    Property out;
    long offset = 0;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, property, offset, 1L << 20, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) != Success)
            return std::nullopt;
        if (type == None) {
            if (data) XFree(data);
            return std::nullopt;
        }
        out.type = type;
        out.format = format;
        if (format == 8) {
            out.bytes.insert(out.bytes.end(), data, data + count);
            offset += long(count / 4);
        } else if (format == 16) {
            auto* items = reinterpret_cast<short*>(data);  // Xlib hands 16-bit items as shorts
            for (unsigned long i = 0; i < count; ++i) {
                auto v = static_cast<std::uint16_t>(items[i]);
                auto* p = reinterpret_cast<const std::uint8_t*>(&v);
                out.bytes.insert(out.bytes.end(), p, p + 2);
            }
            offset += long(count / 2);
        } else if (format == 32) {
            auto* items = reinterpret_cast<unsigned long*>(data);  // and 32-bit items as longs
            for (unsigned long i = 0; i < count; ++i) {
                auto v = static_cast<std::uint32_t>(items[i]);
                auto* p = reinterpret_cast<const std::uint8_t*>(&v);
                out.bytes.insert(out.bytes.end(), p, p + 4);
            }
            offset += long(count);
        }
        if (data) XFree(data);
        if (after == 0 || count == 0) break;
    }
    if (remove) XDeleteProperty(d, w, property);
    return out;
}

std::vector<Atom> atomsOf(const Property& p) {
    std::vector<Atom> out;
    if (p.format != 32) return out;
    for (std::size_t i = 0; i + 4 <= p.bytes.size(); i += 4) {
        std::uint32_t v = 0;
        std::memcpy(&v, p.bytes.data() + i, 4);
        out.push_back(v);
    }
    return out;
}

std::string atomName(Display* d, Atom a) {
    if (a == None) return {};
    char* name = XGetAtomName(d, a);
    if (!name) return {};
    std::string out(name);
    XFree(name);
    return out;
}

struct KeeperCommand {
    std::mutex mutex;
    std::vector<std::string> argv;
};

KeeperCommand& keeperCommand() {
    static auto* k = new KeeperCommand;  // never destroyed: read while the program ends
    return *k;
}

// How long the ending program waits for its keeper to take the clipboard over.
constexpr double kKeeperTakesOver = 5.0;
// What the keeper answers on its input once it owns the clipboard.
constexpr std::uint8_t kKeeperOwns = 1;

// Sends the bytes to the keeper's input; false when they could not all be sent in time.
bool sendAll(int fd, const Bytes& bytes) {
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += std::size_t(n);
    }
    return true;
}

// A type's data shared between the item owned, its offer and what goes to a keeper: a large image
// is held once, however many hold it.
using SharedItem = std::vector<std::pair<std::string, std::shared_ptr<const Bytes>>>;

SharedItem shared(PasteboardItem item) {
    SharedItem out;
    out.reserve(item.size());
    for (auto& [type, bytes] : item) out.emplace_back(std::move(type), std::make_shared<const Bytes>(std::move(bytes)));
    return out;
}

// The items as one X11 item (merged()'s order), each type's data still the caller's: held with
// it, never copied.
SharedItem sharing(std::shared_ptr<const std::vector<PasteboardItem>> items) {
    SharedItem out;
    for (const auto& item : *items)
        for (const auto& [type, bytes] : item)
            if (std::none_of(out.begin(), out.end(), [&](const auto& e) { return e.first == type; }))
                out.emplace_back(type, std::shared_ptr<const Bytes>(items, &bytes));
    return out;
}

PasteboardItem copied(const SharedItem& item) {
    PasteboardItem out;
    out.reserve(item.size());
    for (const auto& [type, bytes] : item) out.emplace_back(type, *bytes);
    return out;
}

// The item's size as PasteboardWire writes it.
std::uint64_t wireSize(const SharedItem& item) {
    std::uint64_t size = 0;
    for (const auto& [type, bytes] : item) size += platform::PasteboardWire::typeSize(type.size(), bytes->size());
    return size;
}

// Sends the item as PasteboardWire writes it, each type's data from where it is held (never an
// encoded copy of a large image beside it); false when it could not all be sent in time.
bool sendItem(int fd, const SharedItem& item) {
    for (const auto& [type, bytes] : item)
        if (!sendAll(fd, platform::PasteboardWire::typeHead(type, bytes->size())) || !sendAll(fd, *bytes)) return false;
    return true;
}

// What the keeper's input begins with: the item to own at once (the program ends), or the items
// to stand by with until the program's end closes the input.
constexpr std::uint8_t kKeepNow = 'K';
constexpr std::uint8_t kStandBy = 'S';

void putLittleEndian(Bytes& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

std::uint64_t littleEndian(const std::uint8_t* at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t(at[i]) << (8 * i);
    return value;
}

// Reads up to `size` bytes; fewer only at the input's end.
std::size_t readFull(int fd, std::uint8_t* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    return got;
}

// The standing keeper, fed by a thread of its own: starting it and writing a large item to it
// must never hold the service thread, which answers the pastes under way. Each message is the
// program's clipboard window and the item, its length first; the last one counts. An empty item
// stands it down.
class Standby {
public:
    ~Standby() { end(); }

    // `delivered` runs once the keeper holds this item or a later one, or could not be given it.
    void offer(SharedItem item, unsigned long window, std::function<void()> delivered = {}) {
        std::unique_lock lock(mutex_);
        if (ending_) {
            lock.unlock();
            if (delivered) delivered();
            return;
        }
        // The same data again (the saved clipboard, then the same put back for the manager): the
        // keeper holds it or is about to, and a large image is not sent twice.
        if (!next_ && sameData(item, sent_)) {
            lock.unlock();
            if (delivered) delivered();
            return;
        }
        if (next_ && sameData(item, next_->item)) {
            if (delivered) next_->delivered.push_back(std::move(delivered));
            return;
        }
        std::vector<std::function<void()>> waiting;
        if (next_) waiting = std::move(next_->delivered);  // the later item stands for it
        if (delivered) waiting.push_back(std::move(delivered));
        next_ = Next{std::move(item), window, std::move(waiting)};
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        changed_.notify_all();
    }

    // Another program took the clipboard from `item`: what the keeper holds or is about to be given
    // of it is no one's to keep any more (a kill now would not bring it back), so the keeper lets
    // go of it. A later offer (a copy another program made, kept in its place) stays.
    void withdraw(const SharedItem& item) {
        std::lock_guard lock(mutex_);
        if (ending_) return;
        if (next_ && sameData(item, next_->item)) {
            next_->item.clear();
        } else if (!next_ && sameData(item, sent_)) {
            next_ = Next{{}, 0, {}};
            changed_.notify_all();
        }
    }

    // The program ends: the keeper is stood down (the program hands its clipboard over itself).
    void end() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Next {
        SharedItem item;
        unsigned long window;
        std::vector<std::function<void()>> delivered;
    };
    // What the keeper was last given, by the data it was sent from, without holding that data.
    using Sent = std::vector<std::pair<std::string, std::weak_ptr<const Bytes>>>;

    // Whether the item is the very data held in `other` (the same buffers, still alive).
    template <class Other>
    static bool sameData(const SharedItem& item, const Other& other) {
        if (item.empty() || item.size() != other.size()) return false;
        for (std::size_t i = 0; i < item.size(); ++i) {
            const auto& [type, data] = other[i];
            std::shared_ptr<const Bytes> held;
            if constexpr (std::is_same_v<Other, Sent>) held = data.lock();
            else held = data;
            if (item[i].first != type || !held || held.get() != item[i].second.get()) return false;
        }
        return true;
    }

    void run() {
        for (;;) {
            std::optional<Next> next;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return next_ || ending_; });
                if (!next_) break;
                next.swap(next_);
            }
            const bool sent = send(next->item, next->window);
            {
                std::lock_guard lock(mutex_);
                sent_.clear();
                if (sent)
                    for (const auto& [type, data] : next->item) sent_.emplace_back(type, data);
            }
            for (auto& delivered : next->delivered) delivered();
        }
        if (fd_ < 0) return;
        send({}, 0);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool send(const SharedItem& item, unsigned long window) {
        if (fd_ < 0 && !start()) return false;
        Bytes head;
        putLittleEndian(head, window);
        putLittleEndian(head, wireSize(item));
        if (sendAll(fd_, head) && sendItem(fd_, item)) return true;
        platform::logLine("clipboard: the standing keeper did not take the clipboard's copy; it is ended");
        ::kill(pid_, SIGTERM);
        ::close(fd_);
        fd_ = -1;
        return false;
    }

    bool start() {
        std::vector<std::string> argv;
        {
            auto& k = keeperCommand();
            std::lock_guard lock(k.mutex);
            argv = k.argv;
        }
        if (argv.empty()) return false;
        if (pid_ > 0) ::waitpid(pid_, nullptr, WNOHANG);  // the one that failed, ended by now
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
        auto pid = platform::startDetached(argv, ends[1]);
        ::close(ends[1]);
        if (!pid) {
            ::close(ends[0]);
            platform::logLine("clipboard: the standing keeper could not be started");
            return false;
        }
        fd_ = ends[0];
        pid_ = *pid;
        if (sendAll(fd_, Bytes{kStandBy})) return true;
        ::kill(pid_, SIGTERM);
        ::close(fd_);
        fd_ = -1;
        return false;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Next> next_;
    Sent sent_;
    bool ending_ = false;
    std::thread thread_;
    // The keeper, on the thread alone.
    int fd_ = -1;
    pid_t pid_ = -1;
};

}  // namespace

struct X11Clipboard::Service {
    // A command runs on the service thread; `alive` is false when the service ended before it
    // ran, and the command then answers its fallback.
    using Command = std::function<void(bool alive)>;

    double stallSeconds;
    double handOverSeconds;

    std::once_flag started;
    std::once_flag stopped;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable readyChanged;
    bool ready = false;
    bool closed = false;  // no more commands are taken
    bool stopRequested = false;
    std::deque<Command> commands;
    int wake = -1;
    std::atomic<std::int64_t> count{0};
    std::atomic<std::int64_t> primaryCount{0};  // PRIMARY's owner changes
    // Whether this service owns the clipboard, for those waiting for another program to take it.
    bool owning = false;
    std::condition_variable owningChanged;

    // -- Everything below belongs to the service thread.
    Display* d = nullptr;
    Window window = None;
    int fixesEvent = -1;
    Atom clipboard{}, manager{}, targetsAtom{}, multiple{}, timestamp{}, saveTargets{}, incr{}, atomPair{},
        stamp{};
    Atom properties[kProperties]{};
    int nextProperty = 0;

    // The item owned, each type's data held once: the offer under its X11 names shares it, so a
    // large image is kept in memory one time (the keeper keeps it up to a day).
    struct Owned {
        SharedItem item;
        std::vector<std::pair<Atom, std::shared_ptr<const Bytes>>> offer;
        Time time = CurrentTime;
        // The caller's items the data is shared from, when it was put there shared.
        std::shared_ptr<const std::vector<PasteboardItem>> source;
    };
    std::optional<Owned> owned;
    // PRIMARY, when the program put the user's selection back there.
    std::optional<Owned> ownedPrimary;
    std::optional<Owned>& ownedOf(Atom selection) { return selection == XA_PRIMARY ? ownedPrimary : owned; }
    // The time the server stamped on each selection's latest owner change counted (its last-change
    // time, whoever made it); none before the first change seen.
    std::optional<Time> clipboardChanged, primaryChanged;
    std::optional<Time>& changedOf(Atom selection) { return selection == XA_PRIMARY ? primaryChanged : clipboardChanged; }

    struct Outgoing {
        Window requestor;
        Atom property;
        Atom type;
        std::shared_ptr<const Bytes> data;
        std::size_t offset = 0;
        bool finished = false;  // the closing empty increment is written
        Clock::time_point deadline;
    };
    std::vector<Outgoing> outgoing;

    // One read of a selection: its targets converted one after another.
    struct Job {
        Atom selection = None;
        std::deque<Atom> targets;
        double boundSeconds = 1;
        // Each target's outcome: absent when refused or not read whole.
        std::function<void(Job&, Atom target, std::optional<Property>)> got;
        std::function<void()> done;
        // What all its targets may bring together, and by when the whole job ends.
        std::size_t byteBudget = SIZE_MAX;
        std::optional<Clock::time_point> overall;
        std::size_t bytesTaken = 0;
        // The conversion under way.
        Atom target = None;
        Atom property = None;
        bool incremental = false;
        bool graced = false;  // the overall time was extended for the type coming in
        Property incoming;
        Clock::time_point deadline;
    };
    std::optional<Job> job;

    // Without a clipboard manager: the copy that outlives a kill of this program.
    Standby standby;
    void standBy(SharedItem item, std::function<void()> delivered = {}) {
        if (XGetSelectionOwner(d, manager) == None) standby.offer(std::move(item), window, std::move(delivered));
        else if (delivered) delivered();
    }

    Service(double stall, double handOver) : stallSeconds(stall), handOverSeconds(handOver) {}
    ~Service() {
        if (wake >= 0) ::close(wake);
    }

    // -- From any thread

    // Starts the thread once; false when the display cannot be used.
    bool ensure() {
        std::call_once(started, [this] {
            std::lock_guard lock(mutex);
            if (closed) return;  // stopped before it was ever used
            wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            thread = std::thread([this] { run(); });
        });
        std::unique_lock lock(mutex);
        readyChanged.wait(lock, [this] { return ready; });
        return !closed;
    }

    bool post(Command command) {
        if (!ensure()) return false;
        {
            std::lock_guard lock(mutex);
            if (closed) return false;
            commands.push_back(std::move(command));
        }
        std::uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
        return true;
    }

    // Hands the service a call and waits for its answer. `start` runs on the service thread and
    // answers through `reply`, at once or when its reads end.
    template <class T>
    T ask(T fallback, std::function<void(std::function<void(T)> reply)> start, bool turningMainQueue = false) {
        auto promise = std::make_shared<std::promise<T>>();
        auto future = promise->get_future();
        bool posted = post([promise, start = std::move(start), fallback](bool alive) {
            if (!alive) return promise->set_value(fallback);
            start([promise](T value) { promise->set_value(std::move(value)); });
        });
        if (!posted) return fallback;
        if (turningMainQueue && future.wait_for(kMainThreadBlocks) != std::future_status::ready) {
            auto& queue = platform::MainQueue::current();
            if (queue.isMainThread())
                while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                    queue.runFor(platform::Seconds(0.01));
        }
        return future.get();
    }

    // -- On the service thread

    void run() {
        ignoreXErrors();  // a requestor's window may be gone by the time it is answered
        const char* name = std::getenv("DISPLAY");
        d = (name && *name) ? XOpenDisplay(name) : nullptr;
        int fixesError = 0;
        if (!d || !XFixesQueryExtension(d, &fixesEvent, &fixesError)) {
            platform::logLine("clipboard: the display does not open or has no XFIXES; the clipboard is empty");
            if (d) XCloseDisplay(d);
            d = nullptr;
            finish();
            return;
        }
        Window root = DefaultRootWindow(d);
        window = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(d, window, PropertyChangeMask);
        clipboard = XInternAtom(d, "CLIPBOARD", False);
        manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
        targetsAtom = XInternAtom(d, "TARGETS", False);
        multiple = XInternAtom(d, "MULTIPLE", False);
        timestamp = XInternAtom(d, "TIMESTAMP", False);
        saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
        incr = XInternAtom(d, "INCR", False);
        atomPair = XInternAtom(d, "ATOM_PAIR", False);
        stamp = XInternAtom(d, "LUMENO_CLIPBOARD_TIME", False);
        for (int i = 0; i < kProperties; ++i)
            properties[i] = XInternAtom(d, ("LUMENO_CLIPBOARD_" + std::to_string(i)).c_str(), False);
        for (Atom selection : {clipboard, Atom(XA_PRIMARY)})
            XFixesSelectSelectionInput(d, root, selection,
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
        XSync(d, False);
        {
            std::lock_guard lock(mutex);
            ready = true;
        }
        readyChanged.notify_all();
        loop();
        XDestroyWindow(d, window);
        XCloseDisplay(d);
        d = nullptr;
        finish();
    }

    // No more commands: those still queued answer their fallbacks.
    void finish() {
        std::deque<Command> left;
        {
            std::lock_guard lock(mutex);
            closed = true;
            ready = true;
            owning = false;
            left.swap(commands);
        }
        readyChanged.notify_all();
        owningChanged.notify_all();
        for (auto& c : left) c(false);
    }

    void loop() {
        for (;;) {
            // One command at a time, and none while a read is under way.
            while (!job) {
                Command next;
                {
                    std::lock_guard lock(mutex);
                    if (commands.empty()) break;
                    next = std::move(commands.front());
                    commands.pop_front();
                }
                next(true);
            }
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                handle(e);
            }
            if (!job) {
                std::lock_guard lock(mutex);
                if (stopRequested && commands.empty()) {
                    closed = true;
                    break;
                }
            }
            int timeout = checkDeadlines();
            if (!job) {
                std::lock_guard lock(mutex);
                if (!commands.empty()) continue;
            }
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake, POLLIN, 0}};
            ::poll(fds, 2, timeout);
            std::uint64_t n = 0;
            (void)!::read(wake, &n, sizeof n);
        }
        // Commands that came after the stop answer their fallbacks in finish().
    }

    // Gives up stalled reads and requestors; answers the poll time-out until the next deadline, or
    // -1 (no time-out) when nothing is due: an idle owner sleeps until the server or a command
    // wakes it.
    int checkDeadlines() {
        auto now = Clock::now();
        std::optional<Clock::time_point> next;
        const auto sooner = [&](Clock::time_point t) { next = next ? std::min(*next, t) : t; };
        if (job && job->overall && now >= *job->overall && job->incremental && job->target != None && !job->graced) {
            platform::logLine("clipboard: the snapshot's time is up while " + atomName(d, job->target) +
                              " is still coming; it is read to its end, " + std::to_string(job->targets.size()) +
                              " type(s) not started are left out");
            job->graced = true;
            job->overall = now + kSnapshotGrace;
            job->targets.clear();
        }
        if (job && job->overall && now >= *job->overall) {
            platform::logLine("clipboard: the snapshot ran out of time; " + std::to_string(job->targets.size() + (job->target != None)) +
                              " type(s) not read whole are left out");
            job->overall.reset();
            job->targets.clear();
            if (job->target == None) {
                convertNext();
                return 0;
            }
            XDeleteProperty(d, window, job->property);
            got(std::nullopt);
            return 0;
        }
        if (job && job->overall) sooner(*job->overall);
        if (job && job->target != None) {
            if (now >= job->deadline) {
                platform::logLine("clipboard: " + atomName(d, job->target) +
                                  " could not be read whole in time; it is left out");
                XDeleteProperty(d, window, job->property);
                got(std::nullopt);
                return 0;
            }
            sooner(job->deadline);
        }
        std::erase_if(outgoing, [&](const Outgoing& o) {
            if (now < o.deadline) return false;
            if (o.finished) return true;  // the closing increment was left lying: it is all there
            platform::logLine("clipboard: a requestor stopped taking its data; the transfer is dropped");
            return true;
        });
        for (const auto& o : outgoing) sooner(o.deadline);
        if (!next) return -1;
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count()) + 1;
    }

    void handle(XEvent& e) {
        if (fixesEvent >= 0 && e.type == fixesEvent + XFixesSelectionNotify) {
            auto& n = reinterpret_cast<XFixesSelectionNotifyEvent&>(e);
            if (n.selection == clipboard) ++count;
            if (n.selection == XA_PRIMARY) ++primaryCount;
            if (n.selection == clipboard || n.selection == XA_PRIMARY) changedOf(n.selection) = n.selection_timestamp;
            return;
        }
        switch (e.type) {
            case SelectionRequest: serve(e.xselectionrequest); break;
            case SelectionClear:
                // A clear stamped in the same millisecond as our latest taking of the clipboard
                // may be about the taking before it (another program copied just before we put
                // the user's clipboard back): the server says whether we still own it.
                if (e.xselectionclear.selection == clipboard && owned &&
                    (e.xselectionclear.time == CurrentTime || e.xselectionclear.time >= owned->time) &&
                    XGetSelectionOwner(d, clipboard) != window) {
                    standby.withdraw(owned->item);
                    owned.reset();
                    setOwning(false);
                }
                if (e.xselectionclear.selection == XA_PRIMARY) ownedPrimary.reset();
                break;
            case SelectionNotify: selectionNotify(e.xselection); break;
            case PropertyNotify: propertyNotify(e.xproperty); break;
            default: break;
        }
    }

    // -- Owning

    // From any thread but the service's.
    bool awaitTaken(double seconds) {
        std::unique_lock lock(mutex);
        return owningChanged.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !owning; });
    }

    void setOwning(bool now) {
        {
            std::lock_guard lock(mutex);
            owning = now;
        }
        owningChanged.notify_all();
    }

    // A server time for taking the selection: a zero-length append to our own window answers one.
    Time serverTime() {
        XChangeProperty(d, window, stamp, XA_ATOM, 32, PropModeAppend, nullptr, 0);
        XEvent e;
        struct Want {
            Window w;
            Atom a;
        } want{window, stamp};
        XIfEvent(
            d, &e,
            [](Display*, XEvent* ev, XPointer arg) -> Bool {
                auto* w = reinterpret_cast<Want*>(arg);
                return ev->type == PropertyNotify && ev->xproperty.window == w->w && ev->xproperty.atom == w->a;
            },
            reinterpret_cast<XPointer>(&want));
        return e.xproperty.time;
    }

    // `at`: the server time to take it at (the ending program's own, for its keeper: the server
    // refuses it when another program took the clipboard since); else now. `selection`: the
    // clipboard unless PRIMARY.
    bool own(PasteboardItem item, std::optional<Time> at = std::nullopt, Atom selection = None) {
        return own(shared(std::move(item)), at, selection);
    }
    bool own(SharedItem item, std::optional<Time> at = std::nullopt, Atom selection = None, bool sayRefused = true) {
        const bool primary = selection == XA_PRIMARY;
        if (!primary) selection = clipboard;
        Owned next;
        // A target named as such wins over one a program type stands for, so a snapshot that held
        // two differing texts gives each back as it was.
        auto add = [&](const std::string& target, const std::shared_ptr<const Bytes>& shared) {
            Atom a = XInternAtom(d, target.c_str(), False);
            for (const auto& [have, data] : next.offer)
                if (have == a) return;
            next.offer.emplace_back(a, shared);
        };
        next.item = std::move(item);
        for (const auto& [type, shared] : next.item)
            if (ClipboardTypes::targetsOfType(type) == std::vector<std::string>{type}) add(type, shared);
        for (const auto& [type, shared] : next.item)
            for (const auto& target : ClipboardTypes::targetsOfType(type)) add(target, shared);
        next.time = at ? *at : serverTime();
        XSetSelectionOwner(d, selection, window, next.time);
        if (XGetSelectionOwner(d, selection) != window) {
            if (sayRefused)
                platform::logLine(primary ? "clipboard: the X server did not give this program the primary selection"
                                      : "clipboard: the X server did not give this program the clipboard");
            ownedOf(selection).reset();
            if (!primary) setOwning(false);
            return false;
        }
        ownedOf(selection) = std::move(next);
        if (!primary) setOwning(true);
        // Our own owner-change event arrived before the answer above: counted before the caller
        // reads the count.
        handleQueued();
        return true;
    }

    // Whether this service owns the clipboard as of the server's present time: every clear sent
    // before now is read first.
    bool ownsNow() {
        XSync(d, False);
        handleQueued();
        return owned && XGetSelectionOwner(d, clipboard) == window;
    }

    void handleQueued() {
        while (XEventsQueued(d, QueuedAlready)) {
            XEvent e;
            XNextEvent(d, &e);
            handle(e);
        }
    }

    // Takes the selection with the item only while its owner has not changed since its count was
    // `since`. Every owner change the server made before now is counted first; the selection is
    // then taken one millisecond after the time the server stamped on the latest of them, whoever
    // made it (the program's own write, another program's copy, a clipboard manager's take). The
    // server refuses that time once anyone took the selection later, so a copy made between this
    // look and the taking, its notice still on the way, is never overwritten; and the owner it is
    // taken from sees a clear later than its own taking, which it would otherwise ignore. Before
    // any change was seen: at a time stamped before the look.
    bool ownUnlessChanged(SharedItem item, std::int64_t since, Atom selection) {
        for (int wait = 0;; ++wait) {
            // Every event the server sent before this answer is read with it.
            const Time now = serverTime();
            handleQueued();
            if ((selection == XA_PRIMARY ? primaryCount : count).load() != since) return false;
            const auto& changed = changedOf(selection);
            const Time at = changed ? Time(std::uint32_t(*changed + 1)) : now;
            // The latest change was made in this very millisecond: the server refuses a time ahead
            // of its own, so the next millisecond is waited for.
            if (std::int32_t(std::uint32_t(at) - std::uint32_t(now)) > 0 && wait < 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (betweenLookAndTake) betweenLookAndTake();
            return own(std::move(item), at, selection, false);
        }
    }
    // Tests: runs between that look and the taking.
    static inline std::function<void()> betweenLookAndTake;

    // -- Serving

    static std::shared_ptr<const Bytes> offered(const Owned& from, Atom target) {
        for (const auto& [a, data] : from.offer)
            if (a == target) return data;
        return nullptr;
    }

    // Writes one answer into the requestor's property; false to refuse.
    bool answer(const Owned& from, Window requestor, Atom target, Atom property) {
        if (target == targetsAtom) {
            std::vector<long> list{long(targetsAtom), long(timestamp), long(multiple)};
            for (const auto& [a, data] : from.offer) list.push_back(long(a));
            XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
            return true;
        }
        if (target == timestamp) {
            long t = long(from.time);
            XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&t),
                            1);
            return true;
        }
        auto data = offered(from, target);
        if (!data) return false;
        if (data->size() > kIncrementalAbove) {
            long size = long(data->size());
            XSelectInput(d, requestor, PropertyChangeMask);
            XChangeProperty(d, requestor, property, incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
            outgoing.push_back({requestor, property, target, data, 0, false, Clock::now() + kRequestorStall});
            return true;
        }
        XChangeProperty(d, requestor, property, target, 8, PropModeReplace, data->data(), int(data->size()));
        return true;
    }

    void serve(const XSelectionRequestEvent& r) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = d;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        Atom property = r.property == None ? r.target : r.property;  // an obsolete requestor
        const bool ours = r.selection == clipboard || r.selection == XA_PRIMARY;
        const auto* from = ours && ownedOf(r.selection) ? &*ownedOf(r.selection) : nullptr;
        bool current = from && r.owner == window && (r.time == CurrentTime || r.time >= from->time);
        if (current) {
            if (r.target == multiple && r.property != None) {
                if (auto pairs = readProperty(d, r.requestor, r.property, false)) {
                    auto atoms = atomsOf(*pairs);
                    std::vector<long> out;
                    for (std::size_t i = 0; i + 1 < atoms.size(); i += 2) {
                        bool ok = atoms[i] != multiple && answer(*from, r.requestor, atoms[i], atoms[i + 1]);
                        out.push_back(long(atoms[i]));
                        out.push_back(ok ? long(atoms[i + 1]) : long(None));
                    }
                    XChangeProperty(d, r.requestor, r.property, atomPair, 32, PropModeReplace,
                                    reinterpret_cast<unsigned char*>(out.data()), int(out.size()));
                    reply.xselection.property = r.property;
                }
            } else if (answer(*from, r.requestor, r.target, property)) {
                reply.xselection.property = property;
            }
        }
        XSendEvent(d, r.requestor, False, NoEventMask, &reply);
        XFlush(d);
    }

    void propertyNotify(const XPropertyEvent& p) {
        if (p.window == window) {
            // The next increment of the type being read.
            if (job && job->incremental && p.atom == job->property && p.state == PropertyNewValue) {
                auto chunk = readProperty(d, window, job->property, true);
                if (!chunk || chunk->bytes.empty()) {
                    auto whole = std::move(job->incoming);
                    got(std::move(whole));
                    return;
                }
                job->incoming.bytes.insert(job->incoming.bytes.end(), chunk->bytes.begin(), chunk->bytes.end());
                if (overBudget(job->incoming.bytes.size())) return;
                job->incoming.format = chunk->format;
                job->incoming.type = chunk->type;
                job->deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(job->boundSeconds));
            }
            return;
        }
        if (p.state != PropertyDelete) return;
        // A requestor took an increment: the next one, or the closing empty one.
        for (auto it = outgoing.begin(); it != outgoing.end(); ++it) {
            if (it->requestor != p.window || it->property != p.atom) continue;
            if (it->finished) {
                outgoing.erase(it);
                break;
            }
            std::size_t n = std::min(kIncrement, it->data->size() - it->offset);
            XChangeProperty(d, it->requestor, it->property, it->type, 8, PropModeReplace,
                            it->data->data() + it->offset, int(n));
            it->offset += n;
            if (n == 0) it->finished = true;
            it->deadline = Clock::now() + kRequestorStall;
            XFlush(d);
            break;
        }
    }

    // -- Reading

    void startJob(Job next) {
        job = std::move(next);
        convertNext();
    }

    void convertNext() {
        while (job && !job->targets.empty()) {
            job->target = job->targets.front();
            job->targets.pop_front();
            job->property = properties[nextProperty++ % kProperties];
            job->incremental = false;
            job->incoming = {};
            XDeleteProperty(d, window, job->property);
            XConvertSelection(d, job->selection, job->target, job->property, window, CurrentTime);
            XFlush(d);
            job->deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(job->boundSeconds));
            return;
        }
        if (job) {
            auto done = std::move(job->done);
            job.reset();
            if (done) done();
        }
    }

    // Gives the type under way up when it would bring the job over its budget.
    bool overBudget(std::size_t size) {
        if (job->bytesTaken + size <= job->byteBudget) return false;
        platform::logLine("clipboard: " + atomName(d, job->target) + " would bring the snapshot over " +
                          std::to_string(job->byteBudget >> 20) + " MiB; it is left out");
        got(std::nullopt);
        return true;
    }

    void got(std::optional<Property> outcome) {
        if (outcome) job->bytesTaken += outcome->bytes.size();
        Atom target = job->target;
        job->target = None;
        job->incremental = false;
        if (job->got) job->got(*job, target, std::move(outcome));
        convertNext();
    }

    void selectionNotify(const XSelectionEvent& s) {
        if (!job || job->target == None || job->incremental || s.requestor != window || s.selection != job->selection ||
            s.target != job->target || (s.property != None && s.property != job->property))
            return;
        if (s.property == None) return got(std::nullopt);
        auto value = readProperty(d, window, job->property, true);
        if (value && value->type == incr) {
            // The size the owner announces is a lower bound: one too large is never asked for.
            std::uint32_t announced = 0;
            if (value->bytes.size() >= 4) std::memcpy(&announced, value->bytes.data(), 4);
            if (overBudget(announced)) return;
            // The owner sends it in increments, the first once the property is deleted (done).
            job->incremental = true;
            job->incoming = Property{};
            // Room for what was announced, so a large image is not copied each time it outgrows
            // its buffer while it comes in.
            job->incoming.bytes.reserve(announced);
            job->deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(job->boundSeconds));
            return;
        }
        if (value && overBudget(value->bytes.size())) return;
        got(value ? std::move(value) : std::optional<Property>(Property{}));
    }

    // A job reading the clipboard, started at once; it answers through `done` when no one owns
    // it.
    void readClipboard(Job next) {
        if (XGetSelectionOwner(d, clipboard) == None) {
            if (next.done) next.done();
            return;
        }
        next.selection = clipboard;
        next.boundSeconds = stallSeconds;
        startJob(std::move(next));
    }

    // Asks the clipboard manager to save what we own (SAVE_TARGETS), serving its reads meanwhile;
    // `done` learns whether it did, within the hand-over bound. False at once without a manager.
    bool handOver(std::function<void(bool saved)> done) {
        if (XGetSelectionOwner(d, manager) == None) return false;
        Job next;
        next.selection = manager;
        next.boundSeconds = handOverSeconds;
        next.targets.push_back(saveTargets);
        auto saved = std::make_shared<bool>(false);
        next.got = [saved](Job&, Atom, std::optional<Property> value) { *saved = value.has_value(); };
        next.done = [saved, done = std::move(done)] {
            if (!*saved) platform::logLine("clipboard: the clipboard manager did not take the clipboard");
            done(*saved);
        };
        startJob(std::move(next));
        return true;
    }

    std::vector<std::string> namesOf(const std::vector<Atom>& atoms) {
        std::vector<std::string> out;
        for (Atom a : atoms) out.push_back(atomName(d, a));
        return out;
    }
};

// ---------------------------------------------------------------------------------------------
// The pasteboard

X11Clipboard::X11Clipboard(double stallSeconds, double handOverSeconds)
    : service_(std::make_shared<Service>(stallSeconds, handOverSeconds)) {}

X11Clipboard::~X11Clipboard() { stop(); }

std::int64_t X11Clipboard::changeCount() {
    service_->ensure();
    return service_->count.load();
}

std::optional<bool> X11Clipboard::ownsClipboard() {
    auto* s = service_.get();
    return s->ask<std::optional<bool>>(std::nullopt, [s](std::function<void(std::optional<bool>)> reply) {
        reply(s->window != None && XGetSelectionOwner(s->d, s->clipboard) == s->window);
    });
}

std::vector<platform::PasteboardItem> X11Clipboard::items() {
    using Items = std::vector<PasteboardItem>;
    auto* s = service_.get();
    return s->ask<Items>({}, [s](std::function<void(Items)> reply) {
        if (s->owned) {
            Items items;  // one copy, not a second one through a list
            if (!s->owned->item.empty()) items.push_back(copied(s->owned->item));
            return reply(std::move(items));
        }
        auto item = std::make_shared<PasteboardItem>();
        Service::Job job;
        job.targets.push_back(s->targetsAtom);
        job.byteBudget = kSnapshotBytes;
        job.overall = Clock::now() + kSnapshotTime;
        job.got = [s, item](Service::Job& j, Atom target, std::optional<Property> value) {
            if (target == s->targetsAtom) {
                if (!value) return;
                std::vector<Atom> seen;
                std::vector<std::string> names;
                for (Atom a : atomsOf(*value)) {
                    if (std::find(seen.begin(), seen.end(), a) != seen.end()) continue;
                    seen.push_back(a);
                    names.push_back(atomName(s->d, a));
                }
                const auto image = ClipboardTypes::keptImage(names);
                std::size_t otherImages = 0;
                for (std::size_t i = 0; i < seen.size(); ++i) {
                    if (!ClipboardTypes::isCopiedTarget(names[i])) continue;
                    if (ClipboardTypes::isImage(names[i]) && names[i] != image) {
                        ++otherImages;
                        continue;
                    }
                    j.targets.push_back(seen[i]);
                }
                if (otherImages)
                    platform::logLine("clipboard: the image is kept once, as " + *image + "; " + std::to_string(otherImages) +
                                      " other encoding(s) of it are left out");
                return;
            }
            std::string name = atomName(s->d, target);
            if (!value) {
                platform::logLine("clipboard: the owner did not give " + name + "; it is left out");
                return;
            }
            std::string type = ClipboardTypes::typeOfTarget(name);
            for (const auto& [have, bytes] : *item) {
                if (have != type) continue;
                if (bytes == value->bytes) return;  // the same text under its other name
                type = name;                        // a different one: kept under its own name
            }
            item->emplace_back(std::move(type), std::move(value->bytes));
        };
        job.done = [item, reply] {
            Items items;  // the item moved in, not copied through a list
            if (!item->empty()) items.push_back(std::move(*item));
            reply(std::move(items));
        };
        s->readClipboard(std::move(job));
    }, true);
}

std::shared_ptr<const std::vector<platform::PasteboardItem>> X11Clipboard::snapshot() {
    using Shared = std::shared_ptr<const std::vector<PasteboardItem>>;
    auto* s = service_.get();
    auto held = s->ask<Shared>(nullptr, [s](std::function<void(Shared)> reply) {
        reply(s->owned ? s->owned->source : nullptr);
    });
    if (held) return held;
    return std::make_shared<const std::vector<PasteboardItem>>(items());
}

std::vector<std::string> X11Clipboard::types() {
    using Names = std::vector<std::string>;
    auto* s = service_.get();
    return s->ask<Names>({}, [s](std::function<void(Names)> reply) {
        if (s->owned) {
            Names out;
            for (const auto& [type, bytes] : s->owned->item) out.push_back(type);
            return reply(std::move(out));
        }
        auto out = std::make_shared<Names>();
        Service::Job job;
        job.targets.push_back(s->targetsAtom);
        job.got = [s, out](Service::Job&, Atom, std::optional<Property> value) {
            if (!value) return;
            for (const auto& name : s->namesOf(atomsOf(*value))) {
                if (!ClipboardTypes::isCopiedTarget(name)) continue;
                auto type = ClipboardTypes::typeOfTarget(name);
                if (std::find(out->begin(), out->end(), type) == out->end()) out->push_back(std::move(type));
            }
        };
        job.done = [out, reply] { reply(std::move(*out)); };
        s->readClipboard(std::move(job));
    });
}

std::optional<platform::Bytes> X11Clipboard::data(std::string_view type) {
    using Answer = std::optional<Bytes>;
    auto* s = service_.get();
    return s->ask<Answer>(std::nullopt, [s, type = std::string(type)](std::function<void(Answer)> reply) {
        if (s->owned) {
            for (const auto& [have, bytes] : s->owned->item)
                if (have == type) return reply(*bytes);
            return reply(std::nullopt);
        }
        auto found = std::make_shared<Answer>();
        Service::Job job;
        for (const auto& target : ClipboardTypes::targetsOfType(type))
            job.targets.push_back(XInternAtom(s->d, target.c_str(), False));
        job.got = [found](Service::Job& j, Atom, std::optional<Property> value) {
            if (!value) return;
            *found = std::move(value->bytes);
            j.targets.clear();  // the first name the owner gives is the answer
        };
        job.done = [found, reply] { reply(std::move(*found)); };
        s->readClipboard(std::move(job));
    });
}

std::optional<std::string> X11Clipboard::string(std::string_view type) {
    auto bytes = data(type);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

namespace {

// X11 offers one item: the items' types in order, each once, after those already there. The items
// are moved from, never copied.
PasteboardItem merged(PasteboardItem into, std::vector<PasteboardItem>&& items) {
    for (auto& item : items)
        for (auto& [type, bytes] : item)
            if (std::none_of(into.begin(), into.end(), [&](const auto& e) { return e.first == type; }))
                into.emplace_back(std::move(type), std::move(bytes));
    return into;
}

// Takes the clipboard on the service thread as `take` does, waiting for its answer (false when the
// service is gone).
template <class Take>
bool taking(X11Clipboard::Service& s, Take take) {
    return s.ask<bool>(false, [&s, take = std::move(take)](std::function<void(bool)> reply) mutable { reply(take(s)); });
}

}  // namespace

void X11Clipboard::clear() {
    if (refusesWrites()) return;
    taking(*service_, [](Service& s) { return s.own(PasteboardItem{}); });
}

void X11Clipboard::writeItems(std::vector<platform::PasteboardItem> items) {
    if (refusesWrites()) return;
    taking(*service_, [items = std::move(items)](Service& s) mutable {
        return s.own(merged(s.owned ? copied(s.owned->item) : PasteboardItem{}, std::move(items)));
    });
}

void X11Clipboard::replaceItems(std::vector<platform::PasteboardItem> items) {
    if (refusesWrites()) return;
    taking(*service_, [items = std::move(items)](Service& s) mutable { return s.own(merged({}, std::move(items))); });
}

void X11Clipboard::replaceShared(std::shared_ptr<const std::vector<platform::PasteboardItem>> items) {
    if (refusesWrites() || !items) return;
    taking(*service_, [item = sharing(items), items](Service& s) mutable {
        if (!s.own(std::move(item))) return false;
        s.owned->source = std::move(items);
        return true;
    });
}

bool X11Clipboard::replaceSharedUnlessChanged(std::shared_ptr<const std::vector<platform::PasteboardItem>> items,
                                              std::int64_t count) {
    if (refusesWrites() || !items) return false;
    return taking(*service_, [item = sharing(items), items, count](Service& s) mutable {
        if (!s.ownUnlessChanged(std::move(item), count, s.clipboard)) return false;
        s.owned->source = std::move(items);
        return true;
    });
}

void X11Clipboard::saveToManager() {
    auto* s = service_.get();
    // Not waited for: the service serves the manager's reads on its own.
    s->post([s](bool alive) {
        // Only while the program still owns the clipboard as of now: another program's copy made
        // since the program's write, its clear perhaps still unread, is that program's to keep.
        if (!alive || !s->ownsNow() || s->owned->item.empty()) return;
        if (!s->handOver([](bool) {})) s->standBy(s->owned->item);
    });
}

void X11Clipboard::keepAfterAnyEnd(std::shared_ptr<const std::vector<platform::PasteboardItem>> items) {
    {
        auto& k = keeperCommand();
        std::lock_guard lock(k.mutex);
        if (k.argv.empty()) return;  // nothing could keep it
    }
    auto* s = service_.get();
    auto delivered = std::make_shared<std::promise<void>>();
    auto handed = delivered->get_future();
    if (!items) return;
    const bool posted = s->post([s, item = sharing(std::move(items)), delivered](bool alive) mutable {
        if (alive) s->standBy(std::move(item), [delivered] { delivered->set_value(); });
        else delivered->set_value();
    });
    // The caller writes its own text to the clipboard next: a kill right after that must find the
    // copy already in the keeper's hands. Starting the keeper takes a moment, once; a stalled
    // machine holds the caller no longer than the bound.
    if (posted) handed.wait_for(std::chrono::seconds(2));
}

void X11Clipboard::betweenLookAndTakeForTesting(std::function<void()> hook) {
    Service::betweenLookAndTake = std::move(hook);
}

bool X11Clipboard::awaitTaken(double seconds) {
    auto* s = service_.get();
    if (!s->ensure()) return true;
    return s->awaitTaken(seconds);
}

void X11Clipboard::setData(std::string_view type, platform::Bytes data) {
    if (refusesWrites()) return;
    auto* s = service_.get();
    s->ask<bool>(false, [s, type = std::string(type), data = std::move(data)](std::function<void(bool)> reply) {
        PasteboardItem item = s->owned ? copied(s->owned->item) : PasteboardItem{};
        auto it = std::find_if(item.begin(), item.end(), [&](const auto& e) { return e.first == type; });
        if (it != item.end())
            it->second = data;
        else
            item.emplace_back(type, data);
        reply(s->own(std::move(item)));
    });
}

void X11Clipboard::setString(std::string_view type, std::string_view text) { setData(type, Bytes(text.begin(), text.end())); }

std::int64_t X11Clipboard::selectionChangeCount() {
    service_->ensure();
    return service_->primaryCount.load();
}

void X11Clipboard::setSelectionText(std::string_view text) {
    if (refusesWrites()) return;
    auto* s = service_.get();
    s->ask<bool>(false, [s, text = std::string(text)](std::function<void(bool)> reply) {
        PasteboardItem item{{std::string(platform::PasteboardType::plainText), Bytes(text.begin(), text.end())}};
        reply(s->own(std::move(item), std::nullopt, XA_PRIMARY));
    });
}

bool X11Clipboard::setSelectionTextUnlessChanged(std::string_view text, std::int64_t count) {
    if (refusesWrites()) return false;
    PasteboardItem item{{std::string(platform::PasteboardType::plainText), Bytes(text.begin(), text.end())}};
    return taking(*service_, [item = shared(std::move(item)), count](Service& s) mutable {
        return s.ownUnlessChanged(std::move(item), count, XA_PRIMARY);
    });
}

std::optional<std::string> X11Clipboard::selectionText() {
    using Answer = std::optional<std::string>;
    auto* s = service_.get();
    return s->ask<Answer>(std::nullopt, [s](std::function<void(Answer)> reply) {
        if (s->ownedPrimary) {
            for (const auto& [type, bytes] : s->ownedPrimary->item)
                if (type == platform::PasteboardType::plainText) return reply(std::string(bytes->begin(), bytes->end()));
            return reply(std::nullopt);
        }
        if (XGetSelectionOwner(s->d, XA_PRIMARY) == None) return reply(std::nullopt);
        auto found = std::make_shared<Answer>();
        Service::Job job;
        job.selection = XA_PRIMARY;
        job.boundSeconds = s->stallSeconds;
        for (const auto& target : ClipboardTypes::targetsOfType(platform::PasteboardType::plainText))
            job.targets.push_back(XInternAtom(s->d, target.c_str(), False));
        job.got = [found](Service::Job& j, Atom, std::optional<Property> value) {
            if (!value) return;
            *found = std::string(value->bytes.begin(), value->bytes.end());
            j.targets.clear();
        };
        job.done = [found, reply] { reply(std::move(*found)); };
        s->startJob(std::move(job));
    });
}

namespace {

// Whether the keeper answered that it owns the clipboard within the time.
bool keeperOwns(int fd, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        std::uint8_t answer = 0;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 && answer == kKeeperOwns;  // an end without an answer: it did not get it
    }
}

}  // namespace

void X11Clipboard::keepWith(std::vector<std::string> argv) {
    auto& k = keeperCommand();
    std::lock_guard lock(k.mutex);
    k.argv = std::move(argv);
}

namespace {

struct Keeper {
    pid_t pid;
    int input;  // our end of its input, for its answer
};

// The keeper's input: the server time the ending program took the clipboard at (8 bytes,
// little-endian), then the item as PasteboardWire writes it. The keeper answers on it.
std::optional<Keeper> startKeeper(const SharedItem& item, unsigned long since) {
    std::vector<std::string> argv;
    {
        auto& k = keeperCommand();
        std::lock_guard lock(k.mutex);
        argv = k.argv;
    }
    if (argv.empty()) return std::nullopt;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
    auto pid = platform::startDetached(argv, ends[1]);
    ::close(ends[1]);
    Bytes head{kKeepNow};
    putLittleEndian(head, since);
    const bool sent = pid && sendAll(ends[0], head) && sendItem(ends[0], item) && ::shutdown(ends[0], SHUT_WR) == 0;
    if (!sent) {
        if (pid) ::kill(*pid, SIGTERM);
        ::close(ends[0]);
        return std::nullopt;
    }
    return Keeper{*pid, ends[0]};
}

}  // namespace

int X11Clipboard::keep(int input, double lifetimeSeconds) {
    std::uint8_t mode = 0;
    if (readFull(input, &mode, 1) != 1) return 2;
    if (mode == kStandBy) return keepStanding(input, lifetimeSeconds);
    if (mode != kKeepNow) return 2;
    std::uint8_t head[8];
    if (readFull(input, head, sizeof head) != sizeof head) return 2;
    const std::uint64_t since = littleEndian(head);
    auto item = platform::PasteboardWire::read(input);
    if (!item) return 2;
    if (item->empty()) return 1;
    X11Clipboard clipboard;
    auto* s = clipboard.service_.get();
    // At the ending program's time: a program that took the clipboard since keeps it.
    // The item is moved, never copied, from the input to the offer.
    const bool owns = s->ask<bool>(false, [s, item = std::move(*item), since](std::function<void(bool)> reply) mutable {
        reply(s->own(std::move(item), since ? std::optional<Time>(Time(since)) : std::nullopt));
    });
    if (!owns || clipboard.awaitTaken(0)) return 1;  // taken since, or no display
    (void)!::send(input, &kKeeperOwns, 1, MSG_NOSIGNAL);
    clipboard.awaitTaken(lifetimeSeconds);
    return 0;
}

int X11Clipboard::keepStanding(int input, double lifetimeSeconds) {
    std::optional<PasteboardItem> last;
    Window program = None;
    for (;;) {
        std::uint8_t head[16];
        const std::size_t got = readFull(input, head, sizeof head);
        if (got == 0) break;  // the program's end
        const std::uint64_t size = littleEndian(head + 8);
        if (got < sizeof head || size > platform::PasteboardWire::kMaxBytes) break;
        // The clipboard it stood for is gone: dropped before the next is read, so a large image
        // is held once. A message cut by a kill in the middle of its sending leaves nothing
        // to keep, rather than a clipboard older than the program's last.
        last.reset();
        auto item = platform::PasteboardWire::readSized(input, size);
        if (!item) break;
        last = std::move(*item);
        program = Window(littleEndian(head));
    }
    if (!last || last->empty()) return 0;  // stood down, or nothing to keep
    X11Clipboard clipboard;
    auto* s = clipboard.service_.get();
    // A killed program's window owns the clipboard until the X server has seen its connection
    // close, which may come a moment after its end closed our input.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        const auto owner = s->ask<std::optional<Window>>(std::nullopt, [s](std::function<void(std::optional<Window>)> reply) {
            reply(XGetSelectionOwner(s->d, s->clipboard));
        });
        if (!owner) return 1;  // no display
        if (*owner == None) break;
        if (*owner != program || Clock::now() >= deadline) return 1;  // another program's clipboard
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool owns = s->ask<bool>(false, [s, item = std::move(*last)](std::function<void(bool)> reply) mutable {
        reply(s->own(std::move(item)));
    });
    if (!owns) return 1;
    clipboard.awaitTaken(lifetimeSeconds);
    return 0;
}

void X11Clipboard::stop() {
    auto* s = service_.get();
    std::call_once(s->stopped, [s] { stopService(*s); });
}

void X11Clipboard::stopService(Service& service) {
    auto* s = &service;
    {
        std::lock_guard lock(s->mutex);
        if (!s->thread.joinable()) {  // never started: nothing to hand over and no thread to end
            s->closed = true;
            s->ready = true;
            return;
        }
    }
    // The program hands its clipboard over itself from here on.
    s->standby.end();
    // What is still ours once the manager had its chance: the data no one else keeps, and when we
    // took the clipboard.
    using Left = std::optional<std::pair<SharedItem, Time>>;
    auto left = s->ask<Left>(std::nullopt, [s](std::function<void(Left)> reply) {
        if (!s->owned || s->owned->item.empty()) return reply(std::nullopt);
        Left ours{{s->owned->item, s->owned->time}};
        if (!s->handOver([reply, ours](bool saved) { reply(saved ? Left{} : ours); })) reply(ours);
    });
    if (left) {
        // No manager took it: a small process of our own keeps serving it until another program
        // takes the clipboard, and our service answers its reads until it owns it. It says when
        // it does; until then the clipboard may still go to a program the user copied in.
        auto keeper = startKeeper(left->first, left->second);
        if (keeper && keeperOwns(keeper->input, kKeeperTakesOver)) {
            platform::logLine("clipboard: no clipboard manager took the clipboard, so process " +
                              std::to_string(keeper->pid) + " keeps serving it until another program takes it");
        } else {
            if (keeper) ::kill(keeper->pid, SIGTERM);
            if (s->awaitTaken(0))
                platform::logLine("clipboard: another program took the clipboard before the keeper could");
            else
                platform::logLine("clipboard: no clipboard manager runs, so the clipboard ends with the program");
        }
        if (keeper) ::close(keeper->input);
    }
    {
        std::lock_guard lock(s->mutex);
        s->stopRequested = true;
    }
    std::uint64_t one = 1;
    (void)!::write(s->wake, &one, sizeof one);
    if (s->thread.joinable()) s->thread.join();
}

}  // namespace scrivlet::x11
