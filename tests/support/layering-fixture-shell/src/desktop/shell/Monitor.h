#pragma once
// A fixture of the layering test: shell code that reaches past the platform layer's interfaces.
#include <QObject>
#include "platform/Keys.h"
#include "platform/fixture/FixtureDesktop.h"
#include "backends/x11/X11KeySource.h"
