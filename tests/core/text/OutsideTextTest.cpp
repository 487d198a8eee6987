#include "core/text/OutsideText.h"

#include <gtest/gtest.h>

#include "core/text/Unicode.h"

namespace scrivlet::text {
namespace {

struct Case {
    const char* what;
    std::string in;
    std::string draft;
    std::string out;
};

TEST(OutsideText, ControlsSequencesAndInvisiblesTheDraftDoesNotHold) {
    const std::string rtlDraft = "\u2067\u05E9\u05DC\u05D5\u05DD\u2069 \u200Fdana";
    const Case cases[] = {
        {"C0 controls and DEL", std::string("a\0b\x08" "c\x7F d\te\nf", 13), "", "abc d\te\nf"},
        {"C1 controls", "a\u0085b\u0080c\u0081d", "", "abcd"},
        {"CSI", "a\x1b[2J\x1b[31mRED\x1b[0m b\x1b[?25l", "", "aRED b"},
        {"CSI as a C1 control", "x\u009B31my", "", "xy"},
        {"OSC ended by BEL", "a\x1b]0;PWNED-TITLE\x07" "b", "", "ab"},
        {"OSC 52 ended by ESC \\", "a\x1b]52;c;cHduZWQ=\x1b\\b", "", "ab"},
        {"OSC and ST as C1 controls", "a\u009D0;t\u009Cb", "", "ab"},
        {"DCS with its parameters", "a\x1bP1$r0;31m\x1b\\b\u0090q#0;2\u009Cc", "", "abc"},
        {"an open OSC ends at the line feed", "a\x1b]0;title\nnext", "", "a\nnext"},
        {"an open DCS ends at the next ESC", "a\x1bPq#0\x1b[1mb", "", "ab"},
        {"other ESC sequences", "a\x1b(Bb\x1b" "7c\x1b" "cd\x1b", "", "abcd"},
        {"CR before LF, lone CR", "one\r\ntwo\rthree\r", "", "one\ntwo\nthree\n"},
        {"the hostile answer",
         "See you tomorrow.\x1b]0;PWNED-TITLE\x07\x1b[2J\x1b[31mRED\x1b[0m\x1b]52;c;cHduZWQ=\x07\r\x1b[1A\u009B31m end", "",
         "See you tomorrow.RED\n end"},
        {"an override the draft lacks", "See \u202Eyou\u202C soon\u2066!\u2069", "see you soon", "See you soon!"},
        {"isolates and marks the draft holds", rtlDraft + " \u202E!", rtlDraft, rtlDraft + " !"},
        {"zero-width characters the draft lacks", "a\u200Bb\uFEFFc\u2060d\u200Ce\u180Ef\u061Cg", "abc", "abcdefg"},
        {"a non-joiner the draft holds", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
         "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \u0631\u0641\u062A", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
        {"joiners inside emoji stay", "\U0001F469\u200D\U0001F4BB and \u2764\uFE0F\u200D\U0001F525 and \U0001F44D\U0001F3FD\u200D\U0001F525", "",
         "\U0001F469\u200D\U0001F4BB and \u2764\uFE0F\u200D\U0001F525 and \U0001F44D\U0001F3FD\u200D\U0001F525"},
        {"joiners outside emoji go", "a\u200Db \U0001F469\u200D x\u200D\U0001F4BB \U0001F469\u200D", "", "ab \U0001F469 x\U0001F4BB \U0001F469"},
        {"malformed UTF-8", "a\xFF" "b\xE2\x82", "", "a\uFFFDb\uFFFD"},
        {"plain text", "Tabs\tand\nlines, caf\u00E9, \u05E9\u05DC\u05D5\u05DD", "", "Tabs\tand\nlines, caf\u00E9, \u05E9\u05DC\u05D5\u05DD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = fromOutside(c.in, c.draft);
        EXPECT_EQ(out, c.out) << debugQuoted(out);
        EXPECT_EQ(fromOutside(out, c.draft), out) << "a second pass changes nothing";
        // Without a draft to ask, only the controls go.
        EXPECT_EQ(fromOutside(withoutControls(c.in), c.draft), c.out);
    }
    EXPECT_EQ(withoutControls("a\u202Eb\u200Bc\x1b[1md"), "a\u202Eb\u200Bcd");
}

TEST(OutsideText, NoteLinesAndShownLines) {
    EXPECT_EQ(outsideNoteLine(" moved\x1b[31m the ask\x07 up\rfront\u200B\r", "draft"), "moved the ask up front");
    EXPECT_EQ(outsideNoteLine("\x1b]0;x\x07", "draft"), "");
    EXPECT_EQ(oneLine("a\x1b[2J\r\nb\tc\u202E"), "a\\u{1b}[2J\\r\\nb\tc\\u{202e}");
}

}  // namespace
}  // namespace scrivlet::text
