#pragma once
// The welcome-back sheet behind the delegate's seam.
#include <functional>
#include <memory>

#include "desktop/app/Seams.h"

class QWidget;

namespace scrivlet::app {

// The sheet goes over the window `mainWindow` answers (none: no main window open).
std::shared_ptr<WelcomeBack> makeWelcomeBack(std::function<QWidget*()> mainWindow);

}  // namespace scrivlet::app
