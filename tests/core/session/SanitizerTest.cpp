#include "core/session/Sanitizer.h"

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

struct Case {
    std::string in;
    std::string out;
};

TEST(Sanitizer, ReplacesSpacedDashes) {
    const Case cases[] = {
        {"We shipped it \u2014 finally.", "We shipped it, finally."},
        {"Ready \u2014.", "Ready."},
        {"Ready \u2014 .", "Ready, ."},
        {"one \u2014two", "one,two"},
        {"one\u2014 two", "one, two"},
        {"Note \u2013 see below: done", "Note, see below: done"},
        {"Items \u2014: a, b", "Items: a, b"},
        {"pages 10\u201320", "pages 10-20"},
        {"a well-known fact", "a well-known fact"},
        {"rock\u2014paper", "rock\u2014paper"},
        // A range between figures, spaces allowed, becomes a plain hyphen, not a list.
        {"open 9 \u2013 5 daily", "open 9-5 daily"},
        {"score 3 \u2014 1", "score 3-1"},
        // A dash that opens the text or a line is a list mark, indentation kept.
        {"\u2014 first\n\u2014 second", "- first\n- second"},
        {"Steps:\n  \u2013 mix\n  \u2013 bake", "Steps:\n  - mix\n  - bake"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sanitizer::replacePunctuationDashes(c.in), c.out) << c.in;
}

TEST(Sanitizer, CleansTheWholeAnswer) {
    const Case cases[] = {
        {"  \n Hello there \n", "Hello there"},
        {"```text\nHello there\n```", "Hello there"},
        {"```\n\nTwo\nlines\n\n  ```  ", "Two\nlines"},
        {"```python\nprint(1)", "```python\nprint(1)"},
        {"\"Hello there\"", "Hello there"},
        {"\"\"\"", "\"\"\""},
        {"\" padded \"", " padded "},
        {"\"She said \"hi\" to me\"", "\"She said \"hi\" to me\""},
        {"\u201CHello\u201D", "\u201CHello\u201D"},
        {"\"\"", "\"\""},
        {"\u2014 point one", "- point one"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sanitizer::clean(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace scrivlet
