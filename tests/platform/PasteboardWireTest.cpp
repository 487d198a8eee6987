// The item a keeper of the clipboard receives on its input: what goes in comes out byte for byte,
// and input that is cut, malformed or too large is refused whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/PasteboardWire.h"

namespace scrivlet::platform {
namespace {

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Writes the bytes into the descriptor from a thread of its own, then closes it.
std::jthread writing(int fd, const Bytes& wire) {
    return std::jthread([fd, &wire] {
        for (std::size_t at = 0; at < wire.size();) {
            const auto n = ::write(fd, wire.data() + at, wire.size() - at);
            if (n <= 0) break;
            at += std::size_t(n);
        }
        ::close(fd);
    });
}

// A refusal stops reading early: what is left is drained so the writer ends.
void drain(int fd) {
    std::uint8_t rest[4096];
    while (::read(fd, rest, sizeof rest) > 0) {
    }
}

// What the keeper reads of these bytes sent on a pipe.
std::optional<PasteboardItem> throughPipe(const Bytes& wire, std::size_t limit = PasteboardWire::kMaxBytes) {
    int ends[2];
    if (::pipe(ends) != 0) return std::nullopt;
    auto writer = writing(ends[1], wire);
    auto item = PasteboardWire::read(ends[0], limit);
    drain(ends[0]);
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

// A stream of sized messages, as the standing keeper reads them: each item is read to its own size
// and no further, written from a type's head and its data apart (no encoded copy), and a size that
// cuts a type, or input that ends early, is refused.
TEST(PasteboardWire, SizedItemsFollowOneAnotherOnOneStream) {
    const PasteboardItem first{{"text/plain", bytes("one")}, {"image/png", Bytes(300000, 7)}};
    const PasteboardItem second{{"text/html", bytes("<b>two</b>")}};
    Bytes wire;
    for (const auto* item : {&first, &second})
        for (const auto& [type, data] : *item) {
            const Bytes head = PasteboardWire::typeHead(type, data.size());
            wire.insert(wire.end(), head.begin(), head.end());
            wire.insert(wire.end(), data.begin(), data.end());
        }
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + long(PasteboardWire::encode(first).size())), PasteboardWire::encode(first));
    const auto size = [](const PasteboardItem& item) {
        std::uint64_t n = 0;
        for (const auto& [type, data] : item) n += PasteboardWire::typeSize(type.size(), data.size());
        return n;
    };
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    auto writer = writing(ends[1], wire);
    EXPECT_EQ(PasteboardWire::readSized(ends[0], size(first)), first);
    EXPECT_EQ(PasteboardWire::readSized(ends[0], 0), PasteboardItem{});
    EXPECT_EQ(PasteboardWire::readSized(ends[0], size(second) + 1), std::nullopt);  // the input ends first
    writer.join();
    ::close(ends[0]);

    // A size that ends inside a type's data.
    ASSERT_EQ(::pipe(ends), 0);
    const Bytes one = PasteboardWire::encode(first);
    auto again = writing(ends[1], one);
    EXPECT_EQ(PasteboardWire::readSized(ends[0], 20), std::nullopt);
    drain(ends[0]);
    again.join();
    ::close(ends[0]);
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
