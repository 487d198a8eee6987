#include "backends/x11/KonsoleTabs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <charconv>
#include <optional>

namespace scrivlet::x11 {
namespace {

// Each question is answered at once by a Konsole that runs; one that hangs must not hold a key.
constexpr int kKonsoleTimeoutMs = 250;
constexpr std::size_t kKonsoleMaxWindows = 64;

std::optional<QVariant> askKonsole(QDBusConnection& bus, const QString& service, const QString& path, const char* interface,
                            const char* method) {
    auto call = QDBusMessage::createMethodCall(service, path, QString::fromLatin1(interface), QString::fromLatin1(method));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kKonsoleTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
    return reply.arguments().front();
}

std::optional<int> askKonsoleNumber(QDBusConnection& bus, const QString& service, const QString& path, const char* method) {
    const char* interface = path.startsWith(QStringLiteral("/Windows/")) ? "org.kde.konsole.Window" : "org.kde.konsole.Session";
    const auto answer = askKonsole(bus, service, path, interface, method);
    if (!answer) return std::nullopt;
    bool ok = false;
    const int n = answer->toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

std::vector<int> konsoleWindowNumbers(std::string_view xml) {
    // Child objects read <node name="3"/>; the object itself is a <node> without a name.
    static constexpr std::string_view kOpen = "<node name=\"";
    std::vector<int> out;
    for (std::size_t at = xml.find(kOpen); at != std::string_view::npos && out.size() < kKonsoleMaxWindows;
         at = xml.find(kOpen, at + 1)) {
        const std::size_t from = at + kOpen.size();
        const std::size_t end = xml.find('"', from);
        if (end == std::string_view::npos) break;
        int n = 0;
        const auto [stop, ec] = std::from_chars(xml.data() + from, xml.data() + end, n);
        if (ec == std::errc() && stop == xml.data() + end && n > 0) out.push_back(n);
    }
    return out;
}

std::vector<pid_t> konsoleFrontShells(std::int32_t pid) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || pid <= 0) return {};
    const QString service = QStringLiteral("org.kde.konsole-") + QString::number(pid);
    const auto tree = askKonsole(bus, service, QStringLiteral("/Windows"), "org.freedesktop.DBus.Introspectable", "Introspect");
    if (!tree) return {};
    std::vector<pid_t> shells;
    for (int window : konsoleWindowNumbers(tree->toString().toStdString())) {
        const auto session = askKonsoleNumber(bus, service, QStringLiteral("/Windows/") + QString::number(window), "currentSession");
        if (!session || *session <= 0) return {};  // a window that does not say: no tab is known to be behind
        const auto shell = askKonsoleNumber(bus, service, QStringLiteral("/Sessions/") + QString::number(*session), "processId");
        if (!shell || *shell <= 0) return {};
        shells.push_back(static_cast<pid_t>(*shell));
    }
    return shells;
}

}  // namespace scrivlet::x11
