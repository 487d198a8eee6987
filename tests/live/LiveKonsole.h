#pragma once
// Konsole inside a live desktop (scripts/setup installs it): started on a fresh home with
// a bash of the test's own (prompt "$ ", every line written to its history file at once), found
// on the accessibility bus, and stopped at the end. Shared by the Konsole live test and bench.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LiveApps.h"
#include "platform/Accessibility.h"

namespace scrivlet::live {

class LiveKonsole {
public:
    static bool installed();
    // Konsole running `command` (a bash of the test's own when empty), in front with its screen
    // focused; none when it did not get there within a minute. `folder` holds the rc file and
    // the shell's history.
    static std::unique_ptr<LiveKonsole> start(const std::filesystem::path& folder, std::vector<std::string> command = {});
    ~LiveKonsole();

    pid_t pid() const;
    // The terminal display, the element with the focus.
    const platform::AXElement& screen() const { return screen_; }
    std::filesystem::path historyFile() const { return folder_ / "history"; }
    // The screen's text as the backend reads it.
    std::optional<std::string> screenText() const;
    // The text of the terminal display focused now (another tab's, once it is in front).
    std::optional<std::string> focusedText() const;
    // Types the text at the prompt (xdotool, no Return).
    bool type(const std::string& text) const;
    // Drags the pointer over the bytes [from, from + length) of screenText(), from the first
    // character's place to the last one's as the backend gives them.
    bool select(std::size_t from, std::size_t length) const;
    // A click on the last character of the screen: drops the selection.
    bool clickAway() const;

private:
    std::filesystem::path folder_;
    std::unique_ptr<BackgroundTool> process_;
    platform::AXElement screen_;
};

}  // namespace scrivlet::live
