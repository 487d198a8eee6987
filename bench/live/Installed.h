// Whether a program is on the PATH: the benches of applications the set-up does not install say
// so and fail before they start anything.
#pragma once

#include <string>

#include "LiveApps.h"

namespace scrivlet::live {

inline bool installed(const std::string& program) {
    return runTool({"sh", "-c", "command -v " + program + " >/dev/null"}) == 0;
}

}  // namespace scrivlet::live
