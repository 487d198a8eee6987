#pragma once
// Which application of the program's app table a Linux application is: one row per application,
// found by its desktop-file id, WM_CLASS, GTK application id or KDE desktop-file name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::x11 {

struct AppAlias {
    std::vector<std::string_view> linuxNames;  // compared without case
    std::string_view identifier;               // the app table's identifier
    std::string_view name;                     // for the reader of this table
};

const std::vector<AppAlias>& appAliases();

// The identifier for any of the names an application goes by (in order of trust: desktop-file id,
// GTK application id, KDE desktop file, WM_CLASS class, WM_CLASS instance), or absent.
std::optional<std::string> aliasFor(const std::vector<std::string>& names);

}  // namespace scrivlet::x11
