#pragma once
// Stand-in for the practice page until the real one lands: a stage page with the members the
// onboarding window reads, answering that there is no field, no stand-in and no frame.
#include <functional>
#include <memory>
#include <optional>

#include "core/foundation/AppProfiles.h"
#include "desktop/fields/PillPlacement.h"
#include "desktop/windows/onboarding/StagePage.h"
#include "platform/PracticeField.h"

namespace scrivlet::onboarding {

class TryPage : public StagePage {
public:
    explicit TryPage(QWidget* parent = nullptr);

    // Set by the window: whether the accessibility permission is granted.
    std::function<bool()> isGranted;

    // The practice field, the app it poses as and its geometry for the typing pill.
    std::shared_ptr<platform::PracticeField> field() const { return nullptr; }
    std::optional<AppProfile> standIn() const { return std::nullopt; }
    std::optional<pill::LocalField> practiceFrame() const { return std::nullopt; }
};

}  // namespace scrivlet::onboarding
