#pragma once
// Starting the desktop's own programs (the address handler, the settings panel): found on PATH,
// started without a shell, so nothing in an argument is ever read as a command.
#include <optional>
#include <string>
#include <vector>

namespace scrivlet::x11 {

// The full path of an executable on PATH, or absent.
std::optional<std::string> findProgram(const std::string& name);

// Starts the program and leaves it running; its exit is collected in the background. False when
// it could not be started.
bool launchDetached(const std::vector<std::string>& argv);

// Starts the program and waits up to `seconds` for it to end; its exit status, or absent when it
// could not be started or did not end in time (it is left to finish on its own).
std::optional<int> launchAndWait(const std::vector<std::string>& argv, double seconds);

}  // namespace scrivlet::x11
