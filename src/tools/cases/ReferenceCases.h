#pragma once
// What counts as a reference to keep: the cases the guard suite prints and the guard tests walk.
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::cases {

// What counts as a reference: each draft and its references, lower-cased, in order.
struct ReferenceCase {
    std::string_view name;
    std::string_view text;
    std::vector<std::string> references;
};

inline const std::vector<ReferenceCase> kReferenceCases = {
    {"an accented name is one whole reference", "@Jo\u00E3o uploaded it", {"@jo\u00E3o"}},
    {"a channel is a reference", "post in #yellow-prototype", {"#yellow-prototype"}},
    {"a heading is not", "# Standup\n## Auth", {}},
};

}  // namespace scrivlet::cases
