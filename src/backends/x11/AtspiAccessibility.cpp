#include "backends/x11/AtspiAccessibility.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "core/text/Unicode.h"
#include "platform/PlatformLog.h"
#include "backends/x11/AtspiUnits.h"
#include "backends/x11/DesktopSupport.h"
#include "backends/x11/KonsoleGrid.h"
#include "backends/x11/Launch.h"

namespace scrivlet::x11 {

using platform::AXElement;
using platform::Seconds;

namespace {

constexpr Seconds kDefaultTimeout{2.0};
constexpr int kMaxChildren = 4000;       // children read from one element
constexpr std::chrono::milliseconds kHopBack{250};
constexpr int kWalkBudget = 2000;        // nodes a focus search visits
constexpr int kWalkDepth = 30;
constexpr int kMaxRuns = 4000;           // runs of one attributed text
// The accessibility switch's answer, remembered while the bus launcher's change signal is not
// watched (while it is, the answer holds until the launcher says the switch turned or it left).
constexpr std::chrono::seconds kSwitchLifetime{1};

// ---------------------------------------------------------------------------------------------
// Small owners of libatspi's results

struct GFree {
    void operator()(void* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<gchar, GFree>;

template <class T>
struct Unref {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using Ref = std::unique_ptr<T, Unref<T>>;

// The call running on the accessibility thread and how long it may wait for its application. A
// body makes many of libatspi's calls, each bounded by the time-out: once one waited it out, the
// application does not answer, and the body's later calls give up at once rather than each wait
// out another. Only the accessibility thread touches it and libatspi's limits.
struct RunningCall {
    std::chrono::steady_clock::time_point lastReturn;
    int timeoutMs = 0;
    bool stalled = false;
};
std::mutex runningCallMutex;
RunningCall runningCall;
constexpr int kStalledTimeoutMs = 1;
std::atomic<int> libraryWaitFactor{1};  // testing::setLibraryWaitFactor

// The limit libatspi is given for a call of `ms`.
int libraryWait(int ms) { return static_cast<int>(std::min<long long>(600000, 1LL * ms * libraryWaitFactor.load())); }

// Marks the time each of libatspi's calls returned; the helpers below note every one.
void callReturned() {
    std::lock_guard guard(runningCallMutex);
    auto& c = runningCall;
    if (c.timeoutMs <= 0 || c.stalled) return;
    const auto now = std::chrono::steady_clock::now();
    // libdbus may end the wait a little short of the time-out by this clock.
    if (now - c.lastReturn >= std::chrono::milliseconds(c.timeoutMs - c.timeoutMs / 20)) {
        c.stalled = true;
        atspi_set_timeout(kStalledTimeoutMs, kStalledTimeoutMs);
        return;
    }
    c.lastReturn = now;
}

// libatspi waits for an application's answer in rounds of the whole time-out and gives up after a
// round only when more than the time-out has passed by its millisecond clock, so a call to an
// application that does not answer can hold the accessibility thread for two time-outs. Its
// callers do not wait that long: a caller leaves a call that has run past its time-out (with a
// little slack for the hop back), and a call to the same application that would queue behind it
// is answered at once as not answering. A batch's caller leaves its work the same way; the work,
// whose frames refer to the caller's, is unwound as soon as that call returns.

// The outermost call the accessibility thread is making and the application it waits for (the
// bus name of its connection; empty for the registry, which always answers).
struct CallUnderWay {
    bool active = false;
    std::string app;
    std::chrono::steady_clock::time_point startedAt;
    int ms = 0;
};
std::mutex underWayMutex;
CallUnderWay underWay;

// The moment `app` counts as not answering for a call of `ms` queued behind the call to it under
// way: once that call has gone unanswered for its own time-out and for the queued call's (a call
// with a short time-out ahead, the typing pill's, says nothing of a longer one).
std::optional<std::chrono::steady_clock::time_point> stuckFrom(const std::string& app, int ms) {
    if (app.empty()) return std::nullopt;
    std::lock_guard guard(underWayMutex);
    if (!underWay.active || underWay.app != app) return std::nullopt;
    return underWay.startedAt + std::chrono::milliseconds(std::max(underWay.ms, ms));
}

// A task handed to the thread, and how far it got. For a batch, also the call its work is making,
// so that its caller can leave it once that call has run past its time-out.
struct Handover {
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false, done = false;
    // Before the start: the task never runs. After it, only for a batch whose work is inside a
    // call: its caller left, and the work is unwound when the call returns.
    bool abandoned = false;
    std::chrono::steady_clock::time_point startedAt;
    std::function<void()> task;
    AtspiAccessibility::Engine* engine = nullptr;
    // A batch: whether its work is inside a call, until when its caller waits for that call, and
    // when its caller wakes next to look; what the work threw and its count of timed-out calls.
    bool inCall = false;
    std::chrono::steady_clock::time_point callEndsBy;
    std::chrono::steady_clock::time_point callerWakes;
    std::exception_ptr thrown;
    std::uint64_t workTimedOut = 0;
};

// Thrown on the accessibility thread into a batch's work whose caller left: nothing of the work
// may run on, as its frames refer to the caller's. Not an std::exception, so that no reader's
// handler takes it for one of its own.
struct BatchLeft {};

// The batch the accessibility thread is running (set for the length of its work), and how deep
// in calls it is.
thread_local Handover* runningBatch = nullptr;
thread_local int callDepth = 0;

bool batchLeft(Handover* batch) {
    if (!batch) return false;
    std::lock_guard guard(batch->mutex);
    return batch->abandoned;
}

// An outermost call on the accessibility thread: published to the callers queued behind it and to
// its batch's caller while it lasts; libatspi's time-out set for it, and the one of the call it
// interrupted restored after it.
class CallScope {
public:
    CallScope(int ms, const std::string& app) : outermost_(callDepth++ == 0), batch_(outermost_ ? runningBatch : nullptr) {
        const auto now = std::chrono::steady_clock::now();
        if (outermost_) {
            std::lock_guard guard(underWayMutex);
            underWay = {true, app, now, ms};
        }
        if (batch_) {
            bool wake = false;
            {
                std::lock_guard guard(batch_->mutex);
                batch_->inCall = true;
                batch_->callEndsBy = now + std::chrono::milliseconds(ms) + kHopBack;
                // libatspi's two rounds of a time-out no longer than the slack end within it: the
                // caller is woken only for a longer call that must end before it looks next.
                wake = std::chrono::milliseconds(ms) > kHopBack && batch_->callEndsBy < batch_->callerWakes;
            }
            if (wake) batch_->cv.notify_all();
        }
        std::lock_guard guard(runningCallMutex);
        outer_ = runningCall;
        runningCall = {now, ms, false};
        const int wait = libraryWait(ms);
        atspi_set_timeout(wait, wait);
    }
    ~CallScope() {
        {
            std::lock_guard guard(runningCallMutex);
            const int restored = outer_.timeoutMs > 0 ? (outer_.stalled ? kStalledTimeoutMs : libraryWait(outer_.timeoutMs))
                                                      : runningCall.timeoutMs;
            runningCall = outer_;
            atspi_set_timeout(restored, restored);
        }
        --callDepth;
        if (outermost_) {
            std::lock_guard guard(underWayMutex);
            underWay.active = false;
        }
        if (batch_) {
            std::lock_guard guard(batch_->mutex);
            batch_->inCall = false;
        }
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    bool outermost_;
    Handover* batch_;
    RunningCall outer_;
};

// A body run on the accessibility thread with its time-out. In a batch its caller left, no call is
// made: the work is unwound from here (or, while it is already unwinding, answered nothing).
template <class R>
std::optional<R> runBody(int ms, const std::string& app, const std::function<std::optional<R>()>& body) {
    if (batchLeft(runningBatch)) {
        if (std::uncaught_exceptions() > 0) return std::nullopt;
        throw BatchLeft{};
    }
    const bool outermost = callDepth == 0;
    std::optional<R> r;
    {
        const CallScope scope(ms, app);
        r = body();
    }
    // The caller can leave only while the call is under way: what it decided stands from here.
    if (outermost && batchLeft(runningBatch) && std::uncaught_exceptions() == 0) throw BatchLeft{};
    return r;
}

// Clears an error; answers whether there was one.
bool failed(GError*& error) {
    callReturned();
    if (!error) return false;
    g_error_free(error);
    error = nullptr;
    return true;
}

std::optional<std::string> takeString(gchar* s, GError*& error) {
    GString_ owned(s);
    if (failed(error) || !s) return std::nullopt;
    return std::string(s);
}

// The element's states (a new reference), from the batch's reading when one is open.
AtspiStateSet* stateSetOf(AtspiAccessible* obj);

// The element's states as one read: each read is a round trip to its application, so a caller
// that tests several states reads them once.
class States {
public:
    explicit States(AtspiAccessible* obj) : set_(stateSetOf(obj)) {}
    bool has(AtspiStateType state) const { return set_ && atspi_state_set_contains(set_.get(), state); }

private:
    Ref<AtspiStateSet> set_;
};

bool hasState(AtspiAccessible* obj, AtspiStateType state) { return States(obj).has(state); }

// What stays the same for as long as an application's connection lasts: its process and its
// toolkit. libatspi asks the bus or the application again at each call, and the typing pill's
// probe needs both five times a second. Kept per connection (its unique bus name, never given to
// another connection), on the accessibility thread that reads them.
struct AppFacts {
    std::optional<std::int32_t> pid;
    std::optional<Toolkit> toolkit;
};
constexpr std::size_t kMaxAppFacts = 256;  // connections remembered before the table starts over

AppFacts* factsOf(AtspiAccessible* obj) {
    thread_local std::map<std::string, AppFacts, std::less<>> facts;
    if (!obj || !obj->parent.app || !obj->parent.app->bus_name) return nullptr;
    const std::string_view name = obj->parent.app->bus_name;
    if (auto it = facts.find(name); it != facts.end()) return &it->second;
    if (facts.size() >= kMaxAppFacts) facts.clear();
    return &facts.emplace(std::string(name), AppFacts{}).first->second;
}

// The process the element's application runs in; absent when the bus cannot tell.
std::optional<std::int32_t> processOf(AtspiAccessible* obj) {
    AppFacts* facts = factsOf(obj);
    if (facts && facts->pid) return facts->pid;
    GError* error = nullptr;
    const auto p = static_cast<std::int32_t>(atspi_accessible_get_process_id(obj, &error));
    if (failed(error) || p <= 0) return std::nullopt;
    if (facts) facts->pid = p;
    return p;
}

// The texts and states a batch has read, on the thread that runs it. A batch (the typing pill's
// probe) is one look at a field: its caret, its selection and their rectangles each convert offsets
// against the field's text, which would otherwise be read whole once for each, and the focus and
// the role each read its states. A write forgets them.
struct BatchTexts;
thread_local BatchTexts* batchTexts = nullptr;

// Keeps the texts and states read on this thread for as long as it lives.
class BatchReading {
public:
    BatchReading();
    ~BatchReading();
    BatchReading(const BatchReading&) = delete;
    BatchReading& operator=(const BatchReading&) = delete;

private:
    std::unique_ptr<BatchTexts> texts_;
    BatchTexts* outer_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The accessibility thread and its state

struct AtspiAccessibility::Engine : std::enable_shared_from_this<AtspiAccessibility::Engine> {
    // Set once by start(); read by every caller.
    std::mutex startMutex;
    bool started = false;
    std::optional<std::string> unusable;  // the reason no libatspi call is made
    std::atomic<bool> dead{false};        // libatspi refused to start: no call, ever

    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    std::thread::id threadId;
    GDBusConnection* bus = nullptr;  // the session bus, for the accessibility switch

    std::mutex logMutex;
    std::set<std::string> logged;

    // The accessibility switch's last answer: the typing pill asks on each of its ticks, and the
    // switch moves rarely. While the launcher's signals are watched an answer holds until they say
    // it changed (a read every so often would wake the bus's thread for nothing); an unanswered
    // ask, or one without the watch, is asked again after a second. Turning it on from here forgets
    // it; a read under way when the answer is forgotten is not kept.
    std::mutex switchMutex;
    std::optional<std::pair<std::chrono::steady_clock::time_point, std::optional<bool>>> switchRead;
    std::uint64_t switchForgotten = 0;
    std::optional<bool> accessibilitySwitch() {
        const auto now = std::chrono::steady_clock::now();
        std::uint64_t forgotten = 0;
        {
            std::lock_guard lock(switchMutex);
            const bool held = switchRead && ((switchWatch && switchRead->second.has_value()) ||
                                             now - switchRead->first < kSwitchLifetime);
            if (held) return switchRead->second;
            forgotten = switchForgotten;
        }
        auto on = accessibilityEnabled();
        std::lock_guard lock(switchMutex);
        if (forgotten == switchForgotten) switchRead.emplace(now, on);
        return on;
    }
    void forgetSwitch() {
        std::lock_guard lock(switchMutex);
        switchRead.reset();
        ++switchForgotten;
    }
    // The launcher announces each turn of the switch, and the bus each change of the launcher's
    // owner (a launcher that went or came back may hold another answer); watched from the
    // accessibility thread, whose context their signals are delivered in.
    std::atomic<guint> switchWatch{0};
    guint launcherWatch = 0;
    void watchSwitch() {
        if (!bus) return;
        const auto forget = [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                               gpointer data) { static_cast<Engine*>(data)->forgetSwitch(); };
        launcherWatch = g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                           "NameOwnerChanged", "/org/freedesktop/DBus", "org.a11y.Bus",
                                                           G_DBUS_SIGNAL_FLAGS_NONE, forget, this, nullptr);
        switchWatch = g_dbus_connection_signal_subscribe(bus, "org.a11y.Bus", "org.freedesktop.DBus.Properties",
                                                         "PropertiesChanged", "/org/a11y/bus", "org.a11y.Status",
                                                         G_DBUS_SIGNAL_FLAGS_NONE, forget, this, nullptr);
    }

    // Owned by the accessibility thread.
    std::map<std::int32_t, AtspiAccessible*> focused;  // per process, from focus events
    // What `focused` names, for a key's question on another thread: each element's address,
    // which stays its own while a reference to it is held (by `focused`, or by the field read).
    std::mutex marksMutex;
    std::map<std::int32_t, std::uintptr_t> marks;

    // Takes over the reference `obj` brings.
    void setFocused(std::int32_t pid, AtspiAccessible* obj) {
        auto& slot = focused[pid];
        if (slot) g_object_unref(slot);
        slot = obj;
        std::lock_guard lock(marksMutex);
        marks[pid] = reinterpret_cast<std::uintptr_t>(obj);
    }
    AtspiEventListener* focusListener = nullptr;
    AtspiAccessible* desktop = nullptr;  // libatspi's list of the applications
    DBusConnection* listBus = nullptr;   // the accessibility bus that list came from
    dbus_int32_t homedSlot = -1;         // marks the connections already moved to this thread
    GSource* homing = nullptr;

    void logOnce(const std::string& line) {
        {
            std::lock_guard lock(logMutex);
            if (!logged.insert(line).second) return;
        }
        platform::logLine(line);
    }

    ~Engine() {
        if (loop) {
            g_main_loop_quit(loop);
            if (thread.joinable()) thread.join();
        }
        if (const guint watch = switchWatch.exchange(0)) g_dbus_connection_signal_unsubscribe(bus, watch);
        if (launcherWatch) g_dbus_connection_signal_unsubscribe(bus, launcherWatch);
        if (listBus) dbus_connection_unref(listBus);
    }

    // ---- the session bus, asked before libatspi is ever called

    std::optional<GVariant*> busCall(const char* dest, const char* path, const char* iface, const char* method,
                                     GVariant* params, const char* replyType, int timeoutMs) {
        if (!bus) {
            if (params) g_variant_unref(g_variant_ref_sink(params));
            return std::nullopt;
        }
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(bus, dest, path, iface, method, params,
                                                      replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error);
        if (failed(error) || !reply) return std::nullopt;
        return reply;
    }

    bool nameAvailable(const char* name) {
        if (auto r = busCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                             g_variant_new("(s)", name), "(b)", 1000)) {
            gboolean owned = FALSE;
            g_variant_get(*r, "(b)", &owned);
            g_variant_unref(*r);
            if (owned) return true;
        }
        auto r = busCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames",
                         nullptr, "(as)", 1000);
        if (!r) return false;
        bool found = false;
        GVariantIter* iter = nullptr;
        const gchar* each = nullptr;
        g_variant_get(*r, "(as)", &iter);
        while (g_variant_iter_loop(iter, "&s", &each))
            if (std::string_view(each) == name) found = true;
        g_variant_iter_free(iter);
        g_variant_unref(*r);
        return found;
    }

    std::optional<bool> accessibilityEnabled() {
        auto r = busCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), "(v)", 1000);
        if (!r) return std::nullopt;
        GVariant* inner = nullptr;
        g_variant_get(*r, "(v)", &inner);
        bool on = inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(inner);
        if (inner) g_variant_unref(inner);
        g_variant_unref(*r);
        return on;
    }

