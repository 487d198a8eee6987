// A field writer that reaches for the X11 backend and for Qt: the layering check rejects both.
#include "platform/Accessibility.h"
#include "backends/x11/X11Keys.h"
#include <QString>
