#pragma once
// A fixture of the layering test: an include of a lower folder, which the check allows.
#include "core/text/Words.h"
