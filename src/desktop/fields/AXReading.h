#pragma once
// One reading of the elements a measurement looks at. While a OneReading is open on a thread, the
// readers AX::frame, AX::selectedRange and AX::boundsForRange answer each question about an
// element once: the first ask reads the application, later asks get that answer again. The typing
// pill's probe measures the caret, the selection and the selection's top of one field, and each
// of those reads the field's frame and selection again; inside one probe they are one state of
// the field, so every measure works from the same reading and the application is asked once.
//
// A reading belongs to the thread that opened it and lasts until it is closed. Readings nest: an
// inner one reads afresh and the outer one comes back when it closes.
#include <optional>
#include <utility>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"

namespace scrivlet::AX {

class OneReading {
public:
    OneReading();
    ~OneReading();
    OneReading(const OneReading&) = delete;
    OneReading& operator=(const OneReading&) = delete;

    // The reading open on this thread, or none.
    static OneReading* current();

    std::optional<Rect> frame(const platform::AXElement& element);
    std::optional<Range16> selectedRange(const platform::AXElement& element);
    std::optional<Rect> boundsForRange(const platform::AXElement& element, Range16 range);

private:
    struct Entry {
        platform::AXElement element;
        std::optional<std::optional<Rect>> frame;
        std::optional<std::optional<Range16>> range;
        std::vector<std::pair<Range16, std::optional<Rect>>> bounds;
    };
    Entry& entryFor(const platform::AXElement& element);

    std::vector<Entry> entries_;
    OneReading* outer_;
};

}  // namespace scrivlet::AX
