#include <gtest/gtest.h>

#include "platform/SecretStore.h"

namespace scrivlet::platform {
namespace {

TEST(MemorySecretStore, ThreeStates) {
    MemorySecretStore s;
    EXPECT_EQ(s.readInstallToken().state, SecretState::none);
    EXPECT_EQ(s.loadInstallToken(), std::nullopt);

    EXPECT_TRUE(s.saveInstallToken("tok-1"));
    auto r = s.readInstallToken();
    EXPECT_EQ(r.state, SecretState::found);
    EXPECT_EQ(r.token, "tok-1");
    EXPECT_EQ(s.loadInstallToken(), "tok-1");

    // A locked store is not an empty one, and keeps what it had.
    s.setUnavailable(true);
    r = s.readInstallToken();
    EXPECT_EQ(r.state, SecretState::unavailable);
    EXPECT_TRUE(r.token.empty());
    EXPECT_EQ(s.loadInstallToken(), std::nullopt);
    EXPECT_FALSE(s.saveInstallToken("tok-2"));
    EXPECT_FALSE(s.removeInstallToken());
    s.setUnavailable(false);
    EXPECT_EQ(s.loadInstallToken(), "tok-1");

    EXPECT_TRUE(s.removeInstallToken());
    EXPECT_EQ(s.readInstallToken().state, SecretState::none);
    EXPECT_TRUE(s.removeInstallToken());  // already gone: still true
}

TEST(MemorySecretStore, EmptyTokenIsStillFound) {
    MemorySecretStore s;
    EXPECT_TRUE(s.saveInstallToken(""));
    EXPECT_EQ(s.readInstallToken().state, SecretState::found);
}

}  // namespace
}  // namespace scrivlet::platform
