#include "core/foundation/GenerativeMode.h"

#include <array>
#include <memory>

#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "platform/SharedSlot.h"

namespace scrivlet::GenerativeMode {
namespace {

constexpr std::array<std::string_view, 22> kInputReferences{
    "attached image",   "attached photo",      "attached picture",    "attached photograph", "attached screenshot",
    "attached file",    "attached video",      "attached clip",       "image attached",      "photo attached",
    "picture attached", "photograph attached", "screenshot attached", "file attached",       "video attached",
    "clip attached",    "image i attached",    "photo i attached",    "picture i attached",  "image above",
    "photo above",      "picture above",
};
constexpr std::array<std::string_view, 13> kVideoWords{
    "video", "clip",   "footage", "animate",     "animation", "shot",      "scene",
    "seconds", "motion", "moving", "camera pans", "timelapse", "time-lapse",
};
constexpr std::array<std::string_view, 12> kImageWords{
    "image",        "picture", "photo",     "photograph", "still",     "thumbnail",
    "poster",       "logo",    "illustration", "artwork", "wallpaper", "render of",
};
constexpr std::array<std::string_view, 4> kImageModels{"nano banana", "imagen", "image fx", "imagefx"};
constexpr std::array<std::string_view, 1> kVideoModels{"veo"};

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& words) {
    for (std::string_view w : words)
        if (text::contains(text, w)) return true;
    return false;
}

platform::SharedSlot<const ModelMarkerScan>& scan() {
    static platform::SharedSlot<const ModelMarkerScan> s;
    return s;
}

}  // namespace

std::span<const std::string_view> inputReferences() { return kInputReferences; }
std::span<const std::string_view> videoWordsInDraft() { return kVideoWords; }
std::span<const std::string_view> imageWordsInDraft() { return kImageWords; }
std::span<const std::string_view> imageModelMarkers() { return kImageModels; }
std::span<const std::string_view> videoModelMarkers() { return kVideoModels; }

std::optional<SurfaceKind> marker(std::string_view text) {
    const bool image = containsAny(text, kImageModels);
    const bool video = containsAny(text, kVideoModels);
    if (video && !image) return SurfaceKind::videoGen;
    if (image && !video) return SurfaceKind::imageGen;
    return std::nullopt;
}

std::optional<SurfaceKind> resolve(std::optional<SurfaceKind> surface, std::string_view draft,
                                   const std::vector<std::string>& context, bool mediaCapableChat,
                                   const std::function<std::optional<SurfaceKind>()>& onScreenMarker) {
    if (!surface) return std::nullopt;
    SurfaceKind fallback;
    if (*surface == SurfaceKind::imageOrVideo) fallback = SurfaceKind::imageOrVideo;
    else if (*surface == SurfaceKind::textChat && mediaCapableChat) fallback = SurfaceKind::textChat;
    else return surface;

    // Plain substring tests, without word boundaries, on the draft with its references to
    // attachments blanked out.
    std::string cleaned = text::lower(draft);
    for (std::string_view phrase : kInputReferences) cleaned = text::replaceAll(cleaned, phrase, " ");
    const bool video = containsAny(cleaned, kVideoWords);
    const bool image = containsAny(cleaned, kImageWords);
    if (video && !image) return SurfaceKind::videoGen;
    if (image && !video) return SurfaceKind::imageGen;

    if (auto kind = marker(text::lower(text::join(context, " ")))) return kind;

    // The on-screen scan reads another application and is slow: only now, and only once.
    if (onScreenMarker)
        if (auto kind = onScreenMarker()) return kind;
    return fallback;
}

void setModelMarkerScan(ModelMarkerScan next) {
    scan().set(next ? std::make_shared<const ModelMarkerScan>(std::move(next)) : nullptr);
}

std::optional<SurfaceKind> modelMarker(std::int32_t pid) {
    const std::shared_ptr<const ModelMarkerScan> current = scan().get();
    if (!current) return std::nullopt;
    return (*current)(pid);
}

}  // namespace scrivlet::GenerativeMode
