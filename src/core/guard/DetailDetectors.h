#pragma once
// Detectors that check that a rewrite keeps the concrete details of the draft and invents none:
// figures, days, dates, relative days and links the rewrite lost; numbers, number words and
// currency words it added; weekdays and months it added. Each returns the offending items as the
// user would recognise them, in the order found; an empty list means the rewrite passes.
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::OutputGuard {

std::vector<std::string> lostDetails(std::string_view draft, std::string_view output);
std::vector<std::string> addedFigures(std::string_view draft, std::string_view output);
std::vector<std::string> addedDates(std::string_view draft, std::string_view output);
// True when the text holds a currency symbol or a currency word.
bool mentionsCurrency(std::string_view text);

}  // namespace scrivlet::OutputGuard
