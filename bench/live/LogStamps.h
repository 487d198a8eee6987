// Reading the program's log lines by their time stamps, for the benches that time a rewrite from
// what the program logged.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace scrivlet::live {

// The time of the first line of `text` holding `what`, in milliseconds since midnight, from the
// line's "[hh:mm:ss.mmm]" stamp; none when no line holds it or its stamp does not read.
inline std::optional<double> stampMs(const std::string& text, const std::string& what) {
    const auto at = text.find(what);
    if (at == std::string::npos) return std::nullopt;
    const auto start = text.rfind('\n', at);
    const auto line = text.substr(start == std::string::npos ? 0 : start + 1, 16);
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(line.c_str(), "[%d:%d:%d.%d]", &h, &m, &s, &ms) != 4) return std::nullopt;
    return ((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms;
}

// The number of milliseconds the first line of `text` holding `what` logs right after it
// ("  total 52ms"); none when no line holds it or no number follows.
inline std::optional<double> loggedMs(const std::string& text, const std::string& what) {
    const auto at = text.find(what);
    if (at == std::string::npos) return std::nullopt;
    double ms = 0;
    if (std::sscanf(text.c_str() + at + what.size(), "%lfms", &ms) != 1) return std::nullopt;
    return ms;
}

}  // namespace scrivlet::live
