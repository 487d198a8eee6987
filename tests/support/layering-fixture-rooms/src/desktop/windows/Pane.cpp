// A fixture of the layering test: a window reaches up into the tools and the modes.
#include "core/text/Words.h"
#include "tools/Report.h"
#include "modes/Shot.h"
