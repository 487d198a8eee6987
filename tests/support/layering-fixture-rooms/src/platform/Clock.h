#pragma once
// A fixture of the layering test: the platform layer reaches up into the core.
#include "core/text/Words.h"
