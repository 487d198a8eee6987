#pragma once
// What the kit asks the desktop about other applications: their icons. The desktop backend
// installs these lookups at launch; until then (and in tests and renders) every lookup answers
// none, and the views fall back to their drawn tiles. The lookups may be called from any thread
// (icons are searched off the main thread too), so they must not touch widgets.
#include <QImage>

#include "platform/IconLookups.h"

namespace scrivlet::kit::Workspace {

using Lookups = platform::IconLookups<QImage>;

// Replaces the lookups (any member may be empty). Safe from any thread.
void install(Lookups lookups);
// A copy of the installed lookups.
Lookups current();

}  // namespace scrivlet::kit::Workspace
