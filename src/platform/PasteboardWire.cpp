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
        put(out, type.size(), 4);
        out.insert(out.end(), type.begin(), type.end());
        put(out, data.size(), 8);
        out.insert(out.end(), data.begin(), data.end());
    }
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

std::optional<PasteboardItem> read(int fd, std::size_t maxBytes) {
    Bytes bytes;
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > maxBytes) return std::nullopt;
    }
    return decode(bytes, maxBytes);
}

}  // namespace scrivlet::platform::PasteboardWire
