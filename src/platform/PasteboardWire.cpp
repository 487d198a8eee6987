#include "platform/PasteboardWire.h"

#include <unistd.h>

#include <cerrno>

namespace scrivlet::platform::PasteboardWire {
namespace {

// A type's name is a MIME type or an X11 target: never long.
constexpr std::size_t kMaxName = 1024;

void put(Bytes& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

std::optional<std::uint64_t> take(const Bytes& in, std::size_t& at, int width) {
    if (in.size() - at < std::size_t(width)) return std::nullopt;
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value |= std::uint64_t(in[at + i]) << (8 * i);
    at += width;
    return value;
}

}  // namespace

Bytes encode(const PasteboardItem& item) {
    std::size_t size = 0;
    for (const auto& [type, data] : item) size += 12 + type.size() + data.size();
    Bytes out;
    out.reserve(size);
    for (const auto& [type, data] : item) {
        const Bytes head = typeHead(type, data.size());
        out.insert(out.end(), head.begin(), head.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

Bytes typeHead(std::string_view type, std::uint64_t dataSize) {
    Bytes out;
    out.reserve(12 + type.size());
    put(out, type.size(), 4);
    out.insert(out.end(), type.begin(), type.end());
    put(out, dataSize, 8);
    return out;
}

std::optional<PasteboardItem> decode(const Bytes& bytes, std::size_t maxBytes) {
    if (bytes.size() > maxBytes) return std::nullopt;
    PasteboardItem item;
    std::size_t at = 0;
    while (at < bytes.size()) {
        auto nameSize = take(bytes, at, 4);
        if (!nameSize || *nameSize == 0 || *nameSize > kMaxName || bytes.size() - at < *nameSize) return std::nullopt;
        std::string type(bytes.begin() + long(at), bytes.begin() + long(at + *nameSize));
        at += *nameSize;
        auto dataSize = take(bytes, at, 8);
        if (!dataSize || bytes.size() - at < *dataSize) return std::nullopt;
        item.emplace_back(std::move(type), Bytes(bytes.begin() + long(at), bytes.begin() + long(at + *dataSize)));
        at += *dataSize;
    }
    return item;
}

namespace {

// Reads exactly `size` bytes; false at an early end or an error.
bool readExactly(int fd, std::uint8_t* into, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, into, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= std::size_t(n);
    }
    return true;
}

std::optional<std::uint64_t> readNumber(int fd, int width, bool& ended) {
    std::uint8_t b[8];
    // A clean end before a type's header ends the item; anywhere else it cuts it.
    const ssize_t first = [&] {
        for (;;) {
            const ssize_t n = ::read(fd, b, 1);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }();
    if (first == 0) ended = true;
    if (first != 1 || !readExactly(fd, b + 1, std::size_t(width - 1))) return std::nullopt;
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value |= std::uint64_t(b[i]) << (8 * i);
    return value;
}

// Decodes straight from the descriptor: each type's data goes into its own buffer of its exact
// size, so the item is held once, never beside a copy of the whole stream. With `size`, the item
// is that many bytes of the stream; without, it runs to the stream's end.
std::optional<PasteboardItem> readItem(int fd, std::size_t maxBytes, std::optional<std::uint64_t> size) {
    if (size && *size > maxBytes) return std::nullopt;
    PasteboardItem item;
    std::size_t total = 0;
    for (;;) {
        if (size && total == *size) return item;
        bool ended = false;
        auto nameSize = readNumber(fd, 4, ended);
        if (ended && !size) return item;
        if (!nameSize || *nameSize == 0 || *nameSize > kMaxName) return std::nullopt;
        std::string type(*nameSize, '\0');
        if (!readExactly(fd, reinterpret_cast<std::uint8_t*>(type.data()), type.size())) return std::nullopt;
        bool cut = false;
        auto dataSize = readNumber(fd, 8, cut);
        if (!dataSize) return std::nullopt;
        total += 12 + type.size();
        if (*dataSize > maxBytes || total + *dataSize > maxBytes) return std::nullopt;
        if (size && (total > *size || *dataSize > *size - total)) return std::nullopt;
        total += *dataSize;
        Bytes data(*dataSize);
        if (!readExactly(fd, data.data(), data.size())) return std::nullopt;
        item.emplace_back(std::move(type), std::move(data));
    }
}

}  // namespace

std::optional<PasteboardItem> read(int fd, std::size_t maxBytes) { return readItem(fd, maxBytes, std::nullopt); }

std::optional<PasteboardItem> readSized(int fd, std::uint64_t size, std::size_t maxBytes) {
    return readItem(fd, maxBytes, size);
}

}  // namespace scrivlet::platform::PasteboardWire
