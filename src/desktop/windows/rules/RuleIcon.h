#pragma once
// The picture the rules views show for a rule's app: the grid symbol for every app, the sparkles
// for a "surface:" destination, else the installed application's icon (found by the app's bundle
// identifiers), the kit's icon for the name, or its drawn tile. Main thread only (the tile is
// drawn with the kit).
#include <QColor>
#include <QImage>
#include <optional>
#include <string>

namespace scrivlet::rules {

// A square image of `size` points, or none when the symbol it needs is missing. `ink` colours
// the symbols of the every-app and destination cases.
std::optional<QImage> appIcon(const std::string& app, double size, const QColor& ink);

}  // namespace scrivlet::rules
