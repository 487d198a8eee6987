#pragma once
// A model key in the shapes a model server can give it so that no run of it stands in the bytes
// while a clean-up or a field shows it whole: with what shows nothing between its characters.
#include <string>
#include <string_view>
#include <vector>

#include "core/text/OutsideText.h"
#include "core/text/Strings.h"

namespace scrivlet::testing {

struct HiddenKeyShape {
    const char* what;
    std::size_t every;   // characters of the key between two fillers
    std::string filler;  // what shows nothing
};

inline const std::vector<HiddenKeyShape>& hiddenKeyShapes() {
    static const std::vector<HiddenKeyShape> shapes = {
        {"zero-width spaces every 4", 4, "\u200B"},
        {"word joiners every 10", 10, "\u2060"},
        {"an SGR sequence every 8", 8, "\x1b[0m"},
        {"a C0 control every 8", 8, "\x01"},
        {"soft hyphens every 3", 3, "\u00AD"},
        {"a title string every 5", 5, "\x1b]0;t\x07"},
        {"C1 CSI, override, BOM, tag, CR", 2, "\u009B1m\u202E\uFEFF\U000E0041\r"},
    };
    return shapes;
}

// The key with the shape's filler after every few of its characters.
inline std::string hiddenKey(std::string_view key, const HiddenKeyShape& shape) {
    std::string out;
    for (std::size_t at = 0; at < key.size(); at += shape.every) out.append(key.substr(at, shape.every)).append(shape.filler);
    return out;
}

// Whether a text, read as it shows, holds 16 characters of the key in a row, in any case.
inline bool showsKeyRun(std::string_view text, std::string_view key) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t hidden = text::hiddenLength(text, i)) i += hidden;
        else shown.push_back(text::asciiLower(text[i++]));
    }
    for (std::size_t at = 0; at + 16 <= key.size(); ++at)
        if (shown.find(text::asciiLower(key.substr(at, 16))) != std::string::npos) return true;
    return false;
}

}  // namespace scrivlet::testing
