// A fixture of the layering test: the backend includes the core (allowed) and the kit above it.
#include "core/text/Words.h"
#include "desktop/kit/Workspace.h"
