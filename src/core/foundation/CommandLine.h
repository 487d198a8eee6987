#pragma once
// How the command-line modes read their arguments. A flag matches only an argument equal to it
// as a whole, anywhere after the program path. A flag or option with a value takes the argument
// right after its first occurrence, whatever that is (even another flag); when it is the last
// argument it has no value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::CommandLine {

using Args = std::vector<std::string>;

bool has(const Args& args, std::string_view flag);
std::optional<std::string> valueAfter(const Args& args, std::string_view flag);
// The value after the flag parsed as a whole decimal number; none when absent, last or not a number.
std::optional<long long> integerAfter(const Args& args, std::string_view flag);
std::optional<double> numberAfter(const Args& args, std::string_view flag);
std::optional<double> parseNumber(std::string_view text);
std::optional<long long> parseInteger(std::string_view text);
// "--dark" anywhere asks every rendering mode for the dark appearance.
inline bool dark(const Args& args) { return has(args, "--dark"); }

}  // namespace scrivlet::CommandLine
