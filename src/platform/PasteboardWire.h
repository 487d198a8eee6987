#pragma once
// A pasteboard item as bytes on a stream, for the process that keeps serving the clipboard after
// the program ends: each type as its name's length (4 bytes), the name, its data's length
// (8 bytes, both little-endian) and the data.
#include <cstddef>
#include <optional>

#include "platform/Pasteboard.h"

namespace scrivlet::platform::PasteboardWire {

// The most a kept item may hold, names and data together.
inline constexpr std::size_t kMaxBytes = 256u << 20;

Bytes encode(const PasteboardItem& item);
// The item the bytes hold; absent when they are cut, malformed or larger than `maxBytes`.
std::optional<PasteboardItem> decode(const Bytes& bytes, std::size_t maxBytes = kMaxBytes);
// Reads the descriptor to its end (at most `maxBytes` and a little) and decodes what it held.
std::optional<PasteboardItem> read(int fd, std::size_t maxBytes = kMaxBytes);

}  // namespace scrivlet::platform::PasteboardWire
