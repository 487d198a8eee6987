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

// Source files of this project named in a draft for a coding tool, and a draft naming them.
inline const std::string kHabitsPath = "@src/app/core/Habits.cpp";
inline const std::string kMemoryWindowPath = "@src/app/desktop/MemoryWindow.cpp";
inline const std::string kPathsDraft = "check " + kHabitsPath + " and @release.sh, and ask @ana";

// "@" handles and "@" file paths; the detail is the references joined with single spaces.
struct HandleCase {
    std::string_view name;
    std::string text;
    std::vector<std::string> references;
    bool showsResult;
};
inline const std::vector<HandleCase>& handleCases() {
    static const std::vector<HandleCase> rows = {
        {"finds every reference in a draft", kPathsDraft, {"@src/app/core/habits.cpp", "@release.sh", "@ana"}, true},
        {"an email address is not a reference", "mail ana@example.com about it", {}, true},
        {"a bare at sign is not a reference", "meet @ 5 in the usual place", {}, false},
        {"trailing punctuation is not part of the reference", "look at @release.sh.", {"@release.sh"}, true},
    };
    return rows;
}

// The references of the draft that the rewrite lost.
struct DroppedCase {
    std::string_view name;
    std::string draft, rewrite;
    std::vector<std::string> dropped;
};
inline const std::vector<DroppedCase>& droppedCases() {
    static const std::vector<DroppedCase> rows = {
        {"a kept reference is not reported", kPathsDraft, "Check " + kHabitsPath + " and @release.sh. Then ask @ana to confirm.",
         {}},
        {"a dropped reference is reported", kPathsDraft, "Check the habits file and the release script, then ask @ana.",
         {"@src/app/core/habits.cpp", "@release.sh"}},
        {"a reference split by a space is reported", "check " + kMemoryWindowPath,
         "Check @src/app/desktop/Memory Window.cpp.", {"@src/app/desktop/memorywindow.cpp"}},
    };
    return rows;
}

}  // namespace scrivlet::cases
