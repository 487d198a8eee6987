#include "core/foundation/GenerativeMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scrivlet {
namespace {

std::string describe(std::optional<SurfaceKind> k) { return k ? std::string(name(*k)) : "none"; }

TEST(GenerativeMode, Marker) {
    const std::vector<std::pair<std::string, std::string>> rows{
        {"made with veo 3", "videoGen"},
        {"nano banana pro", "imageGen"},
        {"imagen 4 ultra", "imageGen"},
        {"open image fx", "imageGen"},
        {"imagefx", "imageGen"},
        {"imagen and veo", "none"},  // both
        {"gpt-4o", "none"},          // neither
        {"", "none"},
        {"Veo", "none"},  // tested as passed: callers lower-case
        {"chevron", "none"},
        {"we love veolia", "videoGen"},  // plain substring tests, no word boundaries
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(describe(GenerativeMode::marker(text)), expected) << text;
}

TEST(GenerativeMode, ListsAreLowerCaseAndComplete) {
    EXPECT_EQ(GenerativeMode::inputReferences().size(), 22u);
    EXPECT_EQ(GenerativeMode::videoWordsInDraft().size(), 13u);
    EXPECT_EQ(GenerativeMode::imageWordsInDraft().size(), 12u);
    EXPECT_EQ(GenerativeMode::imageModelMarkers().size(), 4u);
    EXPECT_EQ(GenerativeMode::videoModelMarkers().size(), 1u);
    for (auto list : {GenerativeMode::inputReferences(), GenerativeMode::videoWordsInDraft(),
                      GenerativeMode::imageWordsInDraft(), GenerativeMode::imageModelMarkers(),
                      GenerativeMode::videoModelMarkers()})
        for (std::string_view w : list)
            for (char c : w) EXPECT_FALSE(c >= 'A' && c <= 'Z') << w;
}

// The on-screen scan reads another application: resolve asks it only when the draft and the
// conversation decided nothing, and then once.
TEST(GenerativeMode, ResolveAsksTheScreenOnlyWhenNothingEarlierDecided) {
    struct Row {
        std::string label;
        std::optional<SurfaceKind> surface;
        bool media;
        std::string draft;
        std::vector<std::string> context;
        std::optional<SurfaceKind> onScreen;  // what the scan would answer
        std::string expected;
        int scans;  // how often the scan must have run
    };
    using K = SurfaceKind;
    const std::vector<Row> rows{
        {"no surface", std::nullopt, true, "a video of a cat", {}, K::imageGen, "none", 0},
        {"search, whatever the flag", K::search, true, "a video of a cat", {}, K::imageGen, "search", 0},
        {"image generator stays", K::imageGen, true, "a video", {}, K::videoGen, "imageGen", 0},
        {"video generator stays", K::videoGen, false, "a photo", {}, K::imageGen, "videoGen", 0},
        {"plain chat", K::textChat, false, "", {}, K::videoGen, "textChat", 0},
        {"plain chat with words", K::textChat, false, "make a video", {"veo"}, K::videoGen, "textChat", 0},
        {"coding agent", K::codingAgent, true, "a video", {}, K::videoGen, "codingAgent", 0},
        // The draft decides.
        {"video words", K::imageOrVideo, false, "A drone SHOT over the sea, 8 seconds", {}, K::imageGen, "videoGen", 0},
        {"image words", K::imageOrVideo, false, "a poster for the fair", {"veo 3"}, K::videoGen, "imageGen", 0},
        {"media chat, image words", K::textChat, true, "draw a logo for my shop", {}, K::videoGen, "imageGen", 0},
        {"attached image, asks for a clip", K::imageOrVideo, false, "Use the attached image and make a clip of it", {},
         K::imageGen, "videoGen", 0},
        {"video attached, asks for a poster", K::imageOrVideo, false,
         "turn the video attached into a poster", {}, K::videoGen, "imageGen", 0},
        {"screenshot holds shot", K::imageOrVideo, false, "what is in this screenshot", {}, std::nullopt, "videoGen", 0},
        {"attached screenshot is blanked", K::imageOrVideo, false, "see the attached screenshot", {}, std::nullopt,
         "imageOrVideo", 1},
        // Both or neither: the conversation's model names.
        {"both words, video model in context", K::imageOrVideo, false, "a photo that turns into a video",
         {"Model:", "Veo 3 Fast"}, K::imageGen, "videoGen", 0},
        {"neither, image model in context", K::textChat, true, "something beautiful", {"Nano Banana"}, K::videoGen,
         "imageGen", 0},
        // Still undecided: the screen.
        {"both models in context", K::imageOrVideo, false, "something beautiful", {"Imagen 4", "Veo 3"}, K::imageGen,
         "imageGen", 1},
        {"neither, screen says video", K::imageOrVideo, false, "a cat on a roof", {}, K::videoGen, "videoGen", 1},
        {"neither, screen silent", K::imageOrVideo, false, "a cat on a roof", {}, std::nullopt, "imageOrVideo", 1},
        {"media chat, screen silent", K::textChat, true, "hello there", {"hi"}, std::nullopt, "textChat", 1},
        {"context joined with blanks", K::imageOrVideo, false, "x", {"image", "fx"}, std::nullopt, "imageGen", 0},
    };
    for (const Row& r : rows) {
        int scans = 0;
        auto result = GenerativeMode::resolve(r.surface, r.draft, r.context, r.media, [&]() -> std::optional<SurfaceKind> {
            ++scans;
            return r.onScreen;
        });
        EXPECT_EQ(describe(result), r.expected) << r.label;
        EXPECT_EQ(scans, r.scans) << r.label;
    }
}

TEST(GenerativeMode, ResolveWithoutAScanFallsBack) {
    EXPECT_EQ(GenerativeMode::resolve(SurfaceKind::imageOrVideo, "a cat", {}, false, nullptr), SurfaceKind::imageOrVideo);
}

TEST(GenerativeMode, ModelMarkerHook) {
    EXPECT_EQ(GenerativeMode::modelMarker(12), std::nullopt);
    std::vector<std::int32_t> asked;
    GenerativeMode::setModelMarkerScan([&](std::int32_t pid) -> std::optional<SurfaceKind> {
        asked.push_back(pid);
        return SurfaceKind::videoGen;
    });
    const std::int32_t pid = 77;
    auto result = GenerativeMode::resolve(SurfaceKind::imageOrVideo, "a cat", {}, false,
                                          [pid] { return GenerativeMode::modelMarker(pid); });
    EXPECT_EQ(result, SurfaceKind::videoGen);
    EXPECT_EQ(asked, std::vector<std::int32_t>{77});
    GenerativeMode::setModelMarkerScan(nullptr);
    EXPECT_EQ(GenerativeMode::modelMarker(12), std::nullopt);
}

}  // namespace
}  // namespace scrivlet
