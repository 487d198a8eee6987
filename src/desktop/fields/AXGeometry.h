#pragma once
// The geometry readers beside the AX readers: where an element and a range of its text are on
// screen (points, top-left origin). Like them they turn every failure into an absent value and
// accept null elements.
#include <cstddef>
#include <optional>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"

namespace scrivlet::AX {

// "AXPosition" and "AXSize" as one rectangle; absent when either cannot be read.
std::optional<Rect> frame(const platform::AXElement& element);
// "AXBoundsForRange" for the range (UTF-16 units), as the application answers it.
std::optional<Rect> boundsForRange(const platform::AXElement& element, Range16 range);
// "AXNumberOfCharacters".
std::optional<std::size_t> numberOfCharacters(const platform::AXElement& element);

}  // namespace scrivlet::AX
