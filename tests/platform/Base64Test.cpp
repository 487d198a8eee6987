// Standard Base64: the RFC 4648 vectors both ways, and the strict decoder's refusals.
#include <gtest/gtest.h>

#include <string>

#include "platform/Base64.h"

namespace scrivlet::platform {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE\x3F", "//4/"},
    };
    for (auto [plain, coded] : cases) {
        EXPECT_EQ(base64Encode(bytes(plain)), coded);
        EXPECT_EQ(base64Decode(coded), bytes(plain)) << coded;
    }
}

TEST(Base64, RefusesWhatIsNotStrictBase64) {
    for (std::string_view bad : {"Zg=", "Zg==Zg==", "Z===", "Zm9v\n", "Zm-v", "AB=C"})
        EXPECT_FALSE(base64Decode(bad)) << bad;
}

}  // namespace
}  // namespace scrivlet::platform
