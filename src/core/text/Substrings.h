#pragma once
// Which of many strings occur in one text, found in a single pass over the text: asking each
// string of a long text in turn costs the text's length times their number.
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::text {

// For each needle, whether it occurs in the haystack as bytes (an empty needle always does):
// the same answers as haystack.find(needle) != npos, in time linear in the haystack and the
// needles together.
std::vector<bool> occurIn(std::string_view haystack, const std::vector<std::string>& needles);

}  // namespace scrivlet::text