    bool enableAccessibility() {
        auto r = busCall("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                         g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
                         1000);
        if (!r) return false;
        g_variant_unref(*r);
        return true;
    }

    // ---- start: the bus check, then libatspi on its own thread

    // Answers the reason the backend cannot be used, or nothing.
    std::optional<std::string> start() {
        std::lock_guard lock(startMutex);
        if (started) return unusable;
        started = true;
        // Reading applications the program can neither see nor type into helps nobody.
        if (auto reason = desktopSupport()) {
            unusable = reason;
            dead = true;
            return unusable;
        }
        auto address = sessionBusAddress();
        if (!address) {
            unusable = "no session bus";
            dead = true;
            return unusable;
        }
        GError* error = nullptr;
        bus = g_dbus_connection_new_for_address_sync(
            address->c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (failed(error) || !bus) {
            bus = nullptr;
            unusable = "no session bus";
            dead = true;
            return unusable;
        }
        // libatspi ends the process when it finds no accessibility bus, so it is only started
        // where one is owned or can be started.
        const char* direct = std::getenv("AT_SPI_BUS_ADDRESS");
        if (!(direct && *direct) && !nameAvailable("org.a11y.Bus")) {
            unusable = "no accessibility bus";
            dead = true;
            return unusable;
        }
        context = g_main_context_new();
        loop = g_main_loop_new(context, FALSE);
        std::promise<int> init;
        auto initDone = init.get_future();
        thread = std::thread([this, &init] {
            g_main_context_push_thread_default(context);
            int status = atspi_init();
            if (status == 0 || status == 1) {
                atspi_set_main_context(context);
                startHoming();
                registerFocusListener();
                watchSwitch();
            }
            init.set_value(status);
            if (status == 0 || status == 1) g_main_loop_run(loop);
            if (homing) {
                g_source_destroy(homing);
                g_source_unref(homing);
            }
            g_main_context_pop_thread_default(context);
        });
        threadId = thread.get_id();
        int status = initDone.get();
        if (status != 0 && status != 1) {
            thread.join();
            g_main_loop_unref(loop);
            loop = nullptr;
            unusable = "no accessibility bus";
            dead = true;
        }
        return unusable;
    }

    // ---- every application's connection read on this thread
    //
    // libatspi opens a private connection to each application that offers one and attaches it to
    // GLib's default context, whatever context it was given. Another thread iterating that context
    // (Qt's loop on the main thread) then takes the replies this thread is blocked on, and each such
    // call waits out its whole time-out. So every connection is moved to this thread's context as
    // soon as it exists: before each turn of this thread's loop (libatspi opens them while that loop
    // dispatches the applications' answers) and before each call.

    struct HomingSource {
        GSource source;
        Engine* engine;
    };

    void startHoming() {
        if (!dbus_connection_allocate_data_slot(&homedSlot)) return;
        desktop = atspi_get_desktop(0);
        // Held, so that no later connection can be given its address.
        listBus = atspi_get_a11y_bus();
        if (listBus) dbus_connection_ref(listBus);
        static GSourceFuncs funcs = {
            [](GSource* source, gint* timeout) -> gboolean {
                *timeout = -1;
                reinterpret_cast<HomingSource*>(source)->engine->homeConnections();
                return FALSE;
            },
            [](GSource*) -> gboolean { return FALSE; },
            [](GSource*, GSourceFunc, gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
            nullptr, nullptr, nullptr};
        homing = g_source_new(&funcs, sizeof(HomingSource));
        reinterpret_cast<HomingSource*>(homing)->engine = this;
        g_source_set_priority(homing, G_PRIORITY_HIGH);
        g_source_attach(homing, context);
        homeConnections();
    }

    void homeConnection(DBusConnection* connection) {
        if (!connection || homedSlot < 0 || dbus_connection_get_data(connection, homedSlot)) return;
        atspi_dbus_connection_setup_with_g_main(connection, context);
        dbus_connection_set_data(connection, homedSlot, this, nullptr);
    }

    void homeApplicationOf(AtspiAccessible* obj) {
        if (obj && obj->parent.app) homeConnection(obj->parent.app->bus);
    }

    void homeConnections() {
        if (desktop && desktop->children)
            for (guint i = 0; i < desktop->children->len; ++i)
                homeApplicationOf(static_cast<AtspiAccessible*>(g_ptr_array_index(desktop->children, i)));
        for (auto& [pid, obj] : focused) homeApplicationOf(obj);
    }

    // The application of a pid as the list libatspi keeps from the registry's changes has it (a
    // new reference), or none. Asking the registry for each application in turn costs a round
    // trip apiece, and a rewrite asks for the field's application several times; one that
    // started before this list was first read may be missing from it, so none is no answer. The
    // list is not believed once the accessibility bus has gone: applications are found through it.
    AtspiAccessible* listedApplication(std::int32_t pid) {
        if (!desktop || !desktop->children) return nullptr;
        // libatspi opens the bus again when it finds it closed, and the list stays as the old bus
        // left it.
        DBusConnection* a11y = atspi_get_a11y_bus();
        if (!a11y || a11y != listBus || !dbus_connection_get_is_connected(a11y)) return nullptr;
        // Newest first, and only an entry whose connection still has its name on the bus: an
        // application that registered again (a browser turning its accessibility off and on)
        // stands in the list twice until the registry's removal of the old entry arrives, and
        // the subscriptions that bring it are few. Without a live entry the registry is asked.
        for (guint i = desktop->children->len; i-- > 0;) {
            auto* app = static_cast<AtspiAccessible*>(g_ptr_array_index(desktop->children, i));
            if (!app || !app->parent.app || !app->parent.app->bus_name || processOf(app) != pid) continue;
            DBusError error;
            dbus_error_init(&error);
            const bool lives = dbus_bus_name_has_owner(a11y, app->parent.app->bus_name, &error);
            dbus_error_free(&error);
            if (lives) return static_cast<AtspiAccessible*>(g_object_ref(app));
        }
        return nullptr;
    }

    static void onFocus(AtspiEvent* given, void* data) {
        // The listener owns the event it is given (its type, its source's reference, its data).
        const std::unique_ptr<AtspiEvent, void (*)(AtspiEvent*)> event(
            given, [](AtspiEvent* e) { g_boxed_free(ATSPI_TYPE_EVENT, e); });
        auto* self = static_cast<Engine*>(data);
        if (!event->source || event->detail1 != 1) return;
        const auto pid = processOf(event->source);
        if (!pid) return;
        // Its connection is homed before the next call, not here: a focus event can arrive while a
        // call waits on that very connection, and setting the connection up again under that wait
        // leaves libdbus handling a watch that is gone (it then aborts the program).
        self->setFocused(*pid, static_cast<AtspiAccessible*>(g_object_ref(event->source)));
    }

    void registerFocusListener() {
        focusListener = atspi_event_listener_new(&Engine::onFocus, this, nullptr);
        GError* error = nullptr;
        atspi_event_listener_register(focusListener, "object:state-changed:focused", &error);
        failed(error);
        narrowSubscriptions();
    }

    // libatspi subscribes at its start to every state, property and children change and every
    // cache signal of every application on the bus, for a cache of its own that this program never
    // reads (every call asks the application). Each such signal woke this thread, and libatspi kept
    // an object for each element that sent one: every panel drawn here sends some ninety a rewrite
    // (its parts shown and hidden), and a browser sends them as its pages change. The program needs
    // only the focus changes (the listener above has its own subscription) and the registry's
    // changes of the list of applications (the desktop's children, each application's connection
    // is homed from); the bus compares rules by their terms, so these removals undo libatspi's.
    void narrowSubscriptions() {
        DBusConnection* a11y = atspi_get_a11y_bus();
        if (!a11y) return;
        dbus_bus_add_match(a11y,
                           "type='signal',sender='org.a11y.atspi.Registry',interface='org.a11y.atspi.Event.Object',"
                           "member='ChildrenChanged'",
                           nullptr);
        for (const char* rule : {"type='signal',interface='org.a11y.atspi.Cache',member='AddAccessible'",
                                 "type='signal',interface='org.a11y.atspi.Cache',member='RemoveAccessible'",
                                 "type='signal',interface='org.a11y.atspi.Event.Object',member='ChildrenChanged'",
                                 "type='signal',interface='org.a11y.atspi.Event.Object',member='PropertyChange'",
                                 "type='signal',interface='org.a11y.atspi.Event.Object',member='StateChanged'"})
            dbus_bus_remove_match(a11y, rule, nullptr);
    }

    // ---- running calls on the thread

    enum class Start { started, late, refused };

    // Queues the task on the thread and waits, holding lock on its mutex, until the task is done
    // or startBy passed, whichever comes first. Answers late when it had not started by startBy,
    // and refused when, before it started, `app` (the application it is aimed at) left the call to
    // it under way unanswered past that call's time-out and `ms`, the task's own: it is then
    // abandoned and never runs. The thread wakes the caller only at the task's end, not also at its
    // start: a call handed over wakes its caller once.
    Start handOver(const std::shared_ptr<Handover>& handover, std::chrono::steady_clock::time_point startBy,
                   std::unique_lock<std::mutex>& lock, const std::string& app = {}, int ms = 0) {
        if (const auto stuck = stuckFrom(app, ms); stuck && std::chrono::steady_clock::now() >= *stuck)
            return Start::refused;
        handover->engine = this;
        handover->callerWakes = startBy;
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto& h = *static_cast<std::shared_ptr<Handover>*>(data);
                {
                    std::lock_guard guard(h->mutex);
                    if (h->abandoned) return G_SOURCE_REMOVE;
                    h->started = true;
                    h->startedAt = std::chrono::steady_clock::now();
                }
                h->engine->homeConnections();
                h->task();
                {
                    std::lock_guard guard(h->mutex);
                    h->done = true;
                }
                h->cv.notify_all();
                return G_SOURCE_REMOVE;
            },
            new std::shared_ptr<Handover>(handover),
            [](gpointer data) { delete static_cast<std::shared_ptr<Handover>*>(data); });
        lock = std::unique_lock(handover->mutex);
        for (;;) {
            if (handover->done) return Start::started;
            const auto stuck = handover->started ? std::nullopt : stuckFrom(app, ms);
            const auto now = std::chrono::steady_clock::now();
            if (stuck && now >= *stuck) {
                handover->abandoned = true;  // its application does not answer the call before it
                return Start::refused;
            }
            if (now >= startBy) {
                if (handover->started) return Start::started;
                handover->abandoned = true;  // earlier calls still hold the thread
                return Start::late;
            }
            handover->cv.wait_until(lock, stuck ? std::min(startBy, *stuck) : startBy);
        }
    }

