#include "desktop/windows/onboarding/AccessibilityGuide.h"

namespace scrivlet::onboarding {

void AccessibilityGuide::show(Variant) {}
void AccessibilityGuide::close() {}

}  // namespace scrivlet::onboarding
