#include "core/foundation/Enums.h"

namespace scrivlet {

std::optional<std::string_view> instruction(Formality f) {
    // The register paragraphs the model reads. Each "\n" separates two paragraphs; nothing else
    // does, and the wording is part of the product's behaviour: change it only deliberately.
    static constexpr std::string_view casual =
        "Register: casual, like writing to a friend. Contractions, "
        "lowercase where the draft already is, no corporate phrasing. Short. "
        "Loosen formal phrasing (\"I would like to\" becomes \"I'd like to\"). "
        "Keep the draft's words, its softeners, "
        "its laughter and its swearing exactly as typed (\"shit\" stays \"shit\", never \"stuff\"), "
        "and its shorthand: \"u\", \"ur\", \"lmk\", \"b4\" and \"wknd\" stay as typed, every time, "
        "unless one is plainly a typo. Keeping their voice is not leaving the work undone: "
        "still fix what gets in the way of reading it. "
        "A missing apostrophe (\"isnt\" becomes \"isn't\"), "
        "a run-on that strings four thoughts together with \"and also\" (break it into sentences, "
        "or one short line per point when there are three or more), a missing question mark, "
        "a typo. A short message that already reads fine (\"hey are we still on for tmrw? lmk\") "
        "comes back as it is, and a one-word reply keeps its own case and punctuation: "
        "\"ok\" stays \"ok\".\n"
        "Emoji: none of your own. Keep every one the draft has, add none, "
        "and never turn \"lol\" or \"haha\" into one.";
    static constexpr std::string_view neutral =
        "Register: neutral, the way a capable person writes to a colleague. "
        "Keep the draft's contractions (\"I'll\", \"don't\", \"we're\", \"it's\") "
        "and use them where the draft left the apostrophe out; "
        "never write one out in full (\"I will\", \"do not\", \"we are\"), which reads stiff. "
        "Keep the writer's words, including any swearing, exactly as typed.";
    static constexpr std::string_view formal =
        "Register: formal and polished. Complete sentences with nothing dropped, no slang, "
        "and no emoji of your own (any the draft has stay). Precise, "
        "but it still sounds like a person writing carefully rather than a policy document.\n"
        "Contractions: none in an email or a document. In a chat message, keep them; "
        "a chat message without a single contraction reads as cold, not formal.\n"
        "In an email, a casual greeting is raised: "
        "\"Hey Velka\" or \"hi velka\" becomes \"Dear Velka,\", "
        "never a bare \"Hello,\" when the draft names the person. Spoken fillers go (\"Look,\", "
        "\"Listen,\", \"honestly\", \"basically\", \"like\"). A closing ask stays, "
        "in formal words (\"let me know\" becomes \"Please let me know...\"). "
        "A blunt or angry line is made professional without losing its facts or its firmness: "
        "\"honestly you were rude to my agent and we do not tolerate that\" becomes \"You were rude to my agent on the phone yesterday, "
        "and we do not accept that behaviour\", the same accusation and the same line, "
        "in the words a manager would put in writing.";
    switch (f) {
        case Formality::casual: return casual;
        case Formality::neutral: return neutral;
        case Formality::formal: return formal;
    }
    return std::nullopt;
}

}  // namespace scrivlet
