#include "desktop/app/RelaunchSignal.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace scrivlet::app {

bool sendRelaunchSignal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.send(QDBusMessage::createSignal(kRelaunchPath, kRelaunchInterface, kRelaunchMember))) return false;
    // The bus keeps a connection's messages in order: once it answers a call made after the
    // signal, the signal has left this process, which is about to end.
    auto ping = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                               "GetId");
    bus.call(ping, QDBus::Block, 2000);
    return true;
}

RelaunchListener::RelaunchListener(std::function<void()> onRelaunch, QObject* parent)
    : QObject(parent), onRelaunch_(std::move(onRelaunch)) {}

bool RelaunchListener::listen() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    return bus.connect(QString(), kRelaunchPath, kRelaunchInterface, kRelaunchMember, this, SLOT(relaunched()));
}

void RelaunchListener::relaunched() {
    if (onRelaunch_) onRelaunch_();
}

}  // namespace scrivlet::app
