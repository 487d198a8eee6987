#pragma once
// Images and text measuring without the UI toolkit: the window captures of Screens are cut,
// scaled and encoded here, and the width of a text in the system font estimates where a caret
// stands when a field cannot say.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Handle.h"

namespace scrivlet::platform {

struct ImageTag;
using Image = Handle<ImageTag>;

class Graphics {
public:
    virtual ~Graphics() = default;
    // Pixel width and height; absent for a null or unreadable image.
    virtual std::optional<Size> pixelSize(const Image& image) = 0;
    // The part of the image inside the rectangle (pixels, top-left origin), clipped to it.
    virtual Image crop(const Image& image, Rect pixels) = 0;
    // The image scaled to the pixel size.
    virtual Image scale(const Image& image, Size pixels) = 0;
    // JPEG at a quality from 0 to 1, or PNG; absent when encoding fails.
    virtual std::optional<std::vector<std::uint8_t>> jpeg(const Image& image, double quality) = 0;
    virtual std::optional<std::vector<std::uint8_t>> png(const Image& image) = 0;
    // The width in points of a single-line text in the system font at the size.
    virtual double textWidth(std::string_view text, double pointSize) = 0;

    static std::shared_ptr<Graphics> current();
    static void install(std::shared_ptr<Graphics> graphics);  // nullptr: none
};

}  // namespace scrivlet::platform
