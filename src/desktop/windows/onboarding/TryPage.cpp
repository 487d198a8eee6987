#include "desktop/windows/onboarding/TryPage.h"

namespace scrivlet::onboarding {

TryPage::TryPage(QWidget* parent) : StagePage("Try it once, here.", "", nullptr, parent) {}

}  // namespace scrivlet::onboarding
