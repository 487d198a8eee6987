#pragma once
// Other applications' icons, as a desktop backend finds them: its window icons and installed
// desktop entries. The layer knows no image type, so the toolkit that draws them names it (the
// kit's lookups hold QImages). The backend fills the lookups in and the program hands them to the
// kit at launch, so the two share one shape without either including the other.
#include <functional>
#include <optional>
#include <string>

namespace scrivlet::platform {

template <class Picture>
struct IconLookups {
    // The icon of the first running application whose display name equals the name exactly.
    std::function<std::optional<Picture>(const std::string& name)> runningApplicationIcon;
    // The icon of an application installed under this display name.
    std::function<std::optional<Picture>(const std::string& name)> installedApplicationIcon;
    // The icon of the installed application with this bundle identifier.
    std::function<std::optional<Picture>(const std::string& bundleID)> applicationIconForBundleID;
};

}  // namespace scrivlet::platform
