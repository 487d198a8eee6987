#include "core/foundation/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace scrivlet::CommandLine {
namespace {
Args::const_iterator first(const Args& args, std::string_view flag) {
    if (args.empty()) return args.end();
    return std::find(args.begin() + 1, args.end(), flag);
}
}  // namespace

bool has(const Args& args, std::string_view flag) { return first(args, flag) != args.end(); }

std::optional<std::string> valueAfter(const Args& args, std::string_view flag) {
    auto it = first(args, flag);
    if (it == args.end() || it + 1 == args.end()) return std::nullopt;
    return *(it + 1);
}

std::optional<long long> parseInteger(std::string_view text) {
    long long v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e || b == e) return std::nullopt;
    return v;
}

std::optional<double> parseNumber(std::string_view text) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+' ||
                          text[0] == '.'))
        return std::nullopt;
    std::string s(text);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // Only plain decimal numbers: no hexadecimal, infinity or NaN spellings.
    if (end != s.c_str() + s.size() || !std::isfinite(v) || s.find_first_of("xXnNiI") != std::string::npos)
        return std::nullopt;
    return v;
}

std::optional<long long> integerAfter(const Args& args, std::string_view flag) {
    auto v = valueAfter(args, flag);
    return v ? parseInteger(*v) : std::nullopt;
}

std::optional<double> numberAfter(const Args& args, std::string_view flag) {
    auto v = valueAfter(args, flag);
    return v ? parseNumber(*v) : std::nullopt;
}

}  // namespace scrivlet::CommandLine
