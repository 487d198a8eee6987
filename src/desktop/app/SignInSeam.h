#pragma once
// The real sign-in window behind the delegate's seam.
#include <functional>
#include <memory>

#include "desktop/app/Seams.h"

namespace scrivlet::app {

// `everCompleted` answers whether onboarding was ever completed on this install (the window then
// greets a returning person).
std::shared_ptr<SignInWindow> makeSignInWindow(std::function<bool()> everCompleted);

}  // namespace scrivlet::app
