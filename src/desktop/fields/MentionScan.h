#pragma once
// The mention chips and attachment names a chat or AI-prompt composer shows inside the draft,
// each located in the draft text so that a rewrite keeps it as it is.
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Models.h"
#include "platform/Accessibility.h"

namespace scrivlet::MentionScan {

struct Mention {
    std::string name;  // the chip's text as shown
    Range16 range;     // where it stands in the draft, in UTF-16 units

    bool operator==(const Mention&) const = default;
};

// The mentions of the composer element (a walk of 3 levels), found in the draft in order: each
// search starts where the previous text was found, so a name written twice is found twice.
std::vector<Mention> mentions(const platform::AXElement& composer, std::string_view draft);

}  // namespace scrivlet::MentionScan