    // Runs the body on the accessibility thread with the caller's time-out; `app` names the
    // application it asks (none for the registry). Absent when the backend is unusable, when the
    // caller's time-out passes before the thread got to it, or when that application left the call
    // to it under way unanswered for longer than both calls' time-outs.
    template <class R>
    std::optional<R> run(Seconds timeout, const std::string& app, std::function<std::optional<R>()> body) {
        if (start() || dead) return std::nullopt;
        int ms = static_cast<int>(std::clamp(timeout.count() * 1000.0, 1.0, 600000.0));
        const auto began = std::chrono::steady_clock::now();
        // A call that took its whole time-out waited for an application that did not answer.
        const auto noteIfTimedOut = [&] {
            if (std::chrono::steady_clock::now() - began >= std::chrono::milliseconds(ms))
                platform::Accessibility::noteTimedOut();
        };
        if (std::this_thread::get_id() == threadId) {
            homeConnections();
            auto r = runBody(ms, app, body);
            noteIfTimedOut();
            return r;
        }
        // The result outlives this call when the body is still running as it returns.
        auto result = std::make_shared<std::optional<R>>();
        auto handover = std::make_shared<Handover>();
        handover->task = [result, ms, app, body = std::move(body)] { *result = runBody(ms, app, body); };
        std::unique_lock<std::mutex> lock;
        if (handOver(handover, began + std::chrono::milliseconds(ms), lock, app, ms) != Start::started) {
            platform::Accessibility::noteTimedOut();
            return std::nullopt;
        }
        // Started: one time-out from its start, with a little slack for the hop back. libatspi
        // bounds each of its calls alone, and a call can make several (or run another from an event
        // it dispatches while it waits): a body still running then goes on without its caller.
        handover->cv.wait_until(lock, handover->startedAt + std::chrono::milliseconds(ms) + kHopBack,
                                [&] { return handover->done; });
        noteIfTimedOut();
        if (!handover->done) return std::nullopt;
        return std::move(*result);
    }

    template <class R>
    std::optional<R> run(Seconds timeout, std::function<std::optional<R>()> body) {
        return run<R>(timeout, std::string(), std::move(body));
    }

