#pragma once
// How a prompt for an AI image or video tool resolves to a still, a video or neither, and the AI
// sites' surfaces. Plain data shared by the guard suite and the generative-mode and AI-site tests.
#include <optional>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"

namespace scrivlet::cases {

// A resolution: the site's surface and whether its chat makes media, the draft, the model named on
// screen, and the surface expected. `dedicated` rows resolve for an image-or-video tool, as a
// draft in such an app does.
struct MediaRow {
    std::string_view name;
    bool dedicated;
    std::optional<SurfaceKind> surface;
    std::string_view draft;
    bool mediaCapableChat;
    std::optional<SurfaceKind> onScreen;
    std::optional<SurfaceKind> expected;
    std::string_view detail = {};
};

inline const std::vector<MediaRow> kMediaRows = {
    {"plain video words resolve to video", true, SurfaceKind::imageOrVideo, "a 6 second clip of a lighthouse", false,
     std::nullopt, SurfaceKind::videoGen},
    {"plain image words resolve to a still", true, SurfaceKind::imageOrVideo, "a poster of a lighthouse", false,
     std::nullopt, SurfaceKind::imageGen},
    {"a still brief in Gemini is a still brief", false, SurfaceKind::textChat, "a poster of a dog on the moon", true,
     std::nullopt, SurfaceKind::imageGen},
    {"a video brief in Gemini is a video brief", false, SurfaceKind::textChat, "a 5 second clip of rain", true,
     std::nullopt, SurfaceKind::videoGen},
    {"Veo on screen decides it when the words do not", false, SurfaceKind::textChat, "lisbon at golden hour", true,
     SurfaceKind::videoGen, SurfaceKind::videoGen},
    {"and an ordinary question stays an ordinary question", false, SurfaceKind::textChat,
     "what is the capital of portugal", true, std::nullopt, SurfaceKind::textChat},
    {"silence on a chat host is chat, not ambiguous media", false, SurfaceKind::textChat, "hey, quick one", true,
     std::nullopt, SurfaceKind::textChat},
    {"silence on a dedicated tool stays ambiguous", false, SurfaceKind::imageOrVideo, "hey, quick one", false,
     std::nullopt, SurfaceKind::imageOrVideo},
    {"a chat host without the flag is never moved", false, SurfaceKind::textChat, "a 5 second clip of rain", false,
     std::nullopt, SurfaceKind::textChat},
};

// Attachments mentioned in the draft.
inline const std::vector<MediaRow> kAttachmentRows = {
    {"an attachment reference does not vote for a still", true, SurfaceKind::imageOrVideo,
     "give me a shot of the image attached in lisbon", false, SurfaceKind::videoGen, SurfaceKind::videoGen,
     "was the Flow failure"},
    {"an attachment reference does not vote at all when nothing else is known", true, SurfaceKind::imageOrVideo,
     "place the attached image in lisbon", false, std::nullopt, SurfaceKind::imageOrVideo},
};

// An AI site: its kind as its raw value, and its media flag where the row asks for it.
struct SiteRow {
    std::string_view name;
    std::string_view location;
    std::optional<SurfaceKind> kind;
    std::optional<bool> mediaCapableChat;
    bool showsKind;
};

inline const std::vector<SiteRow> kSiteRows = {
    {"Higgsfield is a generative surface", "higgsfield.ai", SurfaceKind::imageOrVideo, std::nullopt, true},
    {"VideoFX is video", "labs.google/fx/tools/video-fx", SurfaceKind::videoGen, std::nullopt, true},
    {"Gemini is still chat by default", "gemini.google.com", SurfaceKind::textChat, std::nullopt, false},
    {"but Gemini is flagged media-capable", "gemini.google.com", std::nullopt, true, false},
    {"Claude is not flagged media-capable", "claude.ai", std::nullopt, false, false},
};

// Model names on screen.
struct MarkerRow {
    std::string_view name;
    std::string_view text;
    std::optional<SurfaceKind> marker;
};

inline const MarkerRow kBothModelsOnScreen = {"both model names on screen means undecided", "veo 3 nano banana pro",
                                              std::nullopt};
inline const MarkerRow kOneModelOnScreen = {"one model name still decides", "veo 3 fast", SurfaceKind::videoGen};

}  // namespace scrivlet::cases
