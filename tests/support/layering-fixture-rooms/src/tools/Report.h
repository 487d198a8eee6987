#pragma once
// A fixture of the layering test: the tools reach up into the modes.
#include "modes/Shot.h"
