#pragma once
// The parameters of a picture or video generator prompt ("--ar 16:9", "--no people, text", a
// weight "cat::2") are read literally by the generator, so a rewrite keeps them exactly as typed
// and at the end. A model tends to drop them, turn them into prose ("16:9 aspect ratio", "no
// people visible"), change their values or move them into the middle; these repairs put them
// back. The reader of a text's parameters, generatorParameters(), is in OutputGuardReaders.h.
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::OutputGuard {

// The text cut at every white-space character, empty pieces dropped, joined with single spaces.
std::string squashed(std::string_view text);
// The rewrite with the draft's lost or reworded flags removed where they stand and appended, as
// typed, at the end; unchanged when no flag was lost.
std::string restoringParameters(std::string_view draft, std::string_view output);
// The same for a prompt written as prose (to a chat or coding tool): only the bare flags
// ("--coverage") and "--no" lists the rewrite dropped go back at the end. A flag the rewrite kept
// stays where it stands ("git push --force"), and a flag with a value ("--chaos 20") is left alone.
std::string restoringDroppedFlags(std::string_view draft, std::string_view output);
// The rewrite's prose, then exactly the draft's flags in the draft's order, with prose that
// restates a "--no" list taken out; unchanged when the draft has no flag.
std::string parametersLast(std::string_view draft, std::string_view output);
// The draft's weight entries the rewrite does not contain verbatim, in draft order.
std::vector<std::string> lostWeights(std::string_view draft, std::string_view output);

}  // namespace scrivlet::OutputGuard
