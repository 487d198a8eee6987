#pragma once
// A fixture of the layering test: a room that has no place in the order.
#include "core/text/Words.h"
