#pragma once
// A fixture of the layering test: the modes include the tools and the windows below them, and
// reach for the X11 backend, which only the program installs.
#include "desktop/windows/Pane.h"
#include "tools/Report.h"
#include "backends/x11/Install.h"
