#pragma once
// Finding the text field the user is writing in, in the frontmost application, and describing it
// as a Composer.
#include <cstddef>
#include <string>

#include "platform/Accessibility.h"

namespace scrivlet {

class ComposerLocator {
public:
    // The visible static text under an element: every non-blank "AXStaticText" value met in a
    // depth-first walk of at most 2000 nodes and 14 levels below the element, joined with line
    // feeds and trimmed. Collecting stops once `limit` characters are gathered; the last string
    // is kept whole, so the result may run past the limit.
    static std::string descendantText(const platform::AXElement& element, std::size_t limit);
};

}  // namespace scrivlet
