#pragma once
// The typing pill as the delegate reaches it: the pill's controller over the floating pill and card.
#include <memory>

#include "desktop/app/Seams.h"

namespace scrivlet::app {

// Builds the pill's windows and its controller (not started). Needs the application object.
std::shared_ptr<TypingPill> makePillSeam();

}  // namespace scrivlet::app
