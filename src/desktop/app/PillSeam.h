#pragma once
// The typing pill as the delegate reaches it: the pill's controller over the floating pill and card.
#include <functional>
#include <memory>
#include <optional>

#include "desktop/app/Seams.h"
#include "desktop/fields/PillPlacement.h"

namespace scrivlet::app {

// Builds the pill's windows and its controller (not started). Needs the application object.
// `localField` answers where the practice field is while onboarding shows it; the pill stands
// beside it as beside a field of another program.
std::shared_ptr<TypingPill> makePillSeam(std::function<std::optional<pill::LocalField>()> localField = {});

}  // namespace scrivlet::app
