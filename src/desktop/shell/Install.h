#pragma once
// Where the program runs from, relaunching it, starting it at login, its version text and the
// one-line diagnostic of the accessibility permission.
//
// On Linux the program is an executable installed by the package manager (or a build in a
// developer's tree). There are no application bundles, disk images, quarantine marks or
// translocated copies, and no Applications folder to move into: the location checks answer from
// the executable's path, nothing is ever moved, and no move question is asked.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

// The program's identifier: the bundle identifier of the diagnostics and the desktop id of its
// autostart entry.
inline constexpr std::string_view kBundleIdentifier = "io.harborkit.scrivlet";

namespace LaunchGreeting {
// What a second copy posts to greet the running one.
inline constexpr const char* relaunchNotification = "io.harborkit.scrivlet.relaunched";
}  // namespace LaunchGreeting

namespace Install {

inline constexpr const char* destination = "/Applications/Lumeno.app";
inline constexpr const char* formerDestination = "/Applications/Scrivlet.app";

// The running executable's path (from /proc/self/exe). When the package manager replaced the
// file while the program ran, the link ends in " (deleted)"; that is dropped, so the path names
// the new version.
std::string bundleURL();
// Linux runs a program where it lies: never translocated, and launched from where it runs.
bool isTranslocated();
std::string originalURL();
bool isQuarantined();

// Whether a program at this path would be offered a move: false under "/Applications/", true
// when translocated or under "/Volumes/", else whether it is quarantined.
bool shouldOfferToMove(std::string_view path);
bool shouldOfferToMove();  // for the running executable
// There is nothing to move into on Linux: answers false, asks nothing and changes nothing.
bool offerToMoveIfNeeded();

// Relaunches the running executable about a second after this process quit, so that a fresh
// process sees an accessibility grant, then asks the application to quit (through the terminate
// hook), also when the relaunch could not be started.
void relaunchInPlace();
// The hook that quits the application; the interactive application installs it. Without one the
// process exits.
void setTerminateHook(std::function<void()> hook);
// The shell command of a relaunch of this executable: "sleep 1; " and the path quoted for the shell.
std::string relaunchCommand(std::string_view executable);
// The path in single quotes, every "'" in it written as '\''.
std::string shellQuoted(std::string_view path);

// Starting at login: the XDG autostart entry "$XDG_CONFIG_HOME/autostart/<identifier>.desktop".
// On when the entry exists and does not say "Hidden=true". Switching on writes the entry (an
// Exec line that starts this executable with "--login-item"); switching off removes it. A
// failure is logged and changes nothing else.
bool launchesAtLogin();
void setLaunchesAtLogin(bool on);
// A copy run from its build folder (its folder holds the build's CMakeCache.txt) is not offered
// starting at login: the entry would name an executable that moves on with every build. Switching
// on from such a copy is refused with a log line.
bool runsFromBuildFolder(std::string_view executable);
bool offersLoginItem();  // for the running executable
inline constexpr const char* kLoginItemFromInstalledCopy =
    "Starting at login is offered from an installed copy of Lumeno; this one runs from its build folder.";
// While held (the command-line modes that show real windows hold it), the login item lives in
// memory: it starts as the entry says, switching changes only that, and the entry is left alone.
// Main thread only.
void holdLoginItemInMemory(bool hold);
std::string autostartEntryPath();
// The entry's Exec value for these arguments, quoted as desktop entries require.
std::string desktopExecLine(const std::vector<std::string>& arguments);

// The version the windows show: the short version, with the build number in parentheses when
// there is one that differs from it; none without a short version.
std::optional<std::string> displayVersion(std::string_view shortVersion, std::string_view build);
std::optional<std::string> displayVersion();  // this build's

// Writes the one diagnostic line about the permission state; `reason` says who asks.
void logAccessibilityState(std::string_view reason);
// The line itself, from the facts it reports.
std::string accessibilityStateLine(std::string_view reason, bool trusted, std::string_view path,
                                   const std::optional<std::string>& version);

namespace testing {
// Replaces what starts the relaunch shell (argv: the shell, "-c", the command) and the terminate
// hook; empty functions put back the real ones. The launcher answers the process id, or none when
// it could not start the shell.
void setLauncher(std::function<std::optional<pid_t>(const std::vector<std::string>& argv)> launcher);
// The executable that the relaunch and the autostart entry start in place of the running one;
// none puts it back.
void setExecutable(std::optional<std::string> path);
}  // namespace testing

}  // namespace Install
}  // namespace scrivlet
