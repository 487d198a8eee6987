/*
 * Checks the SHA-256 helper against known digests, then uses that same helper to work out which
 * fingerprint a given machine-id file must produce. The fingerprint is kept for the life of the
 * process, so both DeviceID tests first point it at a file of their own with resetForTesting. They
 * end by restoring kMachineIdPath, or later code would go on using a path in a deleted directory.
 */
#include "core/account/DeviceID.h"

#include <gtest/gtest.h>

#include "tools/cases/TargetAndRoutingCases.h"

#include <fstream>

#include "core/account/SHA256.h"
#include "support/TempDir.h"

namespace scrivlet {
namespace {

TEST(SHA256, MatchesThePublishedDigests) {
    EXPECT_EQ(SHA256::hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // "abc", and 56 bytes, whose padding needs a second block.
    for (const auto& row : cases::kDigestRows) EXPECT_EQ(SHA256::hex(row.input), row.hex) << row.name;
    // A million bytes fill exactly 15,625 blocks of 64, so the padding lands in a block of its
    // own.
    EXPECT_EQ(SHA256::hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // One byte short of a block boundary and exactly on it.
    EXPECT_EQ(SHA256::hex(std::string(55, 'a')), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    EXPECT_EQ(SHA256::hex(std::string(64, 'a')), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

TEST(DeviceID, FingerprintIsTheSaltedHashOfTheMachineId) {
    testing::TempDir dir;
    const auto path = (dir / "machine-id").string();
    // The blanks and the newline must be trimmed before hashing: the digest expected below covers
    // only the bare 32 digits after the prefix.
    std::ofstream(path) << "  3f1c0e0d2b9a4f5e8d7c6b5a49382716\n";
    DeviceID::resetForTesting(path);

    const auto first = DeviceID::fingerprint();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, SHA256::hex("lumeno-device-v1:3f1c0e0d2b9a4f5e8d7c6b5a49382716"));
    EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);

    // Computed once: a changed file does not change it within the process.
    std::ofstream(path) << "ffffffffffffffffffffffffffffffff\n";
    EXPECT_EQ(DeviceID::fingerprint(), first);
    DeviceID::resetForTesting(DeviceID::kMachineIdPath);
}

TEST(DeviceID, NoMachineIdMeansNoFingerprint) {
    testing::TempDir dir;
    const auto empty = (dir / "empty").string();
    std::ofstream(empty) << " \n";
    for (const auto& path : {(dir / "missing").string(), empty}) {
        DeviceID::resetForTesting(path);
        EXPECT_FALSE(DeviceID::fingerprint()) << path;
    }
    EXPECT_FALSE(DeviceID::fingerprintOf(""));
    DeviceID::resetForTesting(DeviceID::kMachineIdPath);
}

}  // namespace
}  // namespace scrivlet
