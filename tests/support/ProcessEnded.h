#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace scrivlet::testing {

// Gone, or a zombie no one has reaped yet: either way it runs no more.
inline bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

}  // namespace scrivlet::testing
