#pragma once
// A fixture of the layering test: the core includes the floor below it, which the check allows.
#include "platform/Clock.h"
