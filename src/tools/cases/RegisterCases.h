#pragma once
// Registers and their keys, the greeting rule of a chat message, a rewrite pasted into a terminal
// program's input line, the capitals the user typed, attachment chips in a prompt and lost or
// changed sign-offs. Plain data shared by the guard suite and the foundation, prompt, write-back
// and guard tests.
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::cases {

// A text longer than a terminal piece: 80 words on one line, then a second line (412 characters).
inline std::string longTerminalText() {
    std::string out;
    for (int i = 0; i < 80; ++i) out += "word ";
    return out + "\nsecond line";
}
inline constexpr std::size_t kTerminalPieceSize = 120;

struct ImagePlanCase {
    std::string_view original, rewrite;
    std::vector<std::string> mentions;
};
inline const ImagePlanCase kImagePlan{"put [Image #1] on the left and [Image #2] right",
                                      "Place [Image #1] on the left and [Image #2] on the right.",
                                      {"[Image #1]", "[Image #2]"}};
inline const std::vector<std::string> kImagePlanOld = {"put ", " on the left and ", " right"};
inline const std::vector<std::string> kImagePlanNew = {"Place ", " on the left and ", " on the right."};
inline const ImagePlanCase kNoImage{"a [Pasted text #1 +3 lines] b", "x", {"[Pasted text #1 +3 lines]"}};
inline constexpr std::string_view kChipsLine = "look at [Image #1] and [Pasted text #2 +40 lines] then fix [the] bug";
inline const std::vector<std::string> kChipsFound = {"[Image #1]", "[Pasted text #2 +40 lines]"};

// The capitals the user typed, put back into the rewrite.
struct CapitalCase {
    std::string_view name;
    std::string draft, rewrite, result;
    bool namesOnly;  // keepingNames rather than keepingCapitals
};
inline const std::vector<CapitalCase>& capitalCases() {
    static const std::vector<CapitalCase> rows = {
        {"a typed capital comes back", "Hey team. Can someone look?", "hey team, can someone look at the build?",
         "Hey team, can someone look at the build?", false},
        {"a lower-case draft is left lower case", "hey team can someone look", "hey team, can someone look?",
         "hey team, can someone look?", false},
        {"a capitalised word starting a later sentence keeps it", "ok. Thanks for this", "ok. thanks for this. see you",
         "ok. Thanks for this. see you", false},
        {"a sentence-case writer gets every sentence capitalised",
         "I deployed two new clients for Android and iOS. We need to smoke test it. I also added the icon",
         "Deployed two new clients for Android and ios. if we can't connect, there's a spinner.\nneed to smoke test "
         "it.\nalso added the icon",
         "Deployed two new clients for Android and iOS. If we can't connect, there's a spinner.\nNeed to smoke test "
         "it.\nAlso added the icon",
         false},
        {"addresses, versions and e.g. are not sentence ends", "Shipped it. See the notes.",
         "shipped 0.1.151 to example.com. see e.g. the notes.\nhttps://example.com/work",
         "Shipped 0.1.151 to example.com. See e.g. the notes.\nhttps://example.com/work", false},
        {"a lower-case draft keeps its iOS", "need to test ios. no wait, iOS and the API", "need to test ios and the api",
         "need to test ios and the API", false},
        {"a shaped name at a sentence start keeps its shape", "works on iOS now", "Ios works now", "iOS works now", true},
    };
    return rows;
}

// Attachment chips of an image tool in a prompt: the chip named N at its first and last
// occurrences and "Shot.png"; the middle N was typed as words.
inline constexpr std::string_view kChipName = "Character in different aspect ratio";
inline const std::string kChipDraft = "render of " + std::string(kChipName) + " next to Shot.png\n\nkeep the look from " +
                                      std::string(kChipName) + ".\n\n" + std::string(kChipName) + " is the main one!";
inline const std::string kChipRewrite = "Render " + std::string(kChipName) + " as the main one next to Shot.png, keeping the look of " +
                                        std::string(kChipName) + " throughout. " + std::string(kChipName) + " leads.";
inline const std::string kChipTagged = "render of [image 1] next to [image 2]\n\nkeep the look from " +
                                       std::string(kChipName) + ".\n\n[image 3] is the main one!";

// Whether the rewrite lost or changed the draft's sign-off.
struct SignOffCase {
    std::string_view name;
    std::string_view draft, output;
    bool dropped;
};
inline constexpr std::string_view kSarahDraft =
    "hi sarah, could you confirm it works for marketing too? thanks, bruno";
inline const std::vector<SignOffCase> kSignOffCases = {
    {"a lost signature is caught even when the closing word survives elsewhere",
     "hi john, thanks for the call today. we agreed to move forward. thanks bruno",
     "hi john, thanks for the call today. we're moving forward.", true},
    {"a kept signature passes", "hi john, thanks for the call today. we agreed to move forward. thanks bruno",
     "Hi John, thanks for the call today. We are moving forward.\n\nThanks,\nBruno", false},
    {"a swapped two-word closing is caught", "hi ana,\n\nthe deck is attached.\n\nkind regards",
     "Hi Ana,\n\nThe deck is attached.\n\nBest,", true},
    {"a closing word swapped for a grander one is caught", kSarahDraft,
     "Hi Sarah,\n\nCould you confirm it works for marketing as well?\n\nBest regards,\nBruno", true},
};

}  // namespace scrivlet::cases
