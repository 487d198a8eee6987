#pragma once
// Puts the X11 desktop into the platform layer. Nothing here connects to the display or a bus
// until a backend is first used, so the command-line modes that never read the desktop never
// touch it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backends/x11/DesktopSupport.h"
#include "platform/IconLookups.h"

class QImage;

namespace scrivlet::x11 {

// Installs the accessibility, workspace, screens, graphics, keyboard layout, clipboard, key source,
// key poster and desktop notice backends, unless the environment shows a desktop they cannot use (no DISPLAY, a
// Wayland session): then it answers that reason, logs it once, and installs nothing, so keys are
// neither watched nor sent and the pasteboard is empty. The display itself is first opened when a
// backend is used.
std::optional<std::string> installDesktop();

// Stops the key source and the clipboard service; what the program owns on the clipboard is first
// handed to the clipboard manager, or to the keeper where no manager takes it. The program calls
// it before it returns from main, while everything that logs is still alive.
void stopDesktop();

// On SIGTERM, SIGINT and SIGHUP: runs `first` (putting back the user's clipboard), then stopDesktop(),
// on a thread of its own, and ends the process as the signal would have. Once per process.
void stopDesktopOnSignals(std::function<void()> first);

// The keeping mode: started by the program as it ends owning the clipboard that no manager took,
// with that data on its input. It serves it until another program takes the clipboard (at most a
// day) and does nothing else.
inline constexpr std::string_view kKeepClipboardFlag = "--keep-clipboard";
// The keeper is X11Clipboard::kKeeperName beside `executable` (the program), or, where that is
// missing, the program in the keeping mode.
void keepClipboardAfterExit(std::string executable);
// The keeping mode's work; its exit status.
int keepClipboard();

// The kit's icon lookups, filled from the window icons and desktop entries of this desktop.
platform::IconLookups<QImage> iconLookups();

// Puts a window of this program on every desktop: the property the window manager reads when it
// maps the window, and the request it follows for a window already mapped.
void showOnEveryDesktop(unsigned long window);

// Gives a window of this program the focus in front of the others: the activation request a
// pager sends, which window managers follow even when another application took the focus since
// this program's last event.
void bringForward(unsigned long window);

// For the interactive program and the live tests, on the main thread after the QGuiApplication:
// keeps the screens snapshot in step with Qt and starts the activation watch; with `watchSleep`,
// also the wake watch on the system bus (the live tests leave the machine's buses alone).
void connectToQt(bool watchSleep = true);

}  // namespace scrivlet::x11
