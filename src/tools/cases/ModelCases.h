#pragma once
// Which model a rewrite runs on with the "better model" switch off and on, the creative-quality
// switch on and no model stored. Plain data shared by the guard suite and the settings tests.
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"

namespace scrivlet::cases {

struct ModelRow {
    std::string_view name;
    bool betterModelAlways;
    SurfaceKind surface;
    ModelChoice model;
    bool is;            // the answer must be `model` (true) or anything but it (false)
    bool showsModel;    // the check's detail is the answer's identifier
};

inline const std::vector<ModelRow> kModelRows = {
    {"off: a chat rewrite uses the default model", false, SurfaceKind::textChat, ModelChoice::haiku45, true, true},
    {"off: a video brief still gets the better one", false, SurfaceKind::videoGen, ModelChoice::sonnet5, true, true},
    {"on: a chat rewrite gets the better model", true, SurfaceKind::textChat, ModelChoice::sonnet5, true, true},
    {"on: a video brief is unchanged", true, SurfaceKind::videoGen, ModelChoice::sonnet5, true, false},
    {"the switch is never a downgrade", true, SurfaceKind::textChat, ModelChoice::haiku45, false, false},
};

}  // namespace scrivlet::cases
