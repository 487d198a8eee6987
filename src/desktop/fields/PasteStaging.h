#pragma once
// Filling the pasteboard for a paste: the plain text, and the HTML flavour a rich field should
// receive (the rich write's own HTML and web custom data when one is in progress, else the
// draft's links put back, soft line breaks, or Markdown structure as HTML).
#include <string_view>
#include <vector>

#include "core/foundation/Models.h"

namespace scrivlet::TextWriter {

void stage(std::string_view text, bool rich, bool softBreaks, const std::vector<TextLink>& links);
// Waits up to `seconds` for the clipboard to read back the staged plain text, so a paste key never
// runs ahead of it; false when it did not.
bool awaitStaged(std::string_view text, double seconds = 0.3);

}  // namespace scrivlet::TextWriter
