/*
 * Runs the link probe against a fixture desktop holding one Mail window and compares the printed
 * report and the exit status. Each test builds the elements it needs, focuses one and calls
 * probe(), which captures the output of probeLinks. Accessibility calls go through a recording
 * wrapper installed in the fixture's constructor, so a test can see which text ranges were asked
 * for, in order, or have those requests refused. Focus decides what is reported, so it has to be
 * set before the probe runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/LinkProbe.h"
#include "support/ForwardingAccessibility.h"
#include "tools/ProbeTestSupport.h"

namespace scrivlet::DryRun {
namespace {

namespace fixture = platform::fixture;
using platform::AXElement;
using platform::Seconds;
using Desktop = fixture::FixtureDesktop;

// The fixture's accessibility with the attributed-text requests recorded, and optionally
// answered with an error code instead.
class RecordingAccessibility final : public testing::ForwardingAccessibility {
public:
    explicit RecordingAccessibility(std::shared_ptr<platform::Accessibility> inner)
        : ForwardingAccessibility(std::move(inner)) {}
    std::vector<Range16> asked;
    // Zero forwards the request to the fixture; any other value comes back as the error code
    // beside an empty text.
    int refuseWith = 0;

    std::optional<platform::AXAttributedText> attributedText(const AXElement& e, Range16 range) override {
        // Recorded before the refusal is considered, so a refused request still shows up in the
        // list.
        asked.push_back(range);
        if (refuseWith != 0) return platform::AXAttributedText{{}, {}, refuseWith};
        return inner_->attributedText(e, range);
    }
};

struct Output {
    int status = 0;
    std::string out;
    // Matches a whole line only: the added line feed lets the first line match too, and a line
    // that merely begins with the wanted text does not count.
    bool has(const std::string& line) const { return ("\n" + out).find("\n" + line + "\n") != std::string::npos; }
};

class LinkProbe : public testing::ProbeTest {
protected:
    LinkProbe() {
        desktop.addApp({.pid = 101, .bundleID = "com.apple.mail", .name = "Mail", .regular = true});
        Desktop::WindowSpec spec;
        spec.title = "New Message";
        window = desktop.addWindow(101, spec);
        recording = std::make_shared<RecordingAccessibility>(desktop.accessibility());
        // From here the probe's accessibility calls reach the recorder, which passes them on to
        // the desktop's own implementation.
        platform::Accessibility::install(recording);
    }

    // Adds a text field and gives it the focus, so the last field made is the one reported. A link
    // run is a start and a length in UTF-16 units: in "see the plan", {8, 4} is "plan".
    fixture::ElementId field(const std::string& value, std::vector<Desktop::LinkRun> links = {}) {
        Desktop::TextFieldSpec spec;
        spec.text = value;
        spec.links = std::move(links);
        const auto id = desktop.addTextField(window, spec);
        desktop.focus(id);
        return id;
    }
    fixture::ElementId element(fixture::ElementId parent, const std::string& role,
                               std::map<std::string, std::string> attributes = {}) {
        Desktop::ElementSpec spec;
        spec.role = role;
        spec.attributes = std::move(attributes);
        return desktop.addElement(parent, spec);
    }

    Output probe(std::string_view name = "mail") {
        Output o;
        o.out = run([&] { return probeLinks(name); });
        // Read after run() returns, so that it is the status of this probe and not of the one
        // before.
        o.status = status;
        return o;
    }

    fixture::ElementId window = 0;
    std::shared_ptr<RecordingAccessibility> recording;
};

TEST_F(LinkProbe, FindsTheApplicationByAnyPartOfItsNameAndRefusesABlankOne) {
    field("see the plan", {{{8, 4}, "https://example.com/plan"}});
    const auto start = env.clock().monotonic();
    auto o = probe("MAI");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(desktop.requests(), std::vector<std::string>{"activate 101"});
    // The wait after activating the application is measured on the environment's clock, and must
    // be at least 900 ms.
    EXPECT_GE(env.clock().monotonic() - start, std::chrono::milliseconds(900));
    EXPECT_TRUE(o.has("FOCUSED  role=AXTextArea")) << o.out;

    // An empty string is part of every name, so a plain substring search would pick Mail. The
    // refusal repeats the name just as it was given.
    for (const char* blank : {"", "  "}) {
        o = probe(blank);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "✗ " + std::string(blank) + " is not running\n");
    }
    EXPECT_EQ(probe("Slack").out, "✗ Slack is not running\n");
    EXPECT_EQ(desktop.requests().size(), 1u);  // nothing more activated
}

TEST_F(LinkProbe, WithoutTrustOrAFocusedElementItStops) {
    auto o = probe();
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "✗ no focused element — click into the message body first\n");
    // There is still no focused element here, so getting the trust message shows that trust is
    // checked before focus.
    desktop.setTrusted(false);
    o = probe();
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "✗ this binary is not trusted for Accessibility. Grant the TERMINAL, not the app.\n");
}

TEST_F(LinkProbe, ReportsTheWholeValueWithItsLinks) {
    // An emoji with a skin tone is one character but four UTF-16 units: the range asked covers
    // the whole text, so the link at its end is there.
    field("👍🏽 say \"hi\" to the plan", {{{9, 4}, "https://example.com/hi"}, {{17, 8}, "not a url"}});
    // The emoji takes 4 units and the rest 21, which makes 25 units but 22 characters. A range of
    // 22 would cut the last three letters off "the plan", which starts at unit 17.
    const auto o = probe();
    EXPECT_EQ(o.status, 0);
    ASSERT_EQ(recording->asked.size(), 2u);  // the report's request, then the link scanner's
    EXPECT_EQ(recording->asked[0], (Range16{0, 25}));
    // Everything before the scanners' part is compared exactly, including the escaped quotes in a
    // link's text and the target that is no URL.
    EXPECT_EQ(o.out.substr(0, o.out.find("\nLinkScan.links")),
              "\nFOCUSED  role=AXTextArea\n"
              "  AXValue        22 chars\n"
              "  descendants    22 chars\n"
              "  attributed     25 chars\n"
              "    link 1: \"\\\"hi\\\"\" → https://example.com/hi\n"
              "    link 2: \"the plan\" → not a url\n"
              "  attribute keys AXFont, AXLink\n");
    EXPECT_TRUE(o.has("LinkScan.links          2 link(s)")) << o.out;
    // The field has its links as text attributes and no child elements, so the walk over the tree
    // finds none.
    EXPECT_TRUE(o.has("LinkScan.linksViaTree   0 link(s)")) << o.out;
    EXPECT_TRUE(o.out.ends_with("\nNo AXLink descendant found under the focused element either.\n")) << o.out;
}

TEST_F(LinkProbe, RangeLengthFromTheDescendantsAndCappedAt20000Units) {
    field(std::string(30000, 'a'));
    auto o = probe();
    EXPECT_TRUE(o.has("  attributed     20000 chars")) << o.out.substr(0, 300);
    EXPECT_TRUE(o.has("  → answered with a string that carries NO link attributes"));
    // The first request is the report's own; later entries can come from the link scanner.
    EXPECT_EQ(recording->asked.front(), (Range16{0, 20000}));

    // A group with no value of its own: the length is its descendant text's; no attributed text.
    recording->asked.clear();
    // The text sits in a child element, and "Hello there" gives the 11 units asked for. The
    // group's answer without attributed text is worded differently from a refusal.
    const auto group = element(window, "AXGroup");
    element(group, "AXStaticText", {{"AXValue", "Hello there"}});
    desktop.focus(group);
    o = probe();
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.has("  AXValue        EMPTY")) << o.out;
    EXPECT_TRUE(o.has("  descendants    11 chars")) << o.out;
    EXPECT_TRUE(o.has("  attributed     answered, but not with an NSAttributedString")) << o.out;
    EXPECT_EQ(recording->asked.front(), (Range16{0, 11}));

    // Neither a value nor descendant text: nothing to ask.
    recording->asked.clear();
    desktop.focus(element(window, "AXGroup"));
    o = probe();
    EXPECT_TRUE(o.has("  → no length to ask a range for")) << o.out;
    // The scanner may still ask for a range of its own, but the report must not open with an empty
    // one.
    EXPECT_TRUE(recording->asked.empty() || recording->asked.front() != (Range16{0, 0}));
}

TEST_F(LinkProbe, ARefusalIsReportedAndTheScannersAndWalkStillRun) {
    const auto id = field("a body");
    const auto link = element(id, "AXLink", {{"AXURL", "https://example.com/x"}, {"AXValue", "the \"x\""}});
    (void)link;
    // Refuses every attributed-text request, the scanner's included. The link is a child element,
    // so the tree scan and the walk can find it without that text.
    recording->refuseWith = -25212;
    const auto o = probe();
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(
        o.has("  attributed     REFUSED (AXError -25212) — this element will not answer the parameterized "
              "attribute"))
        << o.out;
    EXPECT_TRUE(o.has("LinkScan.linksViaTree   1 link(s)")) << o.out;
    EXPECT_TRUE(o.has("    \"the \\\"x\\\"\" → https://example.com/x")) << o.out;
    // Depth counts from the focused element's children, so a direct child is at depth 0.
    EXPECT_TRUE(o.has("DESCENDANT depth=0 role=AXLink url=https://example.com/x text=\"the \\\"x\\\"\" linkScan=1"))
        << o.out;
}

TEST_F(LinkProbe, TheWalkStopsBelowDepthEightAndAfterTwelveReports) {
    const auto group = element(window, "AXGroup");
    desktop.focus(group);
    // Containers the walk only passes through, a link at depth 8 and one at depth 9.
    auto parent = group;
    // The eight rows take depths 0 to 7, which puts a link inside the last one at depth 8. One
    // more row at depth 8 pushes the next link to 9, past the limit.
    for (int depth = 0; depth < 8; ++depth) parent = element(parent, "AXRow");
    element(parent, "AXLink", {{"AXURL", "https://example.com/eight"}, {"AXValue", "eight"}});
    element(element(parent, "AXRow"), "AXLink", {{"AXURL", "https://example.com/nine"}, {"AXValue", "nine"}});
    auto o = probe();
    EXPECT_TRUE(o.has("DESCENDANT depth=8 role=AXLink url=https://example.com/eight text=\"eight\" linkScan=1"))
        << o.out;
    // The trailing " text" ties the search to the walk's own line, where the address is followed
    // by text=; a scanner line listing the same address would not match.
    EXPECT_EQ(o.out.find("/nine text"), std::string::npos) << o.out;

    // Fifteen links, each in a row of its own: twelve reported.
    const auto many = element(window, "AXGroup");
    for (int i = 0; i < 15; ++i)
        element(element(many, "AXRow"), "AXLink", {{"AXURL", "https://example.com/" + std::to_string(i)}});
    desktop.focus(many);
    o = probe();
    std::size_t reported = 0;
    for (auto at = o.out.find("\nDESCENDANT "); at != std::string::npos; at = o.out.find("\nDESCENDANT ", at + 1))
        ++reported;
    EXPECT_EQ(reported, 12u) << o.out;
    // Links are numbered from 0, so the twelfth is 11, and the rows around them use up none of the
    // twelve. A link without a value has empty text, and the scan counts 0 for it.
    EXPECT_TRUE(o.has("DESCENDANT depth=1 role=AXLink url=https://example.com/11 text=\"\" linkScan=0")) << o.out;
}

}  // namespace
}  // namespace scrivlet::DryRun
