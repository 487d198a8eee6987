/*
 * Keeps one detached thread in a GLib main loop on a private system bus connection and turns
 * logind's resume signal into two posts to the notification center. The posts are made on that
 * thread, not on the caller's. When setup fails the thread ends, and as the start is guarded by a
 * once flag it is not tried again in this process.
 */
#include "backends/x11/SleepWatch.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <thread>

#include "platform/Notifications.h"
#include "platform/PlatformLog.h"
#include "platform/Workspace.h"

namespace scrivlet::x11 {
namespace {

void onPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer) {
    gboolean sleeping = TRUE;
    // g_variant_get needs a value that matches its format string, so a signal with other arguments
    // is dropped first.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    g_variant_get(parameters, "(b)", &sleeping);
    // logind sends true before the machine sleeps and false after it resumes; just the latter goes
    // on.
    if (sleeping) return;
    auto& center = platform::NotificationCenter::standard();
    center.post(std::string(platform::WorkspaceNotification::didWake));
    center.post(std::string(platform::WorkspaceNotification::screensDidWake));
}

}  // namespace

void startSleepWatch() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::thread([] {
            GError* error = nullptr;
            gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
            if (error || !address) {
                if (error) g_error_free(error);
                g_free(address);
                return;
            }
            // Only a socket that exists: a missing system bus is no error worth a wait.
            std::string path(address);
            g_free(address);
            const std::string prefix = "unix:path=";
            struct stat st {};
            // For "unix:path=/run/dbus/system_bus_socket" the part after the prefix is looked up;
            // an address of another form skips this test and goes on to the connection attempt.
            if (path.rfind(prefix, 0) == 0 && ::stat(path.substr(prefix.size()).c_str(), &st) != 0) return;
            GMainContext* context = g_main_context_new();
            // GDBus delivers a signal in the context that was the thread's default when it was
            // subscribed, so this push must come before the subscription and the loop must run
            // this same context.
            g_main_context_push_thread_default(context);
            GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
                path.c_str(),
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            if (error || !bus) {
                if (error) g_error_free(error);
                platform::logLine("workspace: no system bus; waking from sleep is not noticed");
                g_main_context_pop_thread_default(context);
                g_main_context_unref(context);
                return;
            }
            g_dbus_connection_signal_subscribe(bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager",
                                               "PrepareForSleep", "/org/freedesktop/login1", nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, &onPrepareForSleep, nullptr, nullptr);
            GMainLoop* loop = g_main_loop_new(context, FALSE);
            g_main_loop_run(loop);  // for the life of the process
        }).detach();
    });
}

}  // namespace scrivlet::x11
