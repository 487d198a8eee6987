#pragma once
// Two small readers of another application's screen that help tell what the user writes into:
// the location in a browser's address bar (so that a web page can be matched against the AI
// sites) and the image or video model named on screen (so that a prompt to a generator that makes
// both can be told apart). Both are installed into the app profiles and the generative mode at
// launch.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/Enums.h"

namespace scrivlet {

namespace BrowserURL {

// Host and path of a location as a browser shows it: trimmed of spaces and tabs, lower case,
// without scheme, leading "www.", query, fragment, port and the slashes at the ends of the path.
// None for a search (it holds a space) and for a host without a dot.
std::optional<std::string> normaliseLocation(std::string_view text);
// The normalised location of the process's first address bar (a walk of 3000 nodes and 22
// levels), or none.
std::optional<std::string> location(std::int32_t pid);
// Sets AppProfiles' browser-location hook to location().
void install();

}  // namespace BrowserURL

namespace ScreenModelMarker {

// The kind of model named in the short texts of the process's windows: imageGen or videoGen when
// only one kind is seen; none when neither or both are (both with one log line). A walk of 9000
// nodes, 40 levels and 0.3 s; texts of 80 characters or more are not read.
std::optional<SurfaceKind> scan(std::int32_t pid);
// Sets GenerativeMode's on-screen scan to scan().
void install();

}  // namespace ScreenModelMarker

}  // namespace scrivlet
