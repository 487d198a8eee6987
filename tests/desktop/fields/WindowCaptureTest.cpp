// Window captures for image-capable AI tools: the crop around the composer, the window it is taken
// from, the fallbacks to the bottom band and the whole window, and the byte budget of the JPEG.
#include <gtest/gtest.h>

#include <string>

#include "desktop/fields/ScreenContext.h"
#include "platform/Base64.h"
#include "FieldTestSupport.h"
#include "tools/cases/CaptureCases.h"

namespace scrivlet {
namespace {

namespace fixture = platform::fixture;

using ScreenContext::composerRegion;

TEST(CaptureCrop, TheCropAroundAComposerKeepsTheThreadAboveIt) {
    const auto crop = composerRegion(cases::kCaptureImage, cases::kCaptureWindow, cases::kCaptureComposer);
    ASSERT_TRUE(crop);
    EXPECT_TRUE(crop->contains(cases::kCaptureComposerPixels)) << "the crop contains the whole composer";
    EXPECT_LE(crop->y, cases::kCaptureHighestTop) << "the crop reaches 220 points above it, where thumbnails sit";
    EXPECT_LT(crop->width, cases::kCaptureWidestCrop) << "the crop leaves out the window either side";
    EXPECT_GE(cases::thumbnailPixels(*crop), cases::kThumbnailAtLeast) << "a 60pt thumbnail is at least twice the pixels it was";
    EXPECT_FALSE(composerRegion(cases::kCaptureImage, cases::kCaptureWindow, cases::kCaptureComposerOutside))
        << "a composer outside the window falls back to the band";
}

TEST(CaptureCrop, RegionsInPixels) {
    struct Case {
        const char* name;
        Size image;
        Rect window;
        Rect composer;
        std::optional<Rect> region;
    };
    const Case cases[] = {
        // 220 pt (440 px) above, 60 pt either side, 24 pt below, clipped at the image's bottom.
        {"a 40 pt composer at the bottom of a 1000 × 800 pt window at 2 px a point", {2000, 1600}, {100, 100, 1000, 800},
         {200, 850, 800, 40}, Rect{80, 1060, 1840, 540}},
        {"a tall composer reaches three heights above", {1000, 1000}, {0, 0, 1000, 1000}, {100, 700, 600, 100},
         Rect{40, 400, 720, 424}},
        {"fractions round outwards", {1001, 1000}, {0, 0, 1000, 1000}, {100.5, 700.25, 600, 40}, Rect{40, 480, 722, 285}},
        {"a composer near the top is clipped lower than 100 pt: none", {2000, 1600}, {100, 100, 1000, 800},
         {200, 110, 800, 40}, std::nullopt},
        {"a narrow window gives less than 240 pt: none", {200, 800}, {0, 0, 100, 800}, {10, 700, 80, 40}, std::nullopt},
        {"an empty window: none", {2000, 1600}, {0, 0, 0, 800}, {200, 850, 800, 40}, std::nullopt},
        {"an empty image: none", {0, 1600}, {0, 0, 1000, 800}, {200, 850, 800, 40}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto region = composerRegion(c.image, c.window, c.composer);
        EXPECT_EQ(region.has_value(), c.region.has_value()) << c.name;
        if (region && c.region) { EXPECT_EQ(*region, *c.region) << c.name; }
    }
}

class Capture : public testing::FieldTest {
protected:
    Capture() {
        desktop.addApp({kApp, "com.openai.chat", "Chat"});
        // 1000 × 800 pt at (100, 100), captured at 2 px a point.
        window = desktop.addWindow(kApp, {.title = "Chat", .frame = {100, 100, 1000, 800}, .imagePixels = {2000, 1600}});
        desktop.setEncodedSize([this](Size pixels, double quality) {
            asked.push_back({pixels, quality});
            return answers.empty() ? std::size_t(1000) : answers[std::min(asked.size(), answers.size()) - 1];
        });
    }
    // A composer 40 pt tall at the window's bottom, in bottom-left screen coordinates.
    static Rect composerAtBottom() { return {200, 900 - 850 - 40, 800, 40}; }

    static constexpr std::int32_t kApp = 101;
    fixture::ElementId window = 0;
    std::vector<std::pair<Size, double>> asked;
    std::vector<std::size_t> answers;
};

TEST_F(Capture, TheCropAroundTheComposerIsEncodedAtUpTo1024Pixels) {
    const auto capture = ScreenContext::captureWindow(kApp, composerAtBottom());
    ASSERT_TRUE(capture);
    EXPECT_TRUE(logged("  capture: cropped to the composer, 1840x540px"));
    EXPECT_EQ(capture->pixelSize, (Size{1024, 300}));
    EXPECT_EQ(capture->mediaType, "image/jpeg");
    EXPECT_EQ(capture->bytes, 1000u);
    const auto jpeg = platform::base64Decode(capture->base64);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size(), capture->bytes);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ(asked.size(), 1u) << "under the budget at the first quality: encoded once";
}

TEST_F(Capture, TheEncoderShrinksUntilTheCaptureFitsTheBudget) {
    struct Case {
        std::vector<std::size_t> answers;
        std::size_t attempts;
        Size pixels;
        std::size_t bytes;
    };
    const Case cases[] = {
        // The crop around the composer is 1840 × 540 px: 1024, then 768 and 576 px long.
        {{200'000, 160'000, 140'000}, 3, {768, 225}, 140'000},
        {{200'000, 150'000}, 2, {1024, 300}, 150'000},
        {{400'000, 300'000, 200'000, 180'000}, 4, {576, 169}, 180'000},  // the last is kept whatever its size
    };
    for (const auto& c : cases) {
        asked.clear();
        answers = c.answers;
        const auto capture = ScreenContext::captureWindow(kApp, composerAtBottom());
        ASSERT_TRUE(capture);
        EXPECT_EQ(asked.size(), c.attempts);
        EXPECT_EQ(capture->bytes, c.bytes);
        EXPECT_EQ(capture->pixelSize, c.pixels);
        if (asked.size() >= 2) {
            EXPECT_EQ(asked[0].second, 0.62);
            EXPECT_EQ(asked[1].second, 0.45);
        }
    }
}

TEST_F(Capture, WithoutAComposerTheWholeWindowIsEncodedAt768Pixels) {
    const auto capture = ScreenContext::captureWindow(kApp, std::nullopt);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->pixelSize, (Size{768, 614}));
    EXPECT_TRUE(logged("  capture: composer not placed in the window — using the bottom band"));
}

TEST_F(Capture, AComposerThatCannotBePlacedGivesTheBottomBand) {
    const auto capture = ScreenContext::captureWindow(kApp, Rect{3000, 200, 800, 40});
    ASSERT_TRUE(capture);
    // The band is 420 pt (840 px) high and the full 2000 px wide.
    EXPECT_EQ(capture->pixelSize, (Size{768, 322}));
}

TEST_F(Capture, NothingIsCapturedWithoutPermissionOrAFittingWindow) {
    desktop.setCapturePermission(false);
    EXPECT_FALSE(ScreenContext::captureWindow(kApp, composerAtBottom()));
    EXPECT_TRUE(logged("  no screenshot: permission refused"));
    EXPECT_TRUE(desktop.requests().empty()) << "the permission is never asked for";
    desktop.setCapturePermission(true);

    desktop.addApp({202, "com.example.small", "Small"});
    desktop.addWindow(202, {.frame = {0, 0, 199, 500}});
    desktop.addWindow(202, {.frame = {0, 0, 500, 119}});
    desktop.addWindow(202, {.frame = {0, 0, 800, 600}, .layer = 3});
    EXPECT_FALSE(ScreenContext::captureWindow(202, std::nullopt));
    EXPECT_TRUE(logged("  no screenshot: no on-screen window for pid 202"));
    EXPECT_FALSE(ScreenContext::captureWindow(999, std::nullopt));
}

TEST_F(Capture, BadInput) {
    // A window-list entry missing a key is skipped for the next window of the process.
    desktop.addApp({202, "com.example.two", "Two"});
    desktop.addWindow(202, {.frame = {0, 0, 800, 600}, .imagePixels = {800, 600}, .unlistedKeys = {"bounds"}});
    desktop.addWindow(202, {.frame = {0, 0, 500, 400}, .imagePixels = {500, 400}, .unlistedKeys = {}});
    auto capture = ScreenContext::captureWindow(202, std::nullopt);
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->pixelSize, (Size{500, 400}));

    // An image that cannot be cut around the composer falls back to the band (2000 × 840 px), and
    // one that cannot be cut at all to the whole window.
    desktop.setCodecFaults({.failingCrops = 1});
    capture = ScreenContext::captureWindow(kApp, composerAtBottom());
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->pixelSize, (Size{768, 322}));
    desktop.setCodecFaults({.failingCrops = 2});
    capture = ScreenContext::captureWindow(kApp, composerAtBottom());
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->pixelSize, (Size{768, 614}));

    // One that cannot be encoded gives no capture at all.
    for (auto faults : {fixture::FixtureDesktop::CodecFaults{.jpeg = true}, fixture::FixtureDesktop::CodecFaults{.scale = true}}) {
        desktop.setCodecFaults(faults);
        EXPECT_FALSE(ScreenContext::captureWindow(kApp, composerAtBottom()));
    }
}

}  // namespace
}  // namespace scrivlet
