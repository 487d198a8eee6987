/*
 * Turns the frontmost window of a process into a JPEG for a prompt. captureWindow picks the
 * window, takes its image and settles on one of three pictures: a crop around the composer, a band
 * along the bottom, or the whole window, each standing in when the one before cannot be made. The
 * chosen picture then goes through ever harder compression. Three coordinate spaces meet here:
 * screen points from the bottom left, window bounds in points from the top left, and image pixels.
 */
#include "desktop/fields/ScreenContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/foundation/Log.h"
#include "desktop/fields/CaretBounds.h"
#include "platform/Base64.h"
#include "platform/Graphics.h"
#include "platform/Screens.h"

namespace scrivlet::ScreenContext {

namespace {

using platform::Image;

constexpr double kMinWindowWidth = 200;
constexpr double kMinWindowHeight = 120;
constexpr double kAboveComposer = 220;  // points: where the thread and its thumbnails sit
constexpr double kAboveFactor = 3;      // composer heights
constexpr double kBeside = 60;
constexpr double kBelow = 24;
constexpr double kMinRegionWidth = 240;
constexpr double kMinRegionHeight = 100;
constexpr double kBandMinimum = 420;
constexpr double kBandFactor = 4;
constexpr double kComposerEdge = 1024;  // pixels
constexpr double kWholeEdge = 768;
constexpr std::size_t kByteBudget = 150'000;

struct Attempt {
    double edgeFactor;
    double quality;
};
// Quality gives way before size: with an edge of 1024 the attempts allow 1024, 1024, 768 and 576
// pixels.
constexpr Attempt kAttempts[] = {{1, 0.62}, {1, 0.45}, {0.75, 0.45}, {0.5625, 0.45}};

struct Window {
    std::uint32_t number;
    Rect bounds;
};

std::optional<Window> frontmostWindow(std::int32_t pid) {
    // The first entry that passes is taken, so the answer rests on the list running from front to
    // back.
    for (const auto& w : platform::Screens::current()->windows()) {
        if (!w.ownerPid || !w.layer || !w.number || !w.bounds) continue;  // an incomplete entry
        if (*w.ownerPid != pid || *w.layer != 0) continue;
        // Both sides must reach their minimum: a strip of 800 by 100 is passed over and the search
        // goes on behind it.
        if (w.bounds->width < kMinWindowWidth || w.bounds->height < kMinWindowHeight) continue;
        return Window{*w.number, *w.bounds};
    }
    return std::nullopt;
}

// A rectangle of the bottom-left-origin screen space in the top-left-origin one, flipped with the
// first screen's height.
Rect topLeft(Rect r) {
    const auto screens = platform::Screens::current()->screens();
    const double h = screens.empty() ? 0 : screens.front().frame.height;
    // The y of the result is the top edge, where the input's was the bottom one: with h 900, a y
    // of 100 and a height of 50 give 750.
    return {r.x, h - r.y - r.height, r.width, r.height};
}

// The lowest part of the window in pixels, for a composer whose place is unknown but whose height
// is. A height of 50 points at scale 2 asks for max(200, 420) * 2 = 840 pixels, cut to the image's
// height. An empty image tells the caller to go on to the whole window.
Image bottomBand(const Image& image, double composerHeight, double scale) {
    auto& graphics = *platform::Graphics::current();
    const auto size = graphics.pixelSize(image);
    if (!size || size->width <= 0 || size->height <= 0) return {};
    const double h = std::min(std::max(kBandFactor * composerHeight, kBandMinimum) * scale, size->height);
    return graphics.crop(image, {0, size->height - h, size->width, h});
}

std::optional<Capture> encodeOnce(const Image& image, double maxEdge, double quality) {
    auto& graphics = *platform::Graphics::current();
    const auto size = graphics.pixelSize(image);
    if (!size || size->width <= 0 || size->height <= 0) return std::nullopt;
    // One factor for both sides keeps the proportions: 2048 by 1537 with an edge of 1024 gives
    // 0.5, so 1024 by 768 once truncated.
    const double factor = std::min(maxEdge / std::max(size->width, size->height), 1.0);  // never enlarged
    const Size target{std::trunc(factor * size->width), std::trunc(factor * size->height)};
    const Image drawn = graphics.scale(image, target);
    if (!drawn) return std::nullopt;
    auto jpeg = graphics.jpeg(drawn, quality);
    if (!jpeg || jpeg->empty()) return std::nullopt;
    return Capture{platform::base64Encode(*jpeg), "image/jpeg", target, jpeg->size()};
}

// Smaller and smaller until the capture fits the budget; the last attempt is kept whatever its size.
std::optional<Capture> encode(const Image& image, double maxEdge) {
    std::optional<Capture> capture;
    for (const auto& attempt : kAttempts) {
        // Each attempt starts again from the full image, so the losses of one do not add to the
        // next.
        capture = encodeOnce(image, maxEdge * attempt.edgeFactor, attempt.quality);
        // A failed encoding ends the search as well; smaller sizes are not tried after it. The
        // budget is held against the JPEG data, not the Base64 text, which is about a third
        // longer.
        if (!capture || capture->bytes <= kByteBudget) return capture;
    }
    return capture;
}

// Whole pixels for the log, where std::to_string would print six decimals.
std::string whole(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

}  // namespace

std::optional<Rect> frontmostWindowFrame(std::int32_t pid) {
    const auto window = frontmostWindow(pid);
    if (!window) return std::nullopt;
    return CaretBounds::cocoa(window->bounds);
}

std::optional<Rect> composerRegion(Size imageSize, Rect window, Rect composer) {
    if (window.width <= 0 || window.height <= 0 || imageSize.width <= 0) return std::nullopt;
    // Each axis has its own scale, as the image need not match the window's proportions exactly.
    // For a 1000 by 800 window at the origin, an image twice that size and a composer at (300,
    // 700) of 400 by 50, the crop starts at (480, 960) and measures 1040 by 588.
    const double sx = imageSize.width / window.width;
    const double sy = imageSize.height / window.height;
    const Rect c{sx * (composer.x - window.x), sy * (composer.y - window.y), sx * composer.width, sy * composer.height};
    const double above = sy * std::max(kAboveFactor * composer.height, kAboveComposer);
    const Rect wanted{c.x - kBeside * sx, c.y - above, c.width + 2 * kBeside * sx, c.height + above + kBelow * sy};
    const auto clipped = intersection(wanted, {0, 0, imageSize.width, imageSize.height});
    if (!clipped) return std::nullopt;
    // Rounded outward, so that a fractional edge keeps its pixel.
    const double x0 = std::floor(clipped->x), y0 = std::floor(clipped->y);
    const Rect region{x0, y0, std::ceil(clipped->x + clipped->width) - x0, std::ceil(clipped->y + clipped->height) - y0};
    // Measured after clipping: a composer mostly outside the window leaves a sliver, which is
    // refused so that the caller takes a wider picture.
    if (region.width < kMinRegionWidth * sx || region.height < kMinRegionHeight * sy) return std::nullopt;
    return region;
}

std::optional<Capture> captureWindow(std::int32_t pid, const std::optional<Rect>& cropAround) {
    auto screens = platform::Screens::current();
    if (!screens->capturePreflight()) {
        Log::line("  no screenshot: permission refused");
        return std::nullopt;
    }
    const auto window = frontmostWindow(pid);
    if (!window) {
        Log::line("  no screenshot: no on-screen window for pid " + std::to_string(pid));
        return std::nullopt;
    }
    const Image image = screens->windowImage(window->number);
    auto& graphics = *platform::Graphics::current();
    const auto size = image ? graphics.pixelSize(image) : std::nullopt;
    if (!size) {
        Log::line("  no screenshot: the window server returned no image");
        return std::nullopt;
    }
    if (cropAround) {
        // The composer arrives with a bottom-left origin and the window's bounds have a top-left
        // one, so it is flipped before the two are compared.
        if (auto region = composerRegion(*size, window->bounds, topLeft(*cropAround))) {
            // A crop that fails is not the end: control falls through to the band below.
            if (const Image crop = graphics.crop(image, *region)) {
                Log::line("  capture: cropped to the composer, " + whole(region->width) + "x" + whole(region->height) + "px");
                return encode(crop, kComposerEdge);
            }
        }
    }
    Log::line("  capture: composer not placed in the window — using the bottom band");
    const double scale = window->bounds.width > 0 ? size->width / window->bounds.width : 1;
    // The band is sized by the composer's height, so without a rectangle the whole window is
    // encoded, as it is when the band comes back empty.
    if (cropAround)
        if (const Image band = bottomBand(image, cropAround->height, scale)) return encode(band, kWholeEdge);
    return encode(image, kWholeEdge);
}

}  // namespace scrivlet::ScreenContext
