#include "tools/SuiteText.h"

#include <cstdio>

#include "core/text/Strings.h"

namespace scrivlet::GuardChecks {

std::string listText(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += "\"" + items[i] + "\"";
    }
    return out + "]";
}

std::string spaced(const std::vector<std::string>& items) { return text::join(items, " "); }

std::string rectText(const Rect& r) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "(%g, %g, %g, %g)", r.x, r.y, r.width, r.height);
    return buffer;
}

std::string orNone(const std::optional<std::string>& text, std::string_view none) {
    return text ? *text : std::string(none);
}

}  // namespace scrivlet::GuardChecks
