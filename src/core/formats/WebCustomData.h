#pragma once
// The web custom clipboard data of browser-based apps: several custom types (such as
// "slack/texty") packed under one pasteboard type. Layout, all integers unsigned 32-bit
// little-endian: the payload size, the entry count, then per entry the key and the value, each as
// its length in UTF-16 code units, the code units (little-endian) and zero bytes up to the next
// multiple of 4. Keys are written in ascending order.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace scrivlet::ChromiumCustomData {

using Table = std::map<std::string, std::string>;

// More entries than this mark the data as suspicious: decode gives an empty table.
inline constexpr std::uint32_t kMaxEntries = 63;

std::vector<std::uint8_t> encode(const Table& table);

// Never fails: unreadable or suspicious data gives an empty table, data cut short the entries
// completed before the cut. Ill-formed UTF-16 is repaired with U+FFFD.
Table decode(const std::vector<std::uint8_t>& bytes);

}  // namespace scrivlet::ChromiumCustomData