    // Runs work on the thread, where each of its calls runs at once instead of hopping over and
    // back. On the caller's thread instead when the backend is unusable, when already there, or
    // when the thread is still busy after the default time-out (the calls then hop one by one, each
    // with its own time-out). Whatever work throws comes back to the caller, and so do the calls
    // that waited out their time-out: work counts them from the caller's count, and the caller's
    // count goes on from where work left it. A call of the work that runs past its time-out and
    // the slack is left as a hop's caller leaves one: the caller goes on as after a call that
    // timed out, and the work is unwound when that call returns.
    void batch(const std::function<void()>& work) {
        if (start() || dead || std::this_thread::get_id() == threadId) {
            work();
            return;
        }
        const std::uint64_t callerTimedOut = platform::Accessibility::timedOutCalls();
        auto handover = std::make_shared<Handover>();
        // Work lives in the caller's frame: the task calls it while its caller waits, and the
        // caller leaves only while the work is inside a call (the handshake under the handover's
        // mutex in CallScope), never while it runs code of its own.
        handover->task = [&work, h = handover.get(), callerTimedOut] {
            const std::uint64_t ownTimedOut = platform::Accessibility::timedOutCalls();
            platform::Accessibility::setTimedOutCalls(callerTimedOut);
            std::exception_ptr thrown;
            {
                const BatchReading reading;
                runningBatch = h;
                try {
                    work();
                } catch (const BatchLeft&) {
                } catch (...) {
                    thrown = std::current_exception();
                }
                runningBatch = nullptr;
            }
            const std::uint64_t counted = platform::Accessibility::timedOutCalls();
            platform::Accessibility::setTimedOutCalls(ownTimedOut + (counted - callerTimedOut));
            std::lock_guard guard(h->mutex);
            h->thrown = thrown;
            h->workTimedOut = counted;
        };
        std::unique_lock<std::mutex> lock;
        const auto startBy = std::chrono::steady_clock::now() +
                             std::chrono::duration_cast<std::chrono::steady_clock::duration>(kDefaultTimeout);
        if (handOver(handover, startBy, lock) != Start::started) {
            if (lock) lock.unlock();
            work();
            return;
        }
        while (!handover->done) {
            const auto now = std::chrono::steady_clock::now();
            if (handover->inCall && now >= handover->callEndsBy) {
                handover->abandoned = true;
                lock.unlock();
                platform::Accessibility::noteTimedOut();
                return;
            }
            // Between calls the work runs code of its own, which waits for nothing: looked at
            // again after the default time-out, or sooner when a shorter call starts (CallScope).
            handover->callerWakes = handover->inCall ? handover->callEndsBy
                                                     : now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                 kDefaultTimeout) + kHopBack;
            handover->cv.wait_until(lock, handover->callerWakes);
        }
        platform::Accessibility::setTimedOutCalls(handover->workTimedOut);
        if (handover->thrown) std::rethrow_exception(handover->thrown);
    }

    // Gives an element's reference back on the thread (libatspi's teardown touches its caches).
    void release(AtspiAccessible* obj) {
        if (!obj) return;
        if (dead || !context) return;  // nothing runs libatspi any more: the reference is kept
        if (std::this_thread::get_id() == threadId) {
            g_object_unref(obj);
            return;
        }
        g_main_context_invoke_full(
            context, G_PRIORITY_LOW,
            [](gpointer data) -> gboolean {
                g_object_unref(static_cast<AtspiAccessible*>(data));
                return G_SOURCE_REMOVE;
            },
            obj, nullptr);
    }
};

// ---------------------------------------------------------------------------------------------
// Element handles

namespace {

using Engine = AtspiAccessibility::Engine;

struct ElementData final : platform::HandleData {
    AtspiAccessible* obj;
    std::weak_ptr<Engine> engine;
    // The bus name of the element's application as it was wrapped, for the callers on other threads
    // (libatspi's own record of it changes on the accessibility thread).
    const std::string app;
    mutable std::atomic<double> timeout{kDefaultTimeout.count()};
    ElementData(AtspiAccessible* o, std::weak_ptr<Engine> e, std::string a)
        : obj(o), engine(std::move(e)), app(std::move(a)) {}
    ~ElementData() override {
        if (auto e = engine.lock()) e->release(obj);
    }
};

const ElementData* dataOf(const AXElement& e) { return e.as<ElementData>(); }

Seconds timeoutOf(const AXElement& e) {
    auto* d = dataOf(e);
    return d ? Seconds(d->timeout.load()) : kDefaultTimeout;
}

const std::string& appOf(const AXElement& e) {
    static const std::string none;
    auto* d = dataOf(e);
    return d ? d->app : none;
}

// A call about an element: its time-out, and its application, which the queue asks whether a call
// to it is stuck.
template <class R, class Body>
std::optional<R> runAbout(Engine& engine, const AXElement& e, Body&& body) {
    return engine.run<R>(timeoutOf(e), appOf(e), std::forward<Body>(body));
}

// On the thread: a handle for a reference the caller owns (consumed).
AXElement wrap(const std::shared_ptr<Engine>& engine, AtspiAccessible* obj) {
    if (!obj) return AXElement();
    engine->homeApplicationOf(obj);
    const char* app = obj->parent.app && obj->parent.app->bus_name ? obj->parent.app->bus_name : "";
    return AXElement(std::make_shared<ElementData>(obj, engine, app));
}

AtspiAccessible* refOf(const AXElement& e) {
    auto* d = dataOf(e);
    return d ? d->obj : nullptr;
}

// An element keeps its role for as long as it lives, and libatspi asks its application again at
// every call (its own cache serves only a client that runs libatspi's loop): the role is asked once
// and kept on the element's proxy. The typing pill's probe reads it a few times a probe.
constexpr const char* kRoleKey = "scrivlet-role";

std::optional<int> roleOf(AtspiAccessible* obj) {
    if (const int kept = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(obj), kRoleKey)); kept != ATSPI_ROLE_INVALID)
        return kept;
    GError* error = nullptr;
    AtspiRole role = atspi_accessible_get_role(obj, &error);
    if (failed(error) || role == ATSPI_ROLE_INVALID) return std::nullopt;
    g_object_set_data(G_OBJECT(obj), kRoleKey, GINT_TO_POINTER(role));
    return static_cast<int>(role);
}

// The roles of elements whose content is text the user reads or writes.
bool holdsText(AtspiAccessible* obj) {
    const auto role = roleOf(obj);
    if (!role) return false;
    switch (*role) {
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_TERMINAL: return true;
    default: return false;
    }
}

Toolkit toolkitOf(AtspiAccessible* obj) {
    AppFacts* facts = factsOf(obj);
    if (facts && facts->toolkit) return *facts->toolkit;
    const auto named = [](AtspiAccessible* o) -> std::optional<Toolkit> {
        GError* error = nullptr;
        auto name = takeString(atspi_accessible_get_toolkit_name(o, &error), error);
        if (!name) return std::nullopt;
        auto version = takeString(atspi_accessible_get_toolkit_version(o, &error), error);
        return toolkitFor(*name, version.value_or(""));
    };
    // Qt names its toolkit only on the application's own element, not on the elements inside.
    auto toolkit = named(obj);
    if (AtspiAccessible* root = obj->parent.app ? obj->parent.app->root : nullptr; !toolkit && root && root != obj)
        toolkit = named(root);
    // An application that names none is asked again next time.
    if (!toolkit) return toolkitFor("", "");
    if (facts) facts->toolkit = toolkit;
    return *toolkit;
}

// The text of an element as the program sees it, with the unit its offsets count in.
struct TextRead {
    std::string text;
    Toolkit toolkit;
    OffsetUnit unit = OffsetUnit::codePoints;
    Ref<AtspiText> iface;
    // A terminal whose offsets are cells of its screen (KonsoleGrid): the text is its shown rows,
    // and its offsets go through the grid.
    std::optional<CellGrid> grid;
};

std::optional<Rect> rectOf(AtspiRect* rect);

// The shown screen of a terminal drawn by Qt (Konsole's display), which counts in cells.
std::optional<CellGrid> readCellGrid(AtspiAccessible* obj, AtspiText* iface) {
    CellGridCalls calls;
    calls.characterCount = [iface]() -> std::optional<long> {
        GError* error = nullptr;
        const gint n = atspi_text_get_character_count(iface, &error);
        if (failed(error) || n < 0) return std::nullopt;
        return n;
    };
    calls.characterExtents = [iface](long at) -> std::optional<Rect> {
        GError* error = nullptr;
        AtspiRect* r = atspi_text_get_character_extents(iface, gint(at), ATSPI_COORD_TYPE_SCREEN, &error);
        if (failed(error)) return std::nullopt;
        return rectOf(r);
    };
    calls.firstShownLine = [obj]() -> std::optional<long> {
        GError* error = nullptr;
        const gint n = atspi_accessible_get_child_count(obj, &error);
        if (failed(error)) return std::nullopt;
        for (gint i = 0; i < n && i < 8; ++i) {
            Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(obj, i, &error));
            if (failed(error) || !child) continue;
            const auto role = roleOf(child.get());
            if (!role || *role != ATSPI_ROLE_SCROLL_BAR) continue;
            Ref<AtspiValue> value(atspi_accessible_get_value_iface(child.get()));
            if (!value) continue;
            const double at = atspi_value_get_current_value(value.get(), &error);
            if (failed(error)) return std::nullopt;
            return std::lround(at);
        }
        return std::nullopt;
    };
    calls.text = [iface](long from, long to) -> std::optional<std::string> {
        GError* error = nullptr;
        return takeString(atspi_text_get_text(iface, gint(from), gint(to), &error), error);
    };
    return readCellGrid(calls);
}

// What a batch read of one element: its text, its states, its name, its description and its
// attributes (the placeholder and the tooltip both come from that one table). Each is one round
// trip to the element's application, asked again by every step of one look at a field.
struct BatchElement {
    Ref<AtspiAccessible> element;  // held while the batch lasts: the key below stays its own
    std::optional<TextRead> text;
    Ref<AtspiStateSet> states;
    std::optional<std::optional<std::string>> name, description;
    std::optional<std::map<std::string, std::string, std::less<>>> attributes;
};

struct BatchTexts {
    std::unordered_map<AtspiAccessible*, BatchElement> elements;
};

