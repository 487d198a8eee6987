#pragma once
// A fixture of the layering test: the prompts reach up into the guard, which the check rejects.
#include "core/guard/Repair.h"
