// The item a keeper of the clipboard receives on its input: what goes in comes out byte for byte,
// and input that is cut, malformed or too large is refused whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/PasteboardWire.h"

namespace scrivlet::platform {
namespace {

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// What the keeper reads of these bytes sent on a pipe.
std::optional<PasteboardItem> throughPipe(const Bytes& wire, std::size_t limit = PasteboardWire::kMaxBytes) {
    int ends[2];
    if (::pipe(ends) != 0) return std::nullopt;
    std::jthread writer([&] {
        std::size_t at = 0;
        while (at < wire.size()) {
            const auto n = ::write(ends[1], wire.data() + at, wire.size() - at);
            if (n <= 0) break;
            at += std::size_t(n);
        }
        ::close(ends[1]);
    });
    auto item = PasteboardWire::read(ends[0], limit);
    // A refusal stops reading early: what is left is drained so the writer ends.
    std::uint8_t rest[4096];
    while (::read(ends[0], rest, sizeof rest) > 0) {
    }
    writer.join();
    ::close(ends[0]);
    return item;
}

TEST(PasteboardWire, AnItemTravelsByteForByteThroughAPipe) {
    std::string big(3u << 20, 'x');
    big[17] = '\0';
    const PasteboardItem item{{std::string(PasteboardType::plainText), bytes("Caf\xC3\xA9")},
                              {"image/png", bytes(big)},
                              {"application/x-empty", {}}};
    EXPECT_EQ(throughPipe(PasteboardWire::encode(item)), item);
    EXPECT_EQ(throughPipe({}), PasteboardItem{});
}

TEST(PasteboardWire, BadInputIsRefusedWhole) {
    const auto good = PasteboardWire::encode({{"text/plain", bytes("hello")}});
    struct Case {
        const char* name;
        Bytes wire;
        std::size_t limit = PasteboardWire::kMaxBytes;
    };
    Bytes noName{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes longName{0xFF, 0xFF, 0, 0};
    longName.resize(longName.size() + 0xFFFF, 'a');
    Bytes hugeLength = PasteboardWire::encode({{"t", {}}});
    hugeLength.back() = 0xFF;  // the data's length's top byte: far beyond what follows
    const std::vector<Case> cases{
        {"cut in the name's length", Bytes(good.begin(), good.begin() + 2)},
        {"cut in the data", Bytes(good.begin(), good.end() - 1)},
        {"an empty name", noName},
        {"a name longer than any type's", longName},
        {"a length beyond the input", hugeLength},
        {"larger than the bound", good, good.size() - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PasteboardWire::decode(c.wire, c.limit), std::nullopt) << c.name;
        EXPECT_EQ(throughPipe(c.wire, c.limit), std::nullopt) << c.name;
    }
    EXPECT_EQ(PasteboardWire::decode({}), PasteboardItem{});
}

}  // namespace
}  // namespace scrivlet::platform
