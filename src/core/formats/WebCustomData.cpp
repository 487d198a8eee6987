#include "core/formats/WebCustomData.h"

#include <algorithm>
#include <optional>

#include "core/text/Unicode.h"

namespace scrivlet::ChromiumCustomData {

namespace {

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void putString(std::vector<std::uint8_t>& out, const std::string& s) {
    const std::u16string units = text::toUtf16(s);
    putU32(out, static_cast<std::uint32_t>(units.size()));
    for (char16_t u : units) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    // The payload starts four bytes into the buffer, so padding the buffer pads the payload.
    while (out.size() % 4 != 0) out.push_back(0);
}

class Cursor {
public:
    explicit Cursor(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    void seek(std::size_t pos) { pos_ = pos; }

    std::optional<std::uint32_t> u32() {
        if (remaining() < 4) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return v;
    }

    std::optional<std::string> string() {
        const auto length = u32();
        if (!length) return std::nullopt;
        const std::uint64_t size = 2ull * *length;
        if (remaining() < size) return std::nullopt;
        std::u16string units(*length, u'\0');
        for (std::size_t i = 0; i < *length; ++i)
            units[i] = static_cast<char16_t>(bytes_[pos_ + 2 * i] | (bytes_[pos_ + 2 * i + 1] << 8));
        pos_ += static_cast<std::size_t>((size + 3) / 4 * 4);
        return text::fromUtf16(units);
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t pos_ = 0;

    std::uint64_t remaining() const { return pos_ >= bytes_.size() ? 0 : bytes_.size() - pos_; }
};

}  // namespace

std::vector<std::uint8_t> encode(const Table& table) {
    // Keys in ascending order of their canonically composed scalars.
    std::vector<std::pair<std::string, const Table::value_type*>> entries;
    for (const auto& entry : table) entries.emplace_back(text::nfc(entry.first), &entry);
    std::ranges::stable_sort(entries, {}, &decltype(entries)::value_type::first);

    std::vector<std::uint8_t> out(4, 0);  // the payload size, filled in at the end
    putU32(out, static_cast<std::uint32_t>(entries.size()));
    for (const auto& [sortKey, entry] : entries) {
        putString(out, entry->first);
        putString(out, entry->second);
    }
    const auto payload = static_cast<std::uint32_t>(out.size() - 4);
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(payload >> (8 * i));
    return out;
}

Table decode(const std::vector<std::uint8_t>& bytes) {
    Table table;
    Cursor cursor(bytes);
    cursor.seek(4);  // the payload size is not trusted or needed
    const auto count = cursor.u32();
    if (!count || *count > kMaxEntries) return table;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto key = cursor.string();
        if (!key) break;
        auto value = cursor.string();
        if (!value) break;
        table[std::move(*key)] = std::move(*value);
    }
    return table;
}

}  // namespace scrivlet::ChromiumCustomData
