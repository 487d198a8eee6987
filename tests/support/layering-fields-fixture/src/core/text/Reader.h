#pragma once
// A core header that reaches for the fixture desktop: the layering check rejects it.
#include "platform/fixture/FixtureDesktop.h"
