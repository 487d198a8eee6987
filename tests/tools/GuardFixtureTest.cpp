// The suite's environment and its builders of prompts for later sections: the settings store and
// desktop it runs on, the mail reply prompt and the surface of a draft in a media app.
#include "tools/GuardFixture.h"

#include <gtest/gtest.h>

#include "platform/Defaults.h"
#include "platform/Workspace.h"

namespace scrivlet::GuardFixture {
namespace {

TEST(GuardEnvironment, RunsOnItsOwnStoreAndDesktopAndPutsBackNothingInstalled) {
    EXPECT_EQ(currentDesktop(), nullptr);
    {
        Environment environment;
        ASSERT_NE(currentDesktop(), nullptr);
        EXPECT_EQ(platform::Workspace::current()->ownPid(), platform::fixture::FixtureDesktop::kOwnPid);
        platform::Defaults::standard().setBool("contributeRewrites", true);
        EXPECT_TRUE(platform::Defaults::standard().boolValue("contributeRewrites"));
    }
    EXPECT_EQ(currentDesktop(), nullptr);
    Environment fresh;  // a new store: nothing the last run stored
    EXPECT_FALSE(platform::Defaults::standard().boolValue("contributeRewrites"));
}

TEST(GuardPrompts, TheReplyPromptNamesTheSignerOnlyWhenGiven) {
    const std::string signed_ = replyPrompt("Marcus", "Bruno");
    EXPECT_NE(signed_.find("let's do tuesday my time"), std::string::npos);
    EXPECT_NE(signed_.find("Signer's first name: Bruno"), std::string::npos);
    EXPECT_EQ(replyPrompt(std::nullopt, std::nullopt).find("Signer's first name"), std::string::npos);
}

TEST(GuardPrompts, TheMediumOfADraftThenTheScreen) {
    EXPECT_EQ(medium("A drone shot over the sea, 8 seconds", std::nullopt), SurfaceKind::videoGen);
    EXPECT_EQ(medium("a poster for the fair", SurfaceKind::videoGen), SurfaceKind::imageGen);
    EXPECT_EQ(medium("a cat on a roof", SurfaceKind::videoGen), SurfaceKind::videoGen);
    EXPECT_EQ(medium("a cat on a roof", std::nullopt), SurfaceKind::imageOrVideo);
}

}  // namespace
}  // namespace scrivlet::GuardFixture
