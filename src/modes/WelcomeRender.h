#pragma once
// "--render-welcome <path>": one page of the onboarding window in a PNG file. Off screen by
// default, in the page's review pose; with "--live" the same content stands on the desktop in a
// frameless floating window, its page playing, and after the shot delay the window's own pixels
// are saved. Options: "--page" N (default 0; past the last page the last one), "--dark",
// "--granted" (the permission page sees accessibility as on), "--live".
#include "core/foundation/CommandLine.h"

namespace scrivlet::modes::WelcomeRender {

// Off screen: 0 when written, 1 otherwise. Live: 0 whether or not the picture could be taken (a
// "✗" line says when not).
int run(const CommandLine::Args& args);

}  // namespace scrivlet::modes::WelcomeRender