// The element's entry in the open batch; none outside a batch.
BatchElement* batchEntry(AtspiAccessible* obj) {
    if (!batchTexts || !obj) return nullptr;
    auto [it, fresh] = batchTexts->elements.try_emplace(obj);
    if (fresh) it->second.element.reset(static_cast<AtspiAccessible*>(g_object_ref(obj)));
    return &it->second;
}

AtspiStateSet* stateSetOf(AtspiAccessible* obj) {
    BatchElement* kept = batchEntry(obj);
    if (kept && kept->states) return static_cast<AtspiStateSet*>(g_object_ref(kept->states.get()));
    AtspiStateSet* set = atspi_accessible_get_state_set(obj);
    callReturned();
    if (kept && set) kept->states.reset(static_cast<AtspiStateSet*>(g_object_ref(set)));
    return set;
}

BatchReading::BatchReading() : texts_(std::make_unique<BatchTexts>()), outer_(batchTexts) { batchTexts = texts_.get(); }

BatchReading::~BatchReading() { batchTexts = outer_; }

TextRead copyOf(const TextRead& t) {
    TextRead c;
    c.text = t.text;
    c.toolkit = t.toolkit;
    c.unit = t.unit;
    c.iface.reset(static_cast<AtspiText*>(g_object_ref(t.iface.get())));
    c.grid = t.grid;
    return c;
}

void forgetBatchTexts() {
    if (batchTexts) batchTexts->elements.clear();
}

// The element's name or description (read), kept for the rest of the batch once answered.
std::optional<std::string> keptString(AtspiAccessible* obj, std::optional<std::optional<std::string>> BatchElement::*slot,
                                      gchar* (*read)(AtspiAccessible*, GError**)) {
    BatchElement* kept = batchEntry(obj);
    if (kept && kept->*slot) return *(kept->*slot);
    GError* error = nullptr;
    gchar* raw = read(obj, &error);
    const bool answered = !error;
    auto s = takeString(raw, error);
    if (kept && answered) kept->*slot = s;
    return s;
}

std::optional<std::string> nameOf(AtspiAccessible* obj) {
    return keptString(obj, &BatchElement::name, &atspi_accessible_get_name);
}

std::optional<std::string> descriptionOf(AtspiAccessible* obj) {
    return keptString(obj, &BatchElement::description, &atspi_accessible_get_description);
}

// One of the element's attributes ("placeholder-text"); the table is read once a batch.
std::optional<std::string> attributeOf(AtspiAccessible* obj, const char* key) {
    BatchElement* kept = batchEntry(obj);
    const auto look = [key](const std::map<std::string, std::string, std::less<>>& table) -> std::optional<std::string> {
        if (auto it = table.find(std::string_view(key)); it != table.end()) return it->second;
        return std::nullopt;
    };
    if (kept && kept->attributes) return look(*kept->attributes);
    GError* error = nullptr;
    GHashTable* table = atspi_accessible_get_attributes(obj, &error);
    if (failed(error) || !table) return std::nullopt;
    std::map<std::string, std::string, std::less<>> read;
    GHashTableIter iter;
    gpointer k = nullptr, v = nullptr;
    g_hash_table_iter_init(&iter, table);
    while (g_hash_table_iter_next(&iter, &k, &v))
        if (k && v) read.emplace(static_cast<const char*>(k), static_cast<const char*>(v));
    g_hash_table_unref(table);
    auto out = look(read);
    if (kept) kept->attributes = std::move(read);
    return out;
}

std::optional<TextRead> readTextAfresh(AtspiAccessible* obj);

std::optional<TextRead> readText(AtspiAccessible* obj) {
    BatchElement* kept = batchEntry(obj);
    if (!kept) return readTextAfresh(obj);
    if (kept->text) return copyOf(*kept->text);
    auto t = readTextAfresh(obj);
    if (t) kept->text = copyOf(*t);
    return t;
}

std::optional<TextRead> readTextAfresh(AtspiAccessible* obj) {
    TextRead r;
    r.iface.reset(atspi_accessible_get_text_iface(obj));
    if (!r.iface) return std::nullopt;
    GError* error = nullptr;
    r.toolkit = toolkitOf(obj);
    if (const auto role = roleOf(obj); role && *role == ATSPI_ROLE_TERMINAL && r.toolkit.unit == OffsetUnit::utf16) {
        if (auto grid = readCellGrid(obj, r.iface.get())) {
            r.text = grid->text();
            r.unit = OffsetUnit::utf16;
            r.grid = std::move(grid);
            return r;
        }
    }
    auto raw = takeString(atspi_text_get_text(r.iface.get(), 0, -1, &error), error);
    if (!raw) return std::nullopt;
    r.text = cleanText(*raw, r.toolkit.unit);
    // The count tells the unit only where the units can differ; elsewhere it is not asked for.
    std::optional<long> characters;
    if (hasAstral(r.text)) {
        gint count = atspi_text_get_character_count(r.iface.get(), &error);
        if (!failed(error) && count >= 0) characters = count;
    }
    r.unit = confirmUnit(r.toolkit.unit, r.text, characters);
    return r;
}

std::optional<Rect> rectOf(AtspiRect* rect) {
    if (!rect) return std::nullopt;
    Rect r{double(rect->x), double(rect->y), double(rect->width), double(rect->height)};
    g_free(rect);
    if (r.height <= 0 || (r.width <= 0 && r.height <= 0)) return std::nullopt;
    if (r.width < 0) return std::nullopt;
    return r;
}

std::optional<Rect> extentsOf(AtspiAccessible* obj) {
    Ref<AtspiComponent> comp(atspi_accessible_get_component_iface(obj));
    if (!comp) return std::nullopt;
    GError* error = nullptr;
    AtspiRect* rect = atspi_component_get_extents(comp.get(), ATSPI_COORD_TYPE_SCREEN, &error);
    if (failed(error)) return std::nullopt;
    if (auto r = rectOf(rect)) return r;
    // GTK 4 answers nothing on screen: its rectangle in the window plus the window's origin.
    if (!toolkitOf(obj).gtk4) return std::nullopt;
    AtspiRect* inWindow = atspi_component_get_extents(comp.get(), ATSPI_COORD_TYPE_WINDOW, &error);
    if (failed(error)) return std::nullopt;
    auto local = rectOf(inWindow);
    if (!local) return std::nullopt;
    // The window: the ancestor whose parent is the application.
    AtspiAccessible* walk = static_cast<AtspiAccessible*>(g_object_ref(obj));
    for (int depth = 0; walk && depth < kWalkDepth; ++depth) {
        AtspiAccessible* parent = atspi_accessible_get_parent(walk, &error);
        if (failed(error) || !parent) break;
        auto role = roleOf(parent);
        if (role && *role == ATSPI_ROLE_APPLICATION) {
            g_object_unref(parent);
            break;
        }
        g_object_unref(walk);
        walk = parent;
    }
    std::optional<Rect> origin;
    if (walk) {
        Ref<AtspiComponent> wc(atspi_accessible_get_component_iface(walk));
        if (wc) {
            AtspiRect* wr = atspi_component_get_extents(wc.get(), ATSPI_COORD_TYPE_SCREEN, &error);
            if (!failed(error) && wr) {
                origin = Rect{double(wr->x), double(wr->y), 0, 0};
                g_free(wr);
            }
        }
        g_object_unref(walk);
    }
    if (!origin) return std::nullopt;
    return Rect{local->x + origin->x, local->y + origin->y, local->width, local->height};
}

FocusStates focusStatesOf(AtspiAccessible* obj) {
    Ref<AtspiStateSet> set(stateSetOf(obj));
    if (!set) return {};
    return {bool(atspi_state_set_contains(set.get(), ATSPI_STATE_FOCUSED)),
            bool(atspi_state_set_contains(set.get(), ATSPI_STATE_SHOWING)),
            bool(atspi_state_set_contains(set.get(), ATSPI_STATE_EDITABLE))};
}

// The claims of the focus in the tree's order, each holding a reference, judged together; the
// chosen one keeps its reference.
AtspiAccessible* pickFocused(std::vector<AtspiAccessible*> claims, const std::vector<int>& depths) {
    std::vector<FocusClaim> judged;
    for (std::size_t i = 0; i < claims.size(); ++i) judged.push_back({focusStatesOf(claims[i]), depths[i]});
    const auto chosen = pickFocusClaim(judged);
    for (std::size_t i = 0; i < claims.size(); ++i)
        if (i != chosen) g_object_unref(claims[i]);
    return chosen ? claims[*chosen] : nullptr;
}

// A bounded pre-order walk for the element in the focused state.
AtspiAccessible* findFocused(AtspiAccessible* root) {
    FocusTree<AtspiAccessible*> tree;
    tree.states = focusStatesOf;
    tree.children = [](AtspiAccessible* obj) {
        std::vector<AtspiAccessible*> kids;
        GError* error = nullptr;
        const int n = atspi_accessible_get_child_count(obj, &error);
        if (failed(error)) return kids;
        for (int i = 0; i < std::min(n, kMaxChildren); ++i) {
            AtspiAccessible* c = atspi_accessible_get_child_at_index(obj, i, &error);
            if (failed(error) || !c) continue;
            kids.push_back(c);
        }
        return kids;
    };
    tree.release = [](AtspiAccessible* obj) { g_object_unref(obj); };
    return findFocusedNode(root, tree, kWalkBudget, kWalkDepth).value_or(nullptr);
}

