#include "core/formats/ContextText.h"

#include <gtest/gtest.h>

#include "tools/cases/ContextCases.h"

namespace scrivlet::ContextText {
namespace {

using Lines = std::vector<std::string>;

TEST(CoalesceTest, Table) {
    const std::string seventyNine(79, 'a');
    const std::string eighty(80, 'a');
    const std::pair<Lines, Lines> cases[] = {
        {{}, {}},
        {{""}, {""}},
        {{"Hello there", "how are you?"}, {"Hello there how are you?"}},
        {{"Thanks.", "See you soon"}, {"Thanks.", "See you soon"}},
        {{"Dear team", "Thanks for the draft"}, {"Dear team Thanks for the draft"}},
        {{"The meeting is at.", "5 pm"}, {"The meeting is at. 5 pm"}},
        {{"Hi", ", there"}, {"Hi, there"}},
        {{"Note:", "Bring the slides"}, {"Note:", "Bring the slides"}},
        {{"Really?", "yes"}, {"Really? yes"}},  // lower case joins even after a sentence end
        {{seventyNine, "next"}, {seventyNine + " next"}},
        {{eighty, "next"}, {eighty, "next"}},
        {{eighty, "Next"}, {eighty, "Next"}},
        {{eighty, "5"}, {eighty, "5"}},
        {{"open line", "", "More"}, {"open line  More"}},
        {{"Done.", "", "More"}, {"Done.", " More"}},
        {{"\u00C9t\u00E9 \U0001F44B", "\u00E9t\u00E9"}, {"\u00C9t\u00E9 \U0001F44B \u00E9t\u00E9"}},
        {{"\u00BD done.", "\u00BD more"}, {"\u00BD done. \u00BD more"}},  // a fraction is a number
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(coalesce(in), out) << (in.empty() ? "" : in.front());
    EXPECT_EQ(coalesce(scrivlet::cases::kFragments), Lines{std::string(scrivlet::cases::kFragmentsGlued)});
    EXPECT_EQ(coalesce(scrivlet::cases::kFinishedSentences), scrivlet::cases::kFinishedSentences);
}

TEST(CoalesceTest, LengthCountsCharactersNotBytes) {
    // 79 accented letters are 158 bytes but still a short line.
    std::string accented;
    for (int i = 0; i < 79; ++i) accented += "\u00E9";
    EXPECT_EQ(coalesce({accented, "Next"}).size(), 1u);
    EXPECT_EQ(coalesce({accented + "\u00E9", "Next"}).size(), 2u);
}

TEST(KeepTest, Table) {
    EXPECT_EQ(keep(std::nullopt), std::nullopt);
    EXPECT_EQ(keep(std::string(" ab ")), std::nullopt);
    EXPECT_EQ(keep(std::string("\n abc \t")), "abc");
    EXPECT_EQ(keep(std::string("e\u0301\u00E9")), std::nullopt);  // two characters, three scalars
    EXPECT_EQ(keep(std::string("   ")), std::nullopt);
    EXPECT_EQ(keep(std::string(scrivlet::cases::kButtonLabel)), std::nullopt);
    EXPECT_EQ(keep(std::string(scrivlet::cases::kUntrimmedLine)), scrivlet::cases::kTrimmedLine);
}

}  // namespace
}  // namespace scrivlet::ContextText
