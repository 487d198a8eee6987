#pragma once
// Whether this program can work on the desktop it was started on, and the one guard that keeps
// every library from starting a session bus of its own.
#include <optional>
#include <string>

namespace scrivlet::x11 {

// Absent when the desktop is usable; otherwise the reason, as one line for the user. With
// `openDisplay`, opens the display once to check it (and closes it again); without, it looks at
// the environment only, so a caller that may never use the desktop does not touch it.
std::optional<std::string> desktopSupport(bool openDisplay = true);

// Must run before Qt or any D-Bus library: with neither DBUS_SESSION_BUS_ADDRESS nor a socket at
// $XDG_RUNTIME_DIR/bus, Qt, QtDBus and libatspi would each launch a bus that outlives the
// program. Points the address at a path that does not exist instead and records the absence.
void guardSessionBus();

// The session bus address this process may use, or absent ("no session bus").
std::optional<std::string> sessionBusAddress();

}  // namespace scrivlet::x11
