#pragma once
// A pasteboard item as bytes on a stream, for the process that keeps serving the clipboard after
// the program ends: each type as its name's length (4 bytes), the name, its data's length
// (8 bytes, both little-endian) and the data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Pasteboard.h"

namespace scrivlet::platform::PasteboardWire {

// The most a kept item may hold, names and data together.
inline constexpr std::size_t kMaxBytes = 256u << 20;

Bytes encode(const PasteboardItem& item);
// What goes before a type's data: its name's length, the name and the data's length. A sender that
// holds the data elsewhere writes this and then the data from where it is, never a copy of both.
Bytes typeHead(std::string_view type, std::uint64_t dataSize);
// How many bytes a type takes on the wire.
constexpr std::uint64_t typeSize(std::size_t nameSize, std::uint64_t dataSize) { return 12 + nameSize + dataSize; }
// The item the bytes hold; absent when they are cut, malformed or larger than `maxBytes`.
std::optional<PasteboardItem> decode(const Bytes& bytes, std::size_t maxBytes = kMaxBytes);
// Reads the descriptor to its end (at most `maxBytes` and a little) and decodes what it held.
std::optional<PasteboardItem> read(int fd, std::size_t maxBytes = kMaxBytes);
// Reads one item of exactly `size` bytes from the descriptor, a message of a longer stream: each
// type's data straight into its own buffer. Absent when the input ends first or the bytes are
// malformed or larger than `maxBytes`.
std::optional<PasteboardItem> readSized(int fd, std::uint64_t size, std::size_t maxBytes = kMaxBytes);

}  // namespace scrivlet::platform::PasteboardWire
