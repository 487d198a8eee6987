#include "core/formats/HtmlEntities.h"

#include <gtest/gtest.h>

#include "LogCapture.h"

namespace scrivlet::Formatting {
namespace {

struct Case {
    const char* in;
    const char* out;
};

TEST(DecodeTest, ReferencesTable) {
    const Case cases[] = {
        {"plain text", "plain text"},
        {"a&nbsp;b", "a b"},  // a plain space, not U+00A0
        {"&lt;p&gt; &quot;x&quot; &#39;y&apos;", "<p> \"x\" 'y'"},
        {"&ldquo;Hi&rdquo; &hellip; &mdash; &euro;5", "\u201CHi\u201D \u2026 \u2014 \u20AC5"},
        {"&Eacute;t&eacute; &szlig; &iquest;", "\u00C9t\u00E9 \u00DF \u00BF"},
        {"&amp;lt;", "&lt;"},          // an escaped reference stays a reference, in text
        {"&amp;amp;", "&amp;"},
        {"&amp;#65;", "A"},            // numeric references are decoded after "&amp;"
        {"&#x41;&#66;", "AB"},
        {"&#x;", "&#x;"},              // no digits: not a reference
        {"a&#1F;b", "ab"},             // hexadecimal letters without "x": removed
        {"a&#x110000;b", "ab"},        // beyond U+10FFFF
        {"a&#xD800;b", "ab"},          // a surrogate
        {"a&#99999999999;b", "ab"},    // overflows 32 bits
        {"&#38;#65;", "A"},            // a replacement that completes a new reference
        {"&&#35;65;", "A"},
        {"&#X41;", "&#X41;"},          // only a lower-case x opens a hexadecimal reference
        {"&unknown; &AMP;", "&unknown; &AMP;"},
        {"&#x1F44B;", "\U0001F44B"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.in), c.out) << c.in;
}

TEST(DecodeTest, ManyReferencesBehindHexadecimalText) {
    // Every replacement is a hexadecimal letter; the scan must not back up over all of them.
    std::string in(4000, 'a');
    std::string expected = in;
    for (int i = 0; i < 20000; ++i) {
        in += "&#65;";
        expected += 'A';
    }
    EXPECT_EQ(decode(in), expected);
}

TEST(AttributeTest, FindsQuotedSingleQuotedAndBareValues) {
    struct AttrCase {
        const char* name;
        const char* text;
        std::optional<std::string> value;
    };
    const AttrCase cases[] = {
        {"href", R"~( href="https://a.example/x")~", "https://a.example/x"},
        {"href", R"~( HREF="X")~", "X"},
        {"href", " href='single'", "single"},
        {"href", R"~( data-href="x" href="y")~", "x"},  // the first occurrence counts
        {"alt", R"~( alt="" src="x")~", ""},
        {"href", R"~( href="unterminated href='single')~", "single"},
        {"href", R"~( href="unterminated)~", "\"unterminated"},
        {"href", " href=bare next", "bare"},
        {"href", " href=bare>rest", "bare"},
        {"href", " href= x", std::nullopt},
        {"href", " src=\"x\"", std::nullopt},
        {"title", R"~( title="a &amp; b")~", "a & b"},
    };
    for (const auto& c : cases) EXPECT_EQ(attribute(c.name, c.text), c.value) << c.text;
}

TEST(StyleTest, ParsesDeclarations) {
    const auto css = style(R"~( style="Color: red; color: blue;;font-size : 11pt; bogus; :x; background:url(http://a.example/b.png); margin-top: ")~");
    const std::map<std::string, std::string> expected = {
        {"color", "blue"},  // the later declaration of the same property wins, whatever its case
        {"font-size", "11pt"},
        {"background", "url(http://a.example/b.png)"},
        {"margin-top", ""},
    };
    EXPECT_EQ(css, expected);
    EXPECT_TRUE(style(R"~( class="x")~").empty());
    EXPECT_EQ(style(R"~( style="font-family:&quot;Helvetica Neue&quot;, Arial")~").at("font-family"),
              "\"Helvetica Neue\", Arial");
}

TEST(EmojiTextTest, Table) {
    struct EmojiCase {
        const char* attributes;
        std::optional<std::string> text;
    };
    const EmojiCase cases[] = {
        {R"~( alt=":wave:" src="x.png")~", ":wave:"},
        {R"~( data-stringify-emoji=":+1:" alt="thumbs")~", ":+1:"},
        {" alt=\"\U0001F44B\"", "\U0001F44B"},
        {R"~( alt="  :tada:  ")~", ":tada:"},
        {R"~( alt="party")~", std::nullopt},
        {R"~( class="emoji" alt="party")~", "party"},
        {R"~( class="emoji" alt="a very long description that is over thirty-two characters")~", std::nullopt},
        {R"~( src="x.png")~", std::nullopt},
        {R"~( alt="   ")~", std::nullopt},
        {R"~( alt="7")~", std::nullopt},  // a digit has the Emoji property but is no emoji
    };
    for (const auto& c : cases) EXPECT_EQ(emojiText(c.attributes), c.text) << c.attributes;
}

TEST(IsEmojiTest, Table) {
    EXPECT_TRUE(isEmoji("\U0001F44B"));
    EXPECT_TRUE(isEmoji("\u2764\uFE0F"));  // Emoji property above U+00FF
    EXPECT_TRUE(isEmoji("ok \U0001F389"));
    EXPECT_FALSE(isEmoji("#"));
    EXPECT_FALSE(isEmoji("7"));
    EXPECT_FALSE(isEmoji("\u00A9"));
    EXPECT_FALSE(isEmoji("\u00AE"));
    EXPECT_FALSE(isEmoji("word"));
}

TEST(UsableLinkTest, KeepsWebAndMailAddressesOnly) {
    struct LinkCase {
        const char* address;
        std::optional<std::string> kept;
    };
    const LinkCase cases[] = {
        {"https://a.example/x", "https://a.example/x"},
        {"  HTTP://A.example  ", "HTTP://A.example"},
        {"mailto:ana@a.example", "mailto:ana@a.example"},
        {"MailTo:ana@a.example", "MailTo:ana@a.example"},
        {"/relative/path", std::nullopt},
        {"#anchor", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"tel:+123", std::nullopt},
        // A search redirect is judged by its target, and comes back as written.
        {"https://www.google.com/url?q=https%3A%2F%2Fb.example%2Fp&sa=D", "https://www.google.com/url?q=https%3A%2F%2Fb.example%2Fp&sa=D"},
        {"https://www.google.com/url?q=javascript%3Aalert(1)&sa=D", std::nullopt},
        // With a space or ")" in the written address, the unwrapped target is used.
        {"https://www.google.com/url?q=https%3A%2F%2Fb.example&x=a b", "https://b.example"},
        {"https://www.google.com/url?q=%ZZ", std::nullopt},  // undecodable: judged undecoded
    };
    for (const auto& c : cases) EXPECT_EQ(usableLink(c.address), c.kept) << c.address;
}

TEST(UsableLinkTest, LogsNoMoreThanTheSchemeAndOneCharacter) {
    testing::LogCapture log;
    usableLink("https://secret.example/path?token=1");
    usableLink("mailto:ana@a.example");
    usableLink("https://www.google.com/url?q=https%3A%2F%2Fb.example&sa=D");
    usableLink("javascript:alert(\"x\")");
    const std::vector<std::string> expected = {
        "  link read: \"https://\"\u2026",
        "  link read: \"mailto:\"\u2026",
        "  link read: \"https://\"\u2026 (redirect)",
        "  a link was not kept: its address starts \"javascript:a\"",
    };
    EXPECT_EQ(log.messages(), expected);
}

}  // namespace
}  // namespace scrivlet::Formatting
