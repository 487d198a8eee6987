#include "desktop/kit/ModelPicker.h"

#include <algorithm>

namespace scrivlet::kit::ModelPicker {

SegmentPicker* control(ModelChoice selected, bool enabled, ButtonHandlers&, std::function<void(ModelChoice)> onPick,
                       QWidget* parent) {
    QStringList titles;
    for (ModelChoice m : offeredModels) titles << QString::fromUtf8(pickerTitle(m).data(), static_cast<qsizetype>(pickerTitle(m).size()));
    const auto it = std::find(offeredModels.begin(), offeredModels.end(), selected);
    const int index = it == offeredModels.end() ? 0 : static_cast<int>(it - offeredModels.begin());
    auto* picker = new SegmentPicker(
        titles, index,
        [onPick = std::move(onPick)](int picked) {
            const ModelChoice m = picked >= 0 && picked < static_cast<int>(offeredModels.size()) ? offeredModels[static_cast<std::size_t>(picked)]
                                                                                           : ModelChoice::haiku45;
            if (onPick) onPick(m);
        },
        parent);
    for (TextButton* b : picker->buttons()) b->setEnabled(enabled);
    return picker;
}

}  // namespace scrivlet::kit::ModelPicker
