#pragma once
// Konsole tells on the session bus which of its tabs stands in front of each of its windows and
// which shell each tab started: the programs of the tabs behind take no key. Other terminals keep
// that to themselves.
#include <sys/types.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace scrivlet::x11 {

// The shells (first processes) of the tabs in front of the Konsole process `pid`'s windows; empty
// when it does not answer on the bus within a short bound, or is no Konsole.
std::vector<pid_t> konsoleFrontShells(std::int32_t pid);

// The window numbers an introspection of Konsole's "/Windows" object lists, at most 64.
std::vector<int> konsoleWindowNumbers(std::string_view introspection);

}  // namespace scrivlet::x11