AtspiAccessible* collectionFocused(AtspiAccessible* app) {
    Ref<AtspiCollection> coll(atspi_accessible_get_collection_iface(app));
    if (!coll) return nullptr;
    GArray* states = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    AtspiStateType focusedState = ATSPI_STATE_FOCUSED;
    g_array_append_val(states, focusedState);
    Ref<AtspiStateSet> set(atspi_state_set_new(states));
    g_array_free(states, TRUE);
    Ref<AtspiMatchRule> rule(atspi_match_rule_new(set.get(), ATSPI_Collection_MATCH_ALL, nullptr,
                                                  ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL,
                                                  nullptr, ATSPI_Collection_MATCH_ALL, FALSE));
    GError* error = nullptr;
    GArray* matches = atspi_collection_get_matches(coll.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 16,
                                                   TRUE, &error);
    if (failed(error) || !matches) return nullptr;
    std::vector<AtspiAccessible*> claims;
    for (guint i = 0; i < matches->len; ++i)
        if (auto* m = g_array_index(matches, AtspiAccessible*, i)) claims.push_back(m);  // the array's reference
    g_array_free(matches, TRUE);
    // In the canonical order an element comes before those inside it: of equals the later, the
    // deeper, wins.
    const std::vector<int> depths(claims.size(), 0);
    return pickFocused(std::move(claims), depths);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The interface

AtspiAccessibility::AtspiAccessibility() : engine_(std::make_shared<Engine>()) {}
AtspiAccessibility::~AtspiAccessibility() = default;

AXElement AtspiAccessibility::application(std::int32_t pid) {
    auto engine = engine_;
    return engine
        ->run<AXElement>(kDefaultTimeout,
                         [engine, pid]() -> std::optional<AXElement> {
                             if (AtspiAccessible* listed = engine->listedApplication(pid)) return wrap(engine, listed);
                             AtspiAccessible* desktop = atspi_get_desktop(0);
                             if (!desktop) return std::nullopt;
                             GError* error = nullptr;
                             int n = atspi_accessible_get_child_count(desktop, &error);
                             AXElement found;
                             for (int i = 0; !failed(error) && i < std::min(n, kMaxChildren) && !found; ++i) {
                                 AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
                                 if (failed(error) || !app) continue;
                                 if (processOf(app) == pid)
                                     found = wrap(engine, app);
                                 else
                                     g_object_unref(app);
                             }
                             g_object_unref(desktop);
                             return found;
                         })
        .value_or(AXElement());
}

void AtspiAccessibility::setMessagingTimeout(const AXElement& element, Seconds timeout) {
    if (auto* d = dataOf(element)) d->timeout = timeout.count();
}

bool AtspiAccessibility::isEqual(const AXElement& a, const AXElement& b) {
    // libatspi keeps one object per (application, path): the same element is the same object.
    return refOf(a) && refOf(a) == refOf(b);
}

std::optional<std::int32_t> AtspiAccessibility::pid(const AXElement& element) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    return runAbout<std::int32_t>(*engine_, element, [obj] { return processOf(obj); });
}

namespace {

std::optional<std::string> readAttribute(AtspiAccessible* obj, std::string_view attribute) {
    namespace A = platform::AXAttribute;
    GError* error = nullptr;
    auto role = roleOf(obj);
    if (!role) return std::nullopt;
    bool password = isPasswordRole(*role);
    if (attribute == A::role || attribute == A::subrole) {
        if (attribute == A::subrole) return password ? std::optional<std::string>("AXSecureTextField") : std::nullopt;
        // Most roles name themselves: a walk over a document's sections, runs and links reads
        // no states for them.
        if (!roleNameReadsStates(*role)) return roleName({*role});
        const States states(obj);
        return roleName({*role, states.has(ATSPI_STATE_MULTI_LINE), states.has(ATSPI_STATE_EDITABLE)});
    }
    if (attribute == A::title) return nameOf(obj);
    if (attribute == A::description) return descriptionOf(obj);
    if (attribute == A::placeholder) return attributeOf(obj, "placeholder-text");
    if (attribute == A::help) return attributeOf(obj, "tooltip-text");
    if (password && (attribute == A::value || attribute == A::selectedText)) return std::nullopt;  // never the secret
    if (attribute == A::tag) return attributeOf(obj, "tag");
    if (attribute == A::classes) return attributeOf(obj, "class");
    if (attribute == A::value) {
        // A static run's words are its text: a browser names an inline element such as a code
        // run with nothing, so its name alone would drop the words it shows.
        if (*role == ATSPI_ROLE_LABEL || *role == ATSPI_ROLE_STATIC) {
            if (auto t = readText(obj); t && !t->text.empty()) return t->text;
            return nameOf(obj);
        }
        if (auto t = readText(obj)) return t->text;
        return std::nullopt;
    }
    if (attribute == A::selectedText) {
        // Whether anything is selected is asked before the whole text is read: a long document
        // with nothing selected costs one short call.
        Ref<AtspiText> iface(atspi_accessible_get_text_iface(obj));
        if (!iface) return std::nullopt;
        gint n = atspi_text_get_n_selections(iface.get(), &error);
        if (failed(error)) return std::nullopt;
        if (n <= 0) return std::string();
        auto t = readText(obj);
        if (!t) return std::nullopt;
        AtspiRange* range = atspi_text_get_selection(t->iface.get(), 0, &error);
        if (failed(error) || !range) return std::nullopt;
        auto r = t->grid ? t->grid->selection(range->start_offset, range->end_offset)
                         : rangeToUtf16(t->text, range->start_offset, range->end_offset, t->unit);
        g_free(range);
        if (!r) return std::nullopt;
        auto b = text::byteOffsetOfUtf16(t->text, r->location);
        auto e = text::byteOffsetOfUtf16(t->text, r->end());
        return t->text.substr(b, e - b);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> AtspiAccessibility::string(const AXElement& element, std::string_view attribute) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    std::string name(attribute);
    return runAbout<std::string>(*engine_, element, [obj, name] { return readAttribute(obj, name); });
}

std::optional<std::string> AtspiAccessibility::toolkitName(std::int32_t pid) {
    AXElement app = application(pid);
    AtspiAccessible* obj = refOf(app);
    if (!obj) return std::nullopt;
    return runAbout<std::string>(*engine_, app, [obj]() -> std::optional<std::string> {
        GError* error = nullptr;
        return takeString(atspi_accessible_get_toolkit_name(obj, &error), error);
    });
}

std::optional<std::string> AtspiAccessibility::url(const AXElement& element, std::string_view attribute) {
    AtspiAccessible* obj = refOf(element);
    if (!obj || attribute != platform::AXAttribute::url) return std::nullopt;
    return runAbout<std::string>(*engine_, element, [obj]() -> std::optional<std::string> {
        Ref<AtspiHyperlink> link(atspi_accessible_get_hyperlink(obj));
        if (!link) return std::nullopt;
        GError* error = nullptr;
        auto uri = takeString(atspi_hyperlink_get_uri(link.get(), 0, &error), error);
        if (!uri || uri->empty()) return std::nullopt;
        return uri;
    });
}

std::vector<std::string> AtspiAccessibility::attributeNames(const AXElement& element) {
    namespace A = platform::AXAttribute;
    std::vector<std::string> names;
    for (auto a : {A::role, A::subrole, A::value, A::title, A::description, A::placeholder, A::help, A::selectedText})
        if (string(element, a)) names.emplace_back(a);
    if (selectedRange(element)) names.emplace_back(A::selectedTextRange);
    if (url(element, A::url)) names.emplace_back(A::url);
    names.emplace_back(A::children);
    return names;
}

bool AtspiAccessibility::isSettable(const AXElement& element, std::string_view attribute) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return false;
    std::string name(attribute);
    return runAbout<bool>(*engine_, element, [obj, name]() -> std::optional<bool> {
        namespace A = platform::AXAttribute;
        if (name == A::value) {
            Ref<AtspiEditableText> et(atspi_accessible_get_editable_text_iface(obj));
            auto role = roleOf(obj);
            return et && hasState(obj, ATSPI_STATE_EDITABLE) && !toolkitOf(obj).gtk4 && role &&
                   !isPasswordRole(*role);
        }
        if (name == A::selectedTextRange) {
            Ref<AtspiText> t(atspi_accessible_get_text_iface(obj));
            return t && !toolkitOf(obj).gtk4;
        }
        return false;
    }).value_or(false);
}

bool AtspiAccessibility::isEditable(const AXElement& element) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return false;
    return runAbout<bool>(*engine_, element, [obj]() -> std::optional<bool> { return hasState(obj, ATSPI_STATE_EDITABLE); })
        .value_or(false);
}

std::optional<bool> AtspiAccessibility::isShowing(const AXElement& element) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    return runAbout<bool>(*engine_, element, [obj]() -> std::optional<bool> { return hasState(obj, ATSPI_STATE_SHOWING); });
}

std::vector<AXElement> AtspiAccessibility::children(const AXElement& element) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return {};
    auto engine = engine_;
    return runAbout<std::vector<AXElement>>(*engine, element, [engine, obj]() -> std::optional<std::vector<AXElement>> {
        GError* error = nullptr;
        int n = atspi_accessible_get_child_count(obj, &error);
        if (failed(error) || n <= 0) return std::nullopt;
        std::vector<AXElement> out;
        for (int i = 0; i < std::min(n, kMaxChildren); ++i) {
            AtspiAccessible* c = atspi_accessible_get_child_at_index(obj, i, &error);
            if (failed(error)) return out;
            if (c) out.push_back(wrap(engine, c));
        }
        return out;
    }).value_or(std::vector<AXElement>{});
}

std::optional<AXElement> AtspiAccessibility::objectAt(const AXElement& element, std::size_t offset) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    auto engine = engine_;
    return runAbout<AXElement>(*engine, element, [engine, obj, offset]() -> std::optional<AXElement> {
        Ref<AtspiHypertext> hypertext(atspi_accessible_get_hypertext_iface(obj));
        if (!hypertext) return std::nullopt;
        auto t = readText(obj);
        if (!t || t->grid) return std::nullopt;
        GError* error = nullptr;
        const gint index =
            atspi_hypertext_get_link_index(hypertext.get(), static_cast<gint>(fromUtf16(t->text, offset, t->unit)), &error);
        if (failed(error) || index < 0) return std::nullopt;
        Ref<AtspiHyperlink> link(atspi_hypertext_get_link(hypertext.get(), index, &error));
        if (failed(error) || !link) return std::nullopt;
        AtspiAccessible* object = atspi_hyperlink_get_object(link.get(), 0, &error);
        if (failed(error) || !object) return std::nullopt;
        return wrap(engine, object);
    });
}

std::optional<AXElement> AtspiAccessibility::parent(const AXElement& element) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    auto engine = engine_;
    return runAbout<AXElement>(*engine, element, [engine, obj]() -> std::optional<AXElement> {
        GError* error = nullptr;
        AtspiAccessible* p = atspi_accessible_get_parent(obj, &error);
        if (failed(error) || !p) return std::nullopt;
        return wrap(engine, p);
    });
}

