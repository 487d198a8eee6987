#pragma once
// What the kit asks the desktop about other applications: their icons. The desktop backend
// installs these lookups at launch; until then (and in tests and renders) every lookup answers
// none, and the views fall back to their drawn tiles. The lookups may be called from any thread
// (icons are searched off the main thread too), so they must not touch widgets.
#include <QImage>
#include <functional>
#include <optional>
#include <string>

namespace scrivlet::kit::Workspace {

struct Lookups {
    // The icon of the first running application whose display name equals the name exactly.
    std::function<std::optional<QImage>(const std::string& name)> runningApplicationIcon;
    // The icon of an application installed under this display name.
    std::function<std::optional<QImage>(const std::string& name)> installedApplicationIcon;
    // The icon of the installed application with this bundle identifier.
    std::function<std::optional<QImage>(const std::string& bundleID)> applicationIconForBundleID;
};

// Replaces the lookups (any member may be empty). Safe from any thread.
void install(Lookups lookups);
// A copy of the installed lookups.
Lookups current();

}  // namespace scrivlet::kit::Workspace
