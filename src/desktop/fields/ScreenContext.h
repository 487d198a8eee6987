#pragma once
// A picture of what the user is looking at, for prompts to AI tools that take images: the target
// process's frontmost window, cropped to the part around the composer (the conversation and the
// attachments just above it), scaled down and JPEG-encoded within a byte budget. Nothing but one
// window of that process is ever captured, and the capture permission is only checked, never
// asked for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace scrivlet::ScreenContext {

// One encoded window capture.
struct Capture {
    std::string base64;      // the JPEG data, standard Base64 without line breaks
    std::string mediaType;   // "image/jpeg"
    Size pixelSize;          // the encoded image's width and height in pixels
    std::size_t bytes = 0;   // the size of the JPEG data

    bool operator==(const Capture&) const = default;
};

// The capture of the process's frontmost window, cropped around the composer when its rectangle
// (screen points, bottom-left origin) is given; none, with one log line, when capturing is not
// allowed, the process shows no window, the window server gives no image or encoding fails.
std::optional<Capture> captureWindow(std::int32_t pid, const std::optional<Rect>& cropAround);

// The frame of the process's frontmost ordinary window (screen points, bottom-left origin), taken
// from the window server's list: nothing is asked of the process itself. None when it shows no
// such window.
std::optional<Rect> frontmostWindowFrame(std::int32_t pid);

// The crop around a composer in image pixels (top-left origin): 220 points or three composer
// heights above it, 60 points either side and 24 below, within the image; none when the window
// or image is empty or the crop would be smaller than 240 × 100 points.
std::optional<Rect> composerRegion(Size imageSize, Rect window, Rect composerTopLeft);

}  // namespace scrivlet::ScreenContext