// An element stays in its window: the walk up to it, a call or two per level of the toolkit's tree
// (each served by the application's own loop, so slow while it is busy), is made once per element
// and its answer kept on the element's proxy. A kept window that has since gone is walked again.
constexpr const char* kWindowKey = "scrivlet-window";

std::optional<AXElement> AtspiAccessibility::window(const AXElement& element) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    auto engine = engine_;
    return runAbout<AXElement>(*engine, element, [engine, obj]() -> std::optional<AXElement> {
        if (auto* kept = static_cast<AtspiAccessible*>(g_object_get_data(G_OBJECT(obj), kWindowKey))) {
            if (!hasState(kept, ATSPI_STATE_DEFUNCT))
                return wrap(engine, static_cast<AtspiAccessible*>(g_object_ref(kept)));
            g_object_set_data(G_OBJECT(obj), kWindowKey, nullptr);
        }
        GError* error = nullptr;
        AtspiAccessible* walk = static_cast<AtspiAccessible*>(g_object_ref(obj));
        for (int depth = 0; depth < kWalkDepth; ++depth) {
            AtspiAccessible* p = atspi_accessible_get_parent(walk, &error);
            if (failed(error) || !p) break;
            auto role = roleOf(p);
            if (role && *role == ATSPI_ROLE_APPLICATION) {
                g_object_unref(p);
                g_object_set_data_full(G_OBJECT(obj), kWindowKey, g_object_ref(walk), g_object_unref);
                return wrap(engine, walk);
            }
            g_object_unref(walk);
            walk = p;
        }
        g_object_unref(walk);
        return std::nullopt;
    });
}

std::optional<AXElement> AtspiAccessibility::focusedWindow(const AXElement& application) {
    AtspiAccessible* obj = refOf(application);
    if (!obj) return std::nullopt;
    auto engine = engine_;
    return runAbout<AXElement>(*engine, application, [engine, obj]() -> std::optional<AXElement> {
        GError* error = nullptr;
        int n = atspi_accessible_get_child_count(obj, &error);
        if (failed(error)) return std::nullopt;
        AtspiAccessible* showing = nullptr;
        for (int i = 0; i < std::min(n, kMaxChildren); ++i) {
            AtspiAccessible* c = atspi_accessible_get_child_at_index(obj, i, &error);
            if (failed(error) || !c) continue;
            if (hasState(c, ATSPI_STATE_ACTIVE)) {
                if (showing) g_object_unref(showing);
                return wrap(engine, c);
            }
            if (!showing && hasState(c, ATSPI_STATE_SHOWING))
                showing = c;
            else
                g_object_unref(c);
        }
        if (showing) return wrap(engine, showing);
        return std::nullopt;
    });
}

std::optional<AXElement> AtspiAccessibility::focusedElement(const AXElement& application) {
    AtspiAccessible* app = refOf(application);
    if (!app) return std::nullopt;
    auto engine = engine_;
    return runAbout<AXElement>(*engine, application, [engine, app]() -> std::optional<AXElement> {
        const auto pid = processOf(app);
        if (!pid) return std::nullopt;
        // The element the last focus event named, while it still holds the focus; one that takes
        // no text competes with the other claims (GTK 3's label links claim the focus too).
        // A text view that is not editable (an editor's document view may say so) is believed as
        // well: the search below walks the whole tree, a few calls per element, each served by the
        // application's own loop, and only a claim that takes no text at all needs a second witness.
        // A text element an earlier walk found is kept in the same place (below).
        AtspiAccessible* tracked = nullptr;
        if (auto it = engine->focused.find(*pid); it != engine->focused.end() && it->second) {
            const States states(it->second);
            if (states.has(ATSPI_STATE_FOCUSED)) {
                tracked = static_cast<AtspiAccessible*>(g_object_ref(it->second));
                if (states.has(ATSPI_STATE_EDITABLE) || holdsText(tracked)) return wrap(engine, tracked);
            }
        }
        AtspiAccessible* found = collectionFocused(app);
        if (!found) found = findFocused(app);
        if (found && tracked && !hasState(found, ATSPI_STATE_EDITABLE)) {
            g_object_unref(found);  // neither takes text: the focus event is the better witness
            found = nullptr;
        }
        if (!found) return tracked ? std::optional<AXElement>(wrap(engine, tracked)) : std::nullopt;
        if (tracked) g_object_unref(tracked);
        // A field the walk found stands for the focus until the next focus event: an application
        // whose list views keep claiming the focus for their current cell (an editor's document
        // list) would otherwise be walked at every look, and a write looks several times.
        if (const States states(found); states.has(ATSPI_STATE_EDITABLE) || holdsText(found)) {
            engine->setFocused(*pid, static_cast<AtspiAccessible*>(g_object_ref(found)));
        }
        return wrap(engine, found);
    });
}

std::optional<std::uintptr_t> AtspiAccessibility::focusMark(std::int32_t pid) {
    std::lock_guard lock(engine_->marksMutex);
    const auto it = engine_->marks.find(pid);
    return it == engine_->marks.end() ? std::nullopt : std::optional(it->second);
}

std::optional<Range16> AtspiAccessibility::selectedRange(const AXElement& element) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    return runAbout<Range16>(*engine_, element, [obj]() -> std::optional<Range16> {
        auto t = readText(obj);
        if (!t) return std::nullopt;
        GError* error = nullptr;
        // The caret is asked for only where it is the answer or places the selection.
        const auto caret = [&]() -> std::optional<std::size_t> {
            gint at = atspi_text_get_caret_offset(t->iface.get(), &error);
            if (failed(error) || at < 0) return std::nullopt;
            return caretToUtf16(t->grid, t->text, at, t->unit);
        };
        gint n = atspi_text_get_n_selections(t->iface.get(), &error);
        if (failed(error) || n < 0) return std::nullopt;
        if (n == 0) {
            const auto at = caret();
            if (!at) return std::nullopt;
            return Range16{*at, 0};
        }
        AtspiRange* range = atspi_text_get_selection(t->iface.get(), 0, &error);
        if (failed(error) || !range) return std::nullopt;
        long start = range->start_offset, end = range->end_offset;
        g_free(range);
        if (t->grid) return t->grid->selection(start, end);
        if (t->toolkit.chromium && end > start && hasAstral(t->text)) {
            // Its selection offsets are off after such a character, its caret is not: the selected
            // text (read at the reported offsets as UTF-16) is placed against the caret.
            const auto at = caret();
            if (!at) return std::nullopt;
            auto b = text::byteOffsetOfUtf16(t->text, static_cast<std::size_t>(start));
            auto e = text::byteOffsetOfUtf16(t->text, static_cast<std::size_t>(end));
            return selectionFromCaret(t->text, *at, t->text.substr(b, e - b));
        }
        return rangeToUtf16(t->text, start, end, t->unit);
    });
}

std::optional<std::size_t> AtspiAccessibility::caretOffset(const AXElement& element) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    return runAbout<std::size_t>(*engine_, element, [obj]() -> std::optional<std::size_t> {
        auto t = readText(obj);
        if (!t) return std::nullopt;
        GError* error = nullptr;
        gint at = atspi_text_get_caret_offset(t->iface.get(), &error);
        if (failed(error) || at < 0) return std::nullopt;
        // A terminal counting in cells places its caret in cells too, as its selection.
        return caretToUtf16(t->grid, t->text, at, t->unit);
    });
}

bool AtspiAccessibility::setSelectedRange(const AXElement& element, Range16 range) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return false;
    return runAbout<bool>(*engine_, element, [obj, range]() -> std::optional<bool> {
        forgetBatchTexts();
        auto t = readText(obj);
        // A terminal's selection is the user's: it is not set in cells from here.
        if (!t || t->grid) return false;
        AtspiText* iface = t->iface.get();
        SelectionOps ops{
            [iface](long at) {
                GError* error = nullptr;
                gboolean ok = atspi_text_set_caret_offset(iface, static_cast<gint>(at), &error);
                return !failed(error) && ok;
            },
            [iface](long s, long e) {
                GError* error = nullptr;
                gboolean ok = atspi_text_add_selection(iface, static_cast<gint>(s), static_cast<gint>(e), &error);
                return !failed(error) && ok;
            },
            [iface]() -> std::optional<int> {
                GError* error = nullptr;
                gint n = atspi_text_get_n_selections(iface, &error);
                if (failed(error) || n < 0) return std::nullopt;
                return n;
            }};
        long start = fromUtf16(t->text, range.location, t->unit);
        long end = fromUtf16(t->text, range.end(), t->unit);
        return setSelection(t->toolkit, start, end, ops) == SelectionSet::done;
    }).value_or(false);
}

std::optional<std::size_t> AtspiAccessibility::numberOfCharacters(const AXElement& element) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    return runAbout<std::size_t>(*engine_, element, [obj]() -> std::optional<std::size_t> {
        auto t = readText(obj);
        if (!t) return std::nullopt;
        return text::utf16Length(t->text);
    });
}

std::optional<Point> AtspiAccessibility::position(const AXElement& element) {
    const auto r = frame(element);
    if (!r) return std::nullopt;
    return Point{r->x, r->y};
}

std::optional<Size> AtspiAccessibility::size(const AXElement& element) {
    const auto r = frame(element);
    if (!r) return std::nullopt;
    return Size{r->width, r->height};
}

std::optional<Rect> AtspiAccessibility::frame(const AXElement& element) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    return runAbout<Rect>(*engine_, element, [obj] { return extentsOf(obj); });
}

