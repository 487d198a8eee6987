#pragma once
// "--render-guide <path>": the accessibility guide's card on the desktop, in its panel as
// onboarding shows it, photographed after the shot delay. "--remove" shows the variant that asks
// to remove an old entry first; "--dark" the dark appearance.
#include "core/foundation/CommandLine.h"

namespace scrivlet::modes::GuideRender {

// 0 when the picture was written; 1, after a "✗" line, when the panel could not be photographed
// or the picture not written.
int run(const CommandLine::Args& args);

}  // namespace scrivlet::modes::GuideRender
