/*
 * Finds the names a composer shows as mentions and gives each with its UTF-16 range in the draft.
 * Walk flattens the accessibility tree into tokens, each marked as a mention or as plain text, and
 * mentions() then looks them up one after another with a cursor that only moves forward. Plain
 * tokens give no result but still move the cursor, which places a repeated name at its right
 * occurrence.
 */
#include "desktop/fields/MentionScan.h"

#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"

namespace scrivlet::MentionScan {

namespace {

constexpr int kDeepest = 3;
constexpr std::size_t kChipTextLimit = 200;
constexpr std::size_t kChipTextBelow = 121;
constexpr std::size_t kShortest = 2;
constexpr std::size_t kLongest = 80;

struct Token {
    std::string text;
    bool isMention = false;
};

// A chip is text gathered from a group, link or button; unlike static text, it needs no white
// space around it to count as a mention.
struct Piece {
    std::string text;
    bool isChip = false;
};

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool startsWithWhiteSpace(std::string_view s) {
    std::size_t i = 0;
    return !s.empty() && text::isWhiteSpace(text::nextScalar(s, i));
}
bool endsWithWhiteSpace(std::string_view s) {
    std::size_t i = s.size();
    return !s.empty() && text::isWhiteSpace(text::previousScalar(s, i));
}

// Whether a static-text piece is a name shown as its own run between spaces: not at either end
// of its level, untouched by white space at its own edges, no sentence in it, and set apart from
// its neighbours by white space (or punctuation after it).
bool standsAlone(const std::vector<Piece>& pieces, std::size_t i) {
    // These bounds also make both neighbours below exist, so a level needs at least three pieces
    // for one to stand alone.
    if (i == 0 || i + 1 >= pieces.size()) return false;
    const std::string& t = pieces[i].text;
    if (text::trim(t) != t || contains(t, ". ") || contains(t, "\n")) return false;
    const std::string& before = pieces[i - 1].text;
    const std::string& after = pieces[i + 1].text;
    // An empty neighbour sets no condition. "Ann" between "Hi " and ", see" passes, but between
    // "Hi" and ", see" it fails.
    if (!before.empty() && !endsWithWhiteSpace(before)) return false;
    return after.empty() || startsWithWhiteSpace(after) || std::string_view(",.;:!?").find(after[0]) != std::string_view::npos;
}

class Walk {
public:
    // Only a view of the draft is kept, so the draft must outlive the walk.
    explicit Walk(std::string_view draft) : draft_(draft) {}

    void paragraph(const platform::AXElement& element, int depth) {
        if (depth > kDeepest) return;
        std::vector<Piece> pieces;
        for (const auto& child : AX::children(element)) {
            const std::string role = AX::role(child);
            if (role == "AXStaticText") {
                pieces.push_back({AX::string(child, platform::AXAttribute::value).value_or(""), false});
            } else if (role == "AXGroup" || role == "AXLink" || role == "AXButton") {
                auto chip = ComposerLocator::descendantText(child, kChipTextLimit);
                // Groups directly under the composer are at depth 0 and are read as paragraphs,
                // never as chips. Deeper down, 1 to 120 characters with no group directly inside
                // make a chip; anything else is walked as a further level.
                if (depth >= 1 && !chip.empty() && text::graphemeCount(chip) < kChipTextBelow && !holdsGroup(child))
                    pieces.push_back({std::move(chip), true});
                else
                    paragraph(child, depth + 1);
            } else {
                paragraph(child, depth + 1);
            }
        }
        // The pieces are judged only after the whole level is read, because standsAlone() needs
        // the neighbours on both sides.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::string trimmed = text::trimmed(pieces[i].text);
            const std::size_t count = text::graphemeCount(trimmed);
            bool mention = false;
            // A chip of 81 to 120 characters was accepted above but becomes a plain token here.
            if (count >= kShortest && count <= kLongest) {
                if (pieces[i].isChip) mention = contains(draft_, trimmed);
                else mention = standsAlone(pieces, i) && contains(draft_, trimmed);
            }
            if (mention) tokens.push_back({trimmed, true});
            else tokens.push_back({pieces[i].text, false});
        }
    }

    std::vector<Token> tokens;

private:
    static bool holdsGroup(const platform::AXElement& element) {
        for (const auto& child : AX::children(element))
            if (AX::role(child) == "AXGroup") return true;
        return false;
    }

    std::string_view draft_;
};

}  // namespace

std::vector<Mention> mentions(const platform::AXElement& composer, std::string_view draft) {
    Walk walk(draft);
    walk.paragraph(composer, 0);

    // The cursor moves in bytes; its UTF-16 offset is kept beside it so each range costs only the
    // text it passes over.
    std::vector<Mention> out;
    std::size_t cursor = 0, cursor16 = 0;
    for (const auto& token : walk.tokens) {
        const std::string key = token.isMention ? token.text : text::trimmed(token.text);
        if (key.empty() || cursor > draft.size()) continue;
        // In "Ann and Ann" the first name leaves the cursor at 3 and the plain "and" at 7, so the
        // second name is found at 8.
        const auto at = draft.find(key, cursor);
        // A token missing from the rest of the draft leaves the cursor in place, so later tokens
        // can still be found.
        if (at == std::string_view::npos) continue;
        const std::size_t location = cursor16 + text::utf16Length(draft.substr(cursor, at - cursor));
        const std::size_t length = text::utf16Length(key);
        if (token.isMention) out.push_back({token.text, {location, length}});
        cursor = at + key.size();
        cursor16 = location + length;
    }
    return out;
}

}  // namespace scrivlet::MentionScan
