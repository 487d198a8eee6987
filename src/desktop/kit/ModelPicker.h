#pragma once
// The segment picker for choosing the model a rewrite runs on.
#include <functional>

#include "core/foundation/Enums.h"
#include "desktop/kit/ButtonHandler.h"
#include "desktop/kit/SegmentPicker.h"

namespace scrivlet::kit::ModelPicker {

// A picker of the titles of `offeredModels`, in their order, with `selected` chosen ("Quick"
// when it is not offered).
// `handlers` is the owner's list of handlers; this control adds nothing to it.
SegmentPicker* control(ModelChoice selected, bool enabled, ButtonHandlers& handlers,
                       std::function<void(ModelChoice)> onPick, QWidget* parent = nullptr);

}  // namespace scrivlet::kit::ModelPicker
