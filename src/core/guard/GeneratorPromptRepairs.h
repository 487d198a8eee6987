#pragma once
// A prompt for a picture or video generator should describe what the user asked for, in their
// terms. A model tends to pad it with quality filler ("masterpiece", "8k"), style terms
// ("photorealistic"), content the user never mentioned (a face, a pose, rain) and a closing line
// addressed to a person ("let me know if ..."). These repairs take such additions out in place.
#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/language/FixedPatterns.h"

namespace scrivlet::OutputGuard {

const std::unordered_set<std::string>& filler();             // 37 quality phrases
const std::unordered_set<std::string>& addedContentWords();  // 27 words of faces, poses, skin, weather

inline constexpr std::array<std::string_view, 31> styleTerms{
    "photorealistic", "hyperrealistic", "hyper-realistic", "cinematic", "highly detailed", "ultra detailed",
    "ultra-detailed", "8k", "4k", "35mm film", "35mm", "film grain", "oil painting style", "oil painting",
    "watercolor", "watercolour", "digital art", "concept art", "unreal engine", "octane render", "masterpiece",
    "award-winning", "award winning", "sharp focus", "high resolution", "studio quality", "painterly",
    "illustration", "3d render", "anime style", "editorial style"};

// The style terms longest first (stable for equal lengths), so "oil painting style" goes before
// "oil painting".
const std::vector<std::string_view>& styleTermsLongestFirst();

// A sentence that asks the reader back: to state assumptions, confirm, choose or let them know.
inline constexpr FixedPattern askBackPattern{
    "askBack",
    R"re((?i)(?:^|(?<=[.!?])\s+)[^.!?\n]*\b(?:state (?:what|any|the|your) (?:you )?assum\w*|let me know|confirm (?:the|any|these|those|this)|tell me (?:if|whether|what)|you choose|of your choice)\b[^.!?\n]*[.!?]?)re"};
inline constexpr FixedPattern contentTail{"contentTail", R"re(\s--[a-z])re"};

std::string strippingFiller(std::string_view draft, std::string_view output);
std::string strippingStyleWords(std::string_view draft, std::string_view output);
std::string strippingAskBack(std::string_view draft, std::string_view output);
std::string strippingAddedContent(std::string_view draft, std::string_view output);

}  // namespace scrivlet::OutputGuard
