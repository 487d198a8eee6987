#include "core/foundation/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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

namespace {
// One optional "+" (which the standard reader does not take) before what it reads; "+-1" is
// not a number.
std::string_view unsigned_(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return {};
    }
    return text;
}
}  // namespace

std::optional<long long> parseInteger(std::string_view text) {
    const std::string_view digits = unsigned_(text);
    long long v = 0;
    const char* e = digits.data() + digits.size();
    auto [p, ec] = std::from_chars(digits.data(), e, v);
    if (digits.empty() || ec != std::errc() || p != e) return std::nullopt;
    return v;
}

// Plain decimal numbers, read the same whatever the process's locale: no hexadecimal, infinity
// or NaN spellings.
std::optional<double> parseNumber(std::string_view text) {
    const std::string_view number = unsigned_(text);
    if (number.empty() || number.find_first_of("xXnNiIpP") != std::string_view::npos) return std::nullopt;
    double v = 0;
    const char* e = number.data() + number.size();
    auto [p, ec] = std::from_chars(number.data(), e, v, std::chars_format::general);
    if (ec != std::errc() || p != e || !std::isfinite(v)) return std::nullopt;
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
