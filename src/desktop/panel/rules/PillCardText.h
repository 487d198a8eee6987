#pragma once
// The typing pill's menu card in words: what a rewrite does in the field at hand (a heading and one
// sentence by the field's writing mode), the hide-here and move titles, and the how-to line that
// names the trigger key. The card draws these; the settings pane and the self-tests read them here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Enums.h"

namespace scrivlet::panel::PillCardText {

inline constexpr std::string_view kTurnOff = "Turn off the pill";
// The app name the card shows before it is first configured.
inline constexpr std::string_view kDefaultApp = "this app";

struct Texts {
    std::string heading;
    std::string detail;
    std::string hideHere;  // "Hide in " + the app's name

    bool operator==(const Texts&) const = default;
};
// The heading and sentence for a field of the given mode in the named app; chat and generic fields
// read alike.
Texts texts(std::string_view app, RewriteMode mode);

// The move button's title for the current choice: it names the next placement in the cycle, one
// step further when that one is the corner the automatic placement already occupies.
std::string_view moveTitle(PillSpot spot, std::optional<PillSpot> occupied);
// The title that names a move to `target`.
std::string_view moveTitleTo(PillSpot target);

// One item of the how-to line: a label, or a key cap holding the key's name.
struct HowToItem {
    enum class Kind { label, keycap };
    Kind kind = Kind::label;
    std::string text;

    bool operator==(const HowToItem&) const = default;
};
// "Double-tap", the side ("right", "left") when there is one, the key cap, "or click".
std::vector<HowToItem> howToLine(std::optional<std::string_view> side, std::string_view cap);

}  // namespace scrivlet::panel::PillCardText
