/*
 * Locates elements and text ranges on screen: after turning null elements away, frame() and
 * boundsForRange() ask the current OneReading if there is one, otherwise the interface.
 */
#include "desktop/fields/AXGeometry.h"

#include "desktop/fields/AXReading.h"

namespace scrivlet::AX {

namespace {

platform::Accessibility& ax() { return *platform::Accessibility::current(); }

}  // namespace

std::optional<Rect> frame(const platform::AXElement& element) {
    if (!element) return std::nullopt;
    if (auto* reading = OneReading::current()) return reading->frame(element);
    return ax().frame(element);
}

std::optional<Rect> boundsForRange(const platform::AXElement& element, Range16 range) {
    if (!element) return std::nullopt;
    // The range is passed on as given, with no check against the text's length.
    if (auto* reading = OneReading::current()) return reading->boundsForRange(element, range);
    return ax().boundsForRange(element, range);
}

std::optional<std::size_t> numberOfCharacters(const platform::AXElement& element) {
    if (!element) return std::nullopt;
    // The count comes from the interface even during a OneReading.
    return ax().numberOfCharacters(element);
}

}  // namespace scrivlet::AX
