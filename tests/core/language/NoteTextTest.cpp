#include "core/language/NoteText.h"

#include <gtest/gtest.h>

namespace scrivlet::notetext {
namespace {

TEST(SameLetterWords, AgreesWithTheWordLists) {
    const std::pair<const char*, const char*> rows[] = {
        {"Hello, World!", "hello world"},          // case and marks aside, the same
        {"ab cd", "abcd"},                         // where the words break matters
        {"ab", "ab cd"},                           // one more word
        {"", "123 --"},                            // no letters on either side
        {"caf\u00E9 \u00C9t\u00E9", "CAF\u00C9 \u00E9t\u00E9"},
        {"x\xFF" "y", "x y"},                      // a broken byte cuts like a space
        {"a\u0301b", "ab"},                        // a combining mark is not a letter of its own
    };
    for (const auto& [a, b] : rows) EXPECT_EQ(sameLetterWords(a, b), letterWords(a) == letterWords(b)) << a << " | " << b;
    EXPECT_TRUE(sameLetterWords("Hello, World!", "hello world"));
    EXPECT_FALSE(sameLetterWords("ab cd", "abcd"));
}

}  // namespace
}  // namespace scrivlet::notetext
