#pragma once
// Whether one prompt to a generator that makes both images and videos (or to a chat assistant
// that can also make them) asks for an image or for a video: from the words of the draft, then
// from model names in the conversation, then from model names on screen.
//
// The word lists are fixed at compile time and shared read-only by every thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"

namespace scrivlet::GenerativeMode {

// All lower case. Phrases that refer to an input the user attached, blanked out of the draft
// before its words are counted ("attached image" is not a request for an image).
std::span<const std::string_view> inputReferences();  // 22
std::span<const std::string_view> videoWordsInDraft();  // 13
std::span<const std::string_view> imageWordsInDraft();  // 12
std::span<const std::string_view> imageModelMarkers();  // 4
std::span<const std::string_view> videoModelMarkers();  // 1

// A model name found in the text, tested as passed (callers pass lower-cased text): videoGen for
// the video model alone, imageGen for an image model alone, none for both or neither.
std::optional<SurfaceKind> marker(std::string_view text);

// The surface to use for one prompt. imageOrVideo, and textChat with mediaCapableChat, are
// decided from the draft's words, then from `context` (conversation lines), then from
// `onScreenMarker`, else they stay as they are; every other surface is returned unchanged.
// `onScreenMarker` is called at most once, and only when nothing before it decided.
std::optional<SurfaceKind> resolve(std::optional<SurfaceKind> surface, std::string_view draft,
                                   const std::vector<std::string>& context, bool mediaCapableChat,
                                   const std::function<std::optional<SurfaceKind>()>& onScreenMarker);

// --- The on-screen scan -----------------------------------------------------------------------
// The model kind named in the visible text of an application's windows. Reading another
// application's screen belongs to the desktop layer, which installs the scan here; until then
// (and in tests that do not set one) the scan finds nothing. The rewrite session passes
// [pid] { return GenerativeMode::modelMarker(pid); } as resolve's onScreenMarker.
using ModelMarkerScan = std::function<std::optional<SurfaceKind>(std::int32_t pid)>;
void setModelMarkerScan(ModelMarkerScan scan);  // an empty function restores "finds nothing"; thread-safe
std::optional<SurfaceKind> modelMarker(std::int32_t pid);

}  // namespace scrivlet::GenerativeMode