namespace {

// A range of a terminal's shown rows on the screen: its cells' rectangles, which the display gives
// relative to itself (asked for on the screen: asked for in the window, the bridge moves them by
// the window's place once more), moved by the display's place on the screen. A caret is its cell,
// no wider.
std::optional<Rect> cellBounds(AtspiAccessible* obj, const TextRead& t, Range16 range) {
    const auto display = extentsOf(obj);
    if (!display) return std::nullopt;
    const auto cell = [&](long at) -> std::optional<Rect> {
        GError* error = nullptr;
        AtspiRect* r = atspi_text_get_character_extents(t.iface.get(), gint(at), ATSPI_COORD_TYPE_SCREEN, &error);
        if (failed(error)) return std::nullopt;
        auto rect = rectOf(r);
        if (rect) rect = Rect{display->x + rect->x, display->y + rect->y, rect->width, rect->height};
        return rect;
    };
    const long first = t.grid->toCell(range.location);
    const auto a = cell(first);
    if (!a || range.length == 0) return a ? std::optional<Rect>(Rect{a->x, a->y, 0, a->height}) : std::nullopt;
    const auto b = cell(t.grid->toCell(range.end() - 1));
    if (!b) return a;
    const double left = std::min(a->x, b->x), top = std::min(a->y, b->y);
    return Rect{left, top, std::max(a->x + a->width, b->x + b->width) - left, std::max(a->y + a->height, b->y + b->height) - top};
}

}  // namespace

std::optional<Rect> AtspiAccessibility::boundsForRange(const AXElement& element, Range16 range) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    return runAbout<Rect>(*engine_, element, [obj, range]() -> std::optional<Rect> {
        auto t = readText(obj);
        if (!t) return std::nullopt;
        if (t->grid) return cellBounds(obj, *t, range);
        GError* error = nullptr;
        long start = fromUtf16(t->text, range.location, t->unit);
        long end = fromUtf16(t->text, range.end(), t->unit);
        if (end > start) {
            AtspiRect* r = atspi_text_get_range_extents(t->iface.get(), gint(start), gint(end), ATSPI_COORD_TYPE_SCREEN, &error);
            if (!failed(error))
                if (auto rect = rectOf(r)) return rect;
        }
        // A caret (or a range the toolkit cannot place): the character after it, or, at the end of
        // the text, the right edge of the last character (Qt answers nothing there).
        long total = fromUtf16(t->text, text::utf16Length(t->text), t->unit);
        if (start < total) {
            AtspiRect* c = atspi_text_get_character_extents(t->iface.get(), gint(start), ATSPI_COORD_TYPE_SCREEN, &error);
            if (!failed(error))
                if (auto rect = rectOf(c)) return Rect{rect->x, rect->y, end > start ? rect->width : 0, rect->height};
        }
        if (start > 0) {
            AtspiRect* c = atspi_text_get_character_extents(t->iface.get(), gint(start - 1), ATSPI_COORD_TYPE_SCREEN, &error);
            if (!failed(error))
                if (auto rect = rectOf(c)) return Rect{rect->x + rect->width, rect->y, 0, rect->height};
        }
        return std::nullopt;
    });
}

std::optional<platform::AXAttributedText> AtspiAccessibility::attributedText(const AXElement& element, Range16 range) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return std::nullopt;
    return runAbout<platform::AXAttributedText>(*engine_, element, [obj, range]() -> std::optional<platform::AXAttributedText> {
            auto role = roleOf(obj);
            if (role && isPasswordRole(*role)) return std::nullopt;
            auto t = readText(obj);
            // A terminal's screen carries no styling the program reads.
            if (!t || t->grid) return std::nullopt;
            std::size_t total = text::utf16Length(t->text);
            std::size_t from = std::min(range.location, total);
            std::size_t to = std::min(range.end(), total);
            platform::AXAttributedText out;
            auto b = text::byteOffsetOfUtf16(t->text, from);
            auto e = text::byteOffsetOfUtf16(t->text, to);
            out.text = t->text.substr(b, e - b);
            // Offsets come back in the toolkit's unit: converted through one table of the text,
            // so a field of many runs costs one walk of its text.
            const auto offsets = utf16Offsets(t->text, t->unit);
            auto utf16 = [&](long offset) {
                return offsets[static_cast<std::size_t>(std::clamp<long>(offset, 0, long(offsets.size()) - 1))];
            };
            // Links, in UTF-16 of the whole text.
            struct LinkSpan {
                std::size_t start, end;
                std::string uri;
            };
            std::vector<LinkSpan> links;
            GError* error = nullptr;
            if (Ref<AtspiHypertext> ht{atspi_accessible_get_hypertext_iface(obj)}) {
                gint n = atspi_hypertext_get_n_links(ht.get(), &error);
                for (gint i = 0; !failed(error) && i < std::min(n, kMaxRuns); ++i) {
                    Ref<AtspiHyperlink> link(atspi_hypertext_get_link(ht.get(), i, &error));
                    if (failed(error) || !link) continue;
                    gint s = atspi_hyperlink_get_start_index(link.get(), &error);
                    gint en = atspi_hyperlink_get_end_index(link.get(), &error);
                    auto uri = takeString(atspi_hyperlink_get_uri(link.get(), 0, &error), error);
                    if (!uri || uri->empty() || s < 0 || en <= s) continue;
                    links.push_back({utf16(s), utf16(en), *uri});
                }
            }
            // Attribute runs, cut where links begin and end.
            long at = fromUtf16(t->text, from, t->unit);
            long stop = fromUtf16(t->text, to, t->unit);
            for (int guard = 0; at < stop && guard < kMaxRuns; ++guard) {
                gint rs = 0, re = 0;
                GHashTable* attrs = atspi_text_get_attribute_run(t->iface.get(), gint(at), FALSE, &rs, &re, &error);
                std::vector<std::string> keys;
                std::vector<std::pair<std::string, std::string>> values;
                RunStyle style;
                if (!failed(error) && attrs) {
                    GHashTableIter iter;
                    gpointer k = nullptr, v = nullptr;
                    g_hash_table_iter_init(&iter, attrs);
                    while (g_hash_table_iter_next(&iter, &k, &v)) {
                        keys.emplace_back(static_cast<const char*>(k));
                        values.emplace_back(keys.back(), v ? static_cast<const char*>(v) : "");
                        if (v) addToStyle(style, keys.back(), static_cast<const char*>(v));
                    }
                    std::sort(keys.begin(), keys.end());
                    std::sort(values.begin(), values.end());
                }
                if (attrs) g_hash_table_unref(attrs);
                long runEnd = (re > at) ? std::min<long>(re, stop) : stop;
                std::size_t s16 = utf16(at), e16 = utf16(runEnd);
                std::vector<std::size_t> cuts{s16, e16};
                for (auto& l : links) {
                    if (l.start > s16 && l.start < e16) cuts.push_back(l.start);
                    if (l.end > s16 && l.end < e16) cuts.push_back(l.end);
                }
                std::sort(cuts.begin(), cuts.end());
                cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
                for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
                    platform::AXTextRun run;
                    run.range = Range16{cuts[i] - from, cuts[i + 1] - cuts[i]};
                    run.keys = keys;
                    run.values = values;
                    run.bold = style.bold;
                    run.italic = style.italic;
                    run.underline = style.underline;
                    for (auto& l : links)
                        if (l.start <= cuts[i] && cuts[i + 1] <= l.end) run.link = l.uri;
                    if (run.link) run.keys.push_back("AXLink");
                    out.runs.push_back(std::move(run));
                }
                at = runEnd;
            }
            return out;
        });
}

bool AtspiAccessibility::setValue(const AXElement& element, std::string_view value) {
    AtspiAccessible* obj = refOf(element);
    if (!obj) return false;
    std::string text(value);
    return runAbout<bool>(*engine_, element, [obj, text]() -> std::optional<bool> {
        forgetBatchTexts();
        // GTK 4 drops the application's undo history on a set: its writes paste.
        if (toolkitOf(obj).gtk4) return false;
        Ref<AtspiEditableText> et(atspi_accessible_get_editable_text_iface(obj));
        if (!et) return false;
        GError* error = nullptr;
        gboolean ok = atspi_editable_text_set_text_contents(et.get(), text.c_str(), &error);
        return !failed(error) && ok;
    }).value_or(false);
}

int AtspiAccessibility::setAppSwitch(const AXElement& application, platform::AXAppSwitch, bool on) {
    // Web content on this desktop follows the one accessibility switch of the session.
    if (!application || !on) return on ? -1 : 0;
    return requestTrust() ? 0 : -1;
}

void AtspiAccessibility::batch(const std::function<void()>& work) { engine_->batch(work); }

bool AtspiAccessibility::isTrusted() {
    if (auto reason = engine_->start()) {
        engine_->logOnce("accessibility: not available (" + *reason + ")");
        return false;
    }
    auto on = engine_->accessibilitySwitch();
    if (!on) {
        engine_->logOnce("accessibility: not available (the accessibility bus does not answer)");
        return false;
    }
    if (!*on) {
        engine_->logOnce("accessibility: not available (the desktop's accessibility switch is off)");
        return false;
    }
    return true;
}

bool AtspiAccessibility::requestTrust() {
    if (auto reason = engine_->start()) {
        engine_->logOnce("accessibility: not available (" + *reason + ")");
        return false;
    }
    auto on = engine_->accessibilityEnabled();
    engine_->forgetSwitch();
    if (on && !*on && engine_->enableAccessibility())
        engine_->logOnce("accessibility: switched on; Qt and Chromium programs already running must be restarted "
                         "to be read");
    return isTrusted();
}

void AtspiAccessibility::openAccessibilitySettings() {
    // The desktop's own accessibility panel, where a known settings program is installed.
    struct Panel {
        const char* program;
        std::vector<std::string> args;
    };
    static const std::vector<Panel> panels = {
        {"gnome-control-center", {"universal-access"}},
        {"systemsettings", {"kcm_access"}},
        {"xfce4-accessibility-settings", {}},
        {"mate-at-properties", {}},
    };
    for (const auto& p : panels) {
        if (auto path = findProgram(p.program)) {
            std::vector<std::string> argv{*path};
            argv.insert(argv.end(), p.args.begin(), p.args.end());
            if (launchDetached(argv)) return;
        }
    }
    platform::logLine("accessibility: no accessibility settings program is installed");
}

namespace testing {
void setLibraryWaitFactor(int factor) { libraryWaitFactor = std::max(1, factor); }
}  // namespace testing

}  // namespace scrivlet::x11
