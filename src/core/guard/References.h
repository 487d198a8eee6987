#pragma once
// References that must survive a rewrite letter for letter: handles written with "@", channels
// and tags written with "#", and the paths or identifiers glued to them. These operations find
// them, put back the draft's spelling where the rewrite changed it, put back a handle whose "@"
// the model dropped (with a note for the user), and report the ones still missing so that the
// guard can retry once or fail. The writer also reads the finder when it rebuilds a field.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::OutputGuard {

// The characters besides letters and digits that a reference runs over.
inline constexpr std::string_view referenceBody = "._-/\\~+#:@";
bool isReferenceBody(std::string_view character);

// Lower-cased references in order of first appearance, without repeats.
std::vector<std::string> references(std::string_view text);
// The rewrite with the draft's spelling at the first occurrence of each of its references.
std::string restoringReferences(std::string_view draft, std::string_view rewrite);
// The draft's references (lower case, draft order) that the rewrite does not hold as a whole
// reference: an occurrence followed by more of a handle ("@al" inside "@alex") does not count.
std::vector<std::string> droppedReferences(std::string_view draft, std::string_view rewrite);

struct RestoredMentions {
    std::string text;                   // the rewrite with the handles put back
    std::vector<std::string> restored;  // the handles put back, as the draft spells them
};
// The rewrite is taken, not copied: most often nothing is put back and it comes back as it went in.
RestoredMentions restoringDroppedMentions(std::string_view draft, std::string rewrite);
// "put back "@ana" as you typed it: the rewrite had dropped the @", or none for no handles.
std::optional<std::string> mentionNote(const std::vector<std::string>& restored);

}  // namespace scrivlet::OutputGuard
