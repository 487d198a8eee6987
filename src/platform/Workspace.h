#pragma once
// The running applications and the one in front, as the program needs them: to know where a
// rewrite goes, to refuse keys once the user left, and to bring an application forward.
// Activation, wake and screen changes are posted as named notifications on
// NotificationCenter::standard(); an activation carries the RunningApp as its payload.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::platform {

// How an application takes the program's copy and paste keys. Terminals differ among themselves,
// and a key that copies elsewhere can interrupt the program running in one (Ctrl+C), so a
// terminal is sent only the keys known to copy or paste in it.
enum class ClipboardKeys {
    standard,        // the desktop's copy and paste keys (every application that is no terminal)
    shiftedControl,  // copy and paste take Shift as well (Ctrl+Shift+C, Ctrl+Shift+V)
    selection,       // no copy key: selecting copies, into the desktop's selection; Shift+Insert pastes
    none,            // a terminal whose keys are not known: no copy or paste key is sent at all
};

// What a terminal does with its copy key when nothing is selected: some drop it, some hand it to
// the program running inside, where it arrives as ^C (an interrupt, a line dropped, a password
// prompt aborted).
enum class CopyKeyAlone {
    dropped,   // seen to do nothing
    passesOn,  // reaches the program as ^C: never sent
    unknown,   // not known: sent only with a selection the desktop's selection shows
};

struct RunningApp {
    std::int32_t pid = 0;
    std::optional<std::string> bundleID;  // the program's identifier for the application
    std::optional<std::string> name;      // its localized name
    bool regular = true;                  // an ordinary application with windows (not a helper)
    bool isSelf = false;                  // this program
    ClipboardKeys clipboardKeys = ClipboardKeys::standard;
    // For a terminal, the family of terminals it was taken for (the family's keys are its keys).
    std::optional<std::string> terminalFamily;
    // Its copy key copies only a selection: with nothing selected it reaches the program running
    // inside (Konsole types ^C into its shell), so it is never sent and the selection is read
    // another way.
    bool copyKeyPassesOn = false;
    // A terminal of a family not known to drop its copy key when nothing is selected: the key is
    // sent only while the desktop's selection (PRIMARY, which selecting there sets) holds text.
    bool copyKeyUnknown = false;

    bool operator==(const RunningApp&) const = default;
};

// What a terminal application runs in the foreground of its terminals: a line of the screen is a
// shell's typed line only while a shell is what its terminal runs in the foreground (an editor,
// a REPL, ssh or tmux show lines that start as a prompt does).
enum class TerminalForeground {
    shell,    // a shell at its prompt, in every terminal it runs (which one is in front cannot be told)
    program,  // another program (or a shell running a script), in at least one of them
    unknown,  // no terminal of its own with a shell found, or the system cannot be asked
};

// What one terminal of a terminal application runs in its foreground, by what keys sent to it
// would reach: only a program of its own kind draws an input box that takes BackSpace as its own;
// an editor, a pager or a multiplexer shows other text in boxes, and a remote login passes the
// keys on to whatever runs at the other end.
struct TerminalJob {
    enum class Kind { shellPrompt, script, editor, pager, multiplexer, remote, program };
    Kind kind = Kind::program;
    std::string name;  // the program's name, as the system keeps it
    // The terminal application says this terminal is the tab in front of one of its windows. Where
    // it says so of some, the others are behind their window's front tab and take no key.
    bool frontTab = false;

    bool operator==(const TerminalJob&) const = default;
};

namespace WorkspaceNotification {
inline constexpr std::string_view didActivateApplication = "platform.workspace.didActivateApplication";
inline constexpr std::string_view didWake = "platform.workspace.didWake";
inline constexpr std::string_view screensDidWake = "platform.workspace.screensDidWake";
inline constexpr std::string_view screensChanged = "platform.workspace.screensChanged";
}  // namespace WorkspaceNotification

class Workspace {
public:
    virtual ~Workspace() = default;
    virtual std::optional<RunningApp> frontmost() = 0;
    // The window in front (the desktop's own name for it); none when it cannot be told.
    virtual std::optional<std::uint64_t> frontWindow() { return std::nullopt; }
    // Every running application, by ascending pid.
    virtual std::vector<RunningApp> running() = 0;
    // The running application of one pid, as running() tells it; none when it has no window.
    virtual std::optional<RunningApp> application(std::int32_t pid) {
        for (auto& app : running())
            if (app.pid == pid) return std::move(app);
        return std::nullopt;
    }
    virtual std::int32_t ownPid() = 0;
    virtual std::optional<std::string> userFullName() = 0;
    // Opens an address with the desktop's handler: none when one took it, else what went wrong,
    // for the log ("xdg-open ended with status 4").
    virtual std::optional<std::string> openURLFailure(std::string_view address) = 0;
    // The same, answering whether a handler took it.
    bool openURL(std::string_view address) { return !openURLFailure(address); }
    // Opens in the web browser an address that carries a secret (a sign-in's one-time state)
    // without putting it where another account can read it (a command line, a file of theirs to
    // read); none when the browser took it.
    virtual std::optional<std::string> openPrivateURLFailure(std::string_view address) { return openURLFailure(address); }
    // Brings another application forward; false when there is no such application.
    virtual bool activate(std::int32_t pid) = 0;
    // The localized name of the installed application an identifier of the app table reaches
    // (its own desktop entry, or one of an application the table knows by that identifier), or
    // none when no such application is installed.
    virtual std::optional<std::string> installedApplicationName(std::string_view identifier) = 0;
    // What the terminal application runs in the foreground of its terminals.
    virtual TerminalForeground terminalForeground(std::int32_t /*pid*/) { return TerminalForeground::unknown; }
    // The same, one entry per terminal it runs (its windows and tabs), in no particular order;
    // empty when the system cannot be asked.
    virtual std::vector<TerminalJob> terminalJobs(std::int32_t /*pid*/) { return {}; }

    static std::shared_ptr<Workspace> current();
    static void install(std::shared_ptr<Workspace> workspace);  // nullptr: none
};

}  // namespace scrivlet::platform
