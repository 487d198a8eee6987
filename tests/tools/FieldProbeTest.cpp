// The live field probe on the fixture desktop: the application lookup, the report, the waits
// before it and the write experiments after it, each run in-process on the virtual clock.
#include "tools/FieldProbe.h"

#include <gtest/gtest.h>

#include "core/foundation/Log.h"
#include "platform/Keys.h"
#include "platform/Pasteboard.h"
#include "tools/Dispatch.h"
#include "tools/ProbeTestSupport.h"
#include "core/text/Unicode.h"

namespace scrivlet {
namespace {

using namespace platform;
using fixture::ElementId;
using fixture::FixtureDesktop;

// The probed application. The fixture puts kOther in front, so by default the probe has to bring
// this one forward.
constexpr std::int32_t kMail = 101;
constexpr std::int32_t kOther = 202;

using FindApp = testing::ProbeTest;

// The order of registration matters: for "box" the earlier Mailbox contains the word, yet the
// later application named exactly Box must win. For "mail", 102 has that very identifier and beats
// 103, which merely has the name.
TEST_F(FindApp, FourPassesInOrder) {
    desktop.addApp({101, "com.example.mailbox", "Mailbox"});
    desktop.addApp({102, "mail", "Other"});
    desktop.addApp({103, "com.apple.mail", "Mail"});
    desktop.addApp({104, "com.example.box", "Box"});
    desktop.addApp({105, "com.example.notes", "No\u200Btes"});
    desktop.addApp({106, "com.example.evil", "\u202EEvil"});
    desktop.addApp({107, "org.nameless", std::nullopt});
    // Pairs a query with the process expected for it; nullopt means the lookup must find nothing.
    const std::pair<std::string, std::optional<std::int32_t>> cases[] = {
        {"mail", 102},               // the identifier's exact match before the name's
        {"MAIL", 102},               // the query is lower-cased
        {"com.apple.mail", 103},     // the identifier
        {"box", 104},                // an exact name wins over an earlier containment
        {"mailb", 101},              // name containment
        {"notes", 105},              // a zero-width space in the name is ignored
        {"no\u200Btes", std::nullopt},  // in the query it is not
        {"evil", 106},               // an override in the name is ignored
        {"nameless", 107},           // identifier containment; the missing name compares as empty
        {"", std::nullopt},          // an empty or blank query finds nothing
        {"  ", std::nullopt},
        {"nosuch", std::nullopt},
    };
    for (const auto& [query, pid] : cases) {
        auto app = DryRun::findApp(query);
        // Reduced to an optional pid, so a missing application and a wrong one are both caught by
        // one comparison.
        EXPECT_EQ(app ? std::optional(app->pid) : std::nullopt, pid) << query;
    }
}

// Sets up Mail with one window behind another application. Tests add a field to that window and
// then run the probe, whose exit code is left in status.
class FieldProbe : public testing::ProbeTest {
protected:
    FieldProbe() {
        desktop.addApp({kMail, "com.apple.mail", "Mail"});
        desktop.addApp({kOther, "com.example.other", "Other"});
        // Registered as not regular, so it must stay out of the list of running applications.
        desktop.addApp({303, "com.example.helper", "Helper", false});
        window = desktop.addWindow(kMail, {.title = "New Message"});
        desktop.setFrontmost(kOther);
        Pasteboard::current()->setString(PasteboardType::plainText, "the user's own clipboard");
    }
    // Adds a field to Mail's window and focuses it. Without a placeholder of its own it gets
    // "Message body", which the report then shows as the composer's description.
    ElementId field(FixtureDesktop::TextFieldSpec spec) {
        spec.placeholder = spec.placeholder.value_or("Message body");
        const ElementId id = desktop.addTextField(window, spec);
        desktop.focus(id);
        return id;
    }
    // The write switch is passed as its own argument and is not derived from the extra arguments.
    // The full argument list goes along too, because options such as "--after" are read from it.
    std::string probe(std::string name, CommandLine::Args extra = {}, bool write = false) {
        CommandLine::Args args = {"scrivlet", "--probe", name};
        args.insert(args.end(), extra.begin(), extra.end());
        return run([&] { return DryRun::probe(name, write, args); });
    }
    // Counts key events by the process that received them, so a test can show that a given
    // application got none.
    std::size_t keysTo(std::int32_t pid) const {
        std::size_t n = 0;
        for (const auto& k : desktop.keyLog())
            if (k.pid == pid) ++n;
        return n;
    }
    ElementId window = 0;
};

TEST_F(FieldProbe, WithoutTrustItStopsAtOnce) {
    desktop.setTrusted(false);
    // The message is part of the captured output here, unlike the dry run's, which goes to
    // standard error.
    EXPECT_EQ(probe("Mail"), "\u2717 no Accessibility permission\n");
    EXPECT_EQ(status, 2);
}

TEST_F(FieldProbe, AnUnknownOrEmptyNameListsTheRegularApplications) {
    const std::string list =
        " is not running. Running GUI apps:\n"
        "   Mail  [com.apple.mail]\n"
        "   Other  [com.example.other]\n";
    // The empty name is treated as unknown too and leaves a gap in the message where the name
    // would stand. Helper is missing from the list because it is not a regular application.
    for (std::string name : {"nosuch", ""}) {
        EXPECT_EQ(probe(name), "\u2717 " + name + list) << name;
        EXPECT_EQ(status, 1);
    }
    // A failed lookup must leave the desktop alone: no activation and no keys.
    EXPECT_TRUE(desktop.requests().empty());
    EXPECT_TRUE(desktop.keyLog().empty());
}

TEST_F(FieldProbe, TheDispatcherPassesTheNameAndTheWriteSwitch) {
    // "--write" right after "--probe" is the name looked up; write is on all the same.
    EXPECT_TRUE(has(run([] { return *tools::dispatch({"scrivlet", "--probe", "--write"}); }),
                    "\u2717 --write is not running."));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(Log::enabled());
    // The run before switched the log on. It is reset so that the next check can show that a probe
    // without "--write" leaves it off.
    Log::resetForTesting({});
    EXPECT_TRUE(has(run([] { return *tools::dispatch({"scrivlet", "--probe", "nosuch"}); }), "\u2717 nosuch is not running."));
    EXPECT_FALSE(Log::enabled());
    // The write switch counts before "--probe" as well as after it.
    EXPECT_TRUE(has(run([] { return *tools::dispatch({"scrivlet", "--write", "--probe", "nosuch"}); }),
                    "\u2717 nosuch is not running."));
    EXPECT_TRUE(Log::enabled());
    // Without a name the dispatcher does not take the command and returns no status at all.
    EXPECT_FALSE(tools::dispatch({"scrivlet", "--probe"}));
}

// Matched together with the line feeds around it, which pins where a section of the report ends.
const std::string kRule(
    "────────────────────"
    "────────────────────"
    "────────────────────"
    "──────────────────");

// Fixes the whole report, so any change to a label, its spacing or the order of lines shows up
// here.
TEST_F(FieldProbe, ReportOfAMailField) {
    // The text is 25 characters: 21 for the two lines with their break, then the escape character
    // and "[2J". The selection at 3 with length 0 is a bare caret.
    const ElementId f = field({.text = "Hi Ana,\nsee you at 5.\x1b[2J", .selection = Range16{3, 0}});
    desktop.addElement(f, {.role = "AXStaticText", .attributes = {{"AXValue", "Hi Ana,"}, {"AXTitle", "line"}}});
    EXPECT_EQ(probe("mail"), "• activating Mail — a background app reports a different tree\n" + kRule + "\n" +
                                 R"(APP      Mail  [com.apple.mail]
PROFILE  Mail → mode=Email target=unknown
FOCUSED  AXTextArea: accepted (editable role)
         AXValue="Hi Ana,
see you at 5.\u{1b}[2J" desc=-
)" + kRule + "\n" + R"(COMPOSER role=AXTextArea  desc=Message body  (0ms)
READ STRATEGY   axValue
AXVALUE         25 chars
SELECTED        0 chars ""
SEL RANGE composer  location 3, length 0  (caret only, nothing selected)
SEL RANGE focused   location 3, length 0  (caret only, nothing selected)
FULL VALUE      25 chars
QUOTE SPLIT     no boundary in the field — treated as one message
REPLY FRAGMENT  false   IS SELECTION  false
WOULD WRITE VIA replaceWholeField (Ctrl+A Ctrl+V)
PREFER CLIPBOARD false
EMPTY           false
DRAFT (25 chars):
  Hi Ana,
  see you at 5.\u{1b}[2J
HIDDEN CHARS    U+001B
CHILDREN
  AXStaticText title="line" value="Hi Ana,"
)" + kRule + "\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(desktop.requests(), std::vector<std::string>{"activate 101"});
    // Without the write switch the probe may bring the application forward, but the field keeps
    // its text, no key is sent and the log stays off.
    EXPECT_EQ(desktop.text(f), "Hi Ana,\nsee you at 5.\x1b[2J");
    EXPECT_TRUE(desktop.keyLog().empty());
    EXPECT_FALSE(Log::enabled());
}

TEST_F(FieldProbe, HiddenCharactersAndTheChildTree) {
    // A zero-width space follows the "a". It and the emoji are reported, while the tab, the line
    // feed and the ordinary spaces are not.
    const ElementId f = field({.text = "a​\tb\n c 😀 d"});
    ElementId deep = f;
    // Nests four groups, one more than the tree prints, so AXGroup3 must not appear.
    for (int level = 0; level < 4; ++level) deep = desktop.addElement(deep, {.role = "AXGroup" + std::to_string(level)});
    for (int i = 0; i < 44; ++i) desktop.addElement(f, {.role = "AXButton"});
    const auto out = probe("Mail");
    EXPECT_TRUE(has(out, "HIDDEN CHARS    U+200B U+1F600\n")) << out;
    const auto all = lines(out);
    const auto at = std::find(all.begin(), all.end(), "CHILDREN");
    ASSERT_NE(at, all.end());
    // Leaves out the heading and the closing rule, so that only tree lines are counted.
    const std::vector<std::string> tree(at + 1, all.end() - 1);
    ASSERT_EQ(tree.size(), 42u);  // 40 of the 45 children, and two levels below the first
    EXPECT_EQ(tree[0], "  AXGroup0");
    EXPECT_EQ(tree[1], "    AXGroup1");
    EXPECT_EQ(tree[2], "      AXGroup2");
    EXPECT_EQ(tree[3], "  AXButton");

    // With plain letters and a space the line still appears and says "none", which is different
    // from being left out.
    desktop.setText(f, "plain text");
    EXPECT_TRUE(has(probe("Mail"), "HIDDEN CHARS    none\n"));
}

TEST_F(FieldProbe, NoComposerEndsTheReport) {
    // A button gives the window content but nothing to write in, so the report ends at the
    // failure, without a closing rule.
    desktop.addElement(window, {.role = "AXButton"});
    const auto out = probe("Mail");
    EXPECT_TRUE(out.ends_with("FOCUSED  ✗ none reported\n✗ no composer found\n")) << out;
    EXPECT_EQ(status, 1);
}

TEST_F(FieldProbe, NoComposerNamesTheSwitchTheApplicationNeeds) {
    // The hint depends on the application's identifier. Firefox gets the bare message, which shows
    // that not every browser is told to restart with an option.
    const std::pair<std::string, std::string> cases[] = {
        {"com.google.Chrome", "\u2717 no composer found\n  this browser shows its pages only when started with "
                              "--force-renderer-accessibility: quit it and start it again with that option\n"},
        {"libreoffice-writer", "\u2717 no composer found\n  LibreOffice shows its documents only through its GTK 3 plugin: "
                               "install the package libreoffice-gtk3 and start it with SAL_USE_VCLPLUGIN=gtk3\n"},
        {"org.mozilla.firefox", "\u2717 no composer found\n"},
    };
    std::int32_t pid = 400;
    for (const auto& [bundle, ending] : cases) {
        // The pid in the name keeps each lookup apart; a shared name such as "Browser" would find
        // an earlier application again.
        desktop.addApp({++pid, bundle, "Browser" + std::to_string(pid)});
        desktop.addElement(desktop.addWindow(pid, {.title = "Page"}), {.role = "AXButton"});
        const auto out = probe("Browser" + std::to_string(pid));
        EXPECT_TRUE(out.ends_with(ending)) << out;
        EXPECT_EQ(status, 1);
    }
}

TEST_F(FieldProbe, WaitingForTheApplicationToComeForward) {
    field({.text = "hello there"});
    auto started = env.clockPtr()->monotonic();
    auto out = probe("Mail", {"--after", "3"});
    EXPECT_EQ(out, "• click into the text you were editing — waiting up to 3s for Mail to come forward\n"
                   "✗ Mail never came forward — nothing was measured\n");
    EXPECT_EQ(status, 1);
    // The whole wait is used up when Mail stays behind, measured on the virtual clock and so
    // without real delay.
    EXPECT_NEAR(virtualSeconds(started), 3.0, 1e-6);

    started = env.clockPtr()->monotonic();
    out = probe("Mail", {"--after", "2.9"});
    // The message shows 2.9 as 2 whole seconds, while the wait itself may last up to 2.9.
    EXPECT_TRUE(has(out, "waiting up to 2s for Mail")) << out;
    EXPECT_LE(virtualSeconds(started), 2.9 + 1e-6);
    // With "--after" the user is expected to bring the application forward, so the probe must not
    // have asked for it.
    EXPECT_TRUE(desktop.requests().empty());

    // Coming forward during the wait: the report follows.
    desktop.setFrontmostAt(Seconds(elapsed() + 1), kMail);
    // Mail comes forward one second into the five, and probing starts then instead of at the end
    // of the wait.
    out = probe("Mail", {"--after", "5"});
    EXPECT_TRUE(has(out, "• Mail is frontmost — probing now\n" + kRule + "\nAPP")) << out;
    EXPECT_EQ(status, 0);

    // A word or a number too large for whole seconds: the activation path.
    for (std::string value : {"soon", "1e300"}) {
        // The run before left Mail in front; another application has to be there again, or nothing
        // would need activating.
        desktop.setFrontmost(kOther);
        out = probe("Mail", {"--after", value});
        EXPECT_TRUE(out.starts_with("• activating Mail")) << value;
    }
    // One request for each of the two unusable values, and still none from the three waits above.
    EXPECT_EQ(desktop.requests().size(), 2u);
}


// --- the write experiments ----------------------------------------------------------------------

// The probe activates the application (1.2 s) and waits for its tree (0.15 s) before it locates
// the composer at once on the fixture; a value-set write lands at once, so this moment falls in the
// pause after the first write.
constexpr double kAfterFirstWrite = 1.35 + 0.45;

// Scripts what happens during a write. Changes are scheduled on the virtual clock before the probe
// starts and take effect inside its pauses, so the offsets depend on the lengths of those pauses.
class WriteExperiments : public FieldProbe {
protected:
    // Runs fn at that many virtual seconds after now.
    void in(double seconds, std::function<void()> fn) {
        // Counted from the moment of this call, so schedule right before the run it is aimed at.
        // The cast turns fractional seconds into the clock's own unit.
        env.clock().scheduler().scheduleEvent(
            env.clockPtr()->monotonic() + std::chrono::duration_cast<MonoTime::duration>(Seconds(seconds)), std::move(fn));
    }
    // The probe with "--write" or without it, always from another application in front, so that
    // every run brings Mail forward and its moments fall at the same times.
    std::string write(CommandLine::Args extra = {}, bool withWrite = true) {
        desktop.setFrontmost(kOther);
        return probe("Mail", extra, withWrite);
    }
    // Runs without the write switch, which shows that an experiment's own option is enough to make
    // it write.
    std::string experiment(CommandLine::Args extra) { return write(extra, false); }
    std::size_t count(std::string_view out, std::string_view part) const {
        std::size_t n = 0;
        for (auto at = out.find(part); at != std::string_view::npos; at = out.find(part, at + 1)) ++n;
        return n;
    }
};

TEST_F(WriteExperiments, OneCycleWritesTheMarkerAndPutsTheDraftBack) {
    const ElementId f = field({.text = "hello there"});
    const auto out = write();
    EXPECT_TRUE(has(out, "\nWRITE  via AXValue in ")) << out;
    EXPECT_TRUE(has(out, "ms \u2705\nRESTORE \u2705  field now: \"hello there\"\n" + kRule + "\n")) << out;
    // A single cycle has no cycle heading; the word appears when several are asked for.
    EXPECT_FALSE(has(out, "cycle"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(desktop.text(f), "hello there");
    EXPECT_TRUE(Log::enabled());

    // An empty field ends the report after the child tree: no marker is written, as there is no
    // draft to put back, and the status is still 0.
    desktop.setText(f, "");
    const auto empty = write();
    EXPECT_TRUE(empty.ends_with("EMPTY           true\nDRAFT (0 chars):\n  \nHIDDEN CHARS    none\nCHILDREN\n" + kRule + "\n"))
        << empty;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(desktop.text(f), "");
}

TEST_F(WriteExperiments, AFieldWhoseTextWasNotReadIsNeverWritten) {
    // The value stands for two paragraphs that show no text to accessibility.
    const std::string objects = "\uFFFC\n\uFFFC";
    const ElementId f = field({.text = objects});
    // Two text children that report no text, one for each object character in the value.
    for (int i = 0; i < 2; ++i) desktop.addElement(f, {.role = "AXTextField"});
    // The refusal has to hold for the plain write and for both experiments, since each would
    // replace content that the probe could not read and so could not put back.
    for (const CommandLine::Args& extra : {CommandLine::Args{}, {"--compare-flavours"}, {"--write-lines"}}) {
        const auto out = write(extra);
        EXPECT_TRUE(out.ends_with("\u2717 the field's text could not be read \u2014 nothing is written into it\n" + kRule + "\n"))
            << out;
        EXPECT_FALSE(has(out, "\nWRITE  ")) << out;
        EXPECT_EQ(status, 1);
        EXPECT_EQ(desktop.text(f), objects);
        // The unchanged text alone would not rule out a paste that failed, so the keys are checked
        // too.
        EXPECT_EQ(keysTo(kMail), 0u);
    }
}

TEST_F(WriteExperiments, CycleCount) {
    field({.text = "hello there"});
    auto out = write({"--cycles", "3"});
    EXPECT_EQ(count(out, "RESTORE \u2705"), 3u);
    // Each heading must be followed directly by its own write, so the cycles run in order and none
    // is skipped.
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(has(out, "\u2500\u2500 cycle " + std::to_string(i) + " of 3\nWRITE")) << out;
    // Zero, negative numbers, a doubled sign and a word all fall back to one cycle, printed
    // without a heading just like "1".
    for (std::string n : {"1", "0", "-2", "+-1", "many"}) {
        out = write({"--cycles", n});
        EXPECT_EQ(count(out, "RESTORE \u2705"), 1u) << n;
        EXPECT_FALSE(has(out, "cycle")) << n;
    }
}

TEST_F(WriteExperiments, AFailedRestoreStopsTheCycles) {
    const ElementId f = field({.text = "hello there"});
    // How long the report and one cycle take, to aim at the second cycle's last pause.
    auto started = env.clockPtr()->monotonic();
    // A trial run to measure the time. It puts the draft back, so the field starts the real run
    // unchanged.
    write();
    const double oneCycle = virtualSeconds(started);
    // One run is 1.35 s of preparation plus one cycle. If it took 3.35 s, a cycle would be 2 s,
    // the second would end at 5.35 s, and the change would come at 5 s, inside its last pause.
    in(oneCycle + (oneCycle - 1.35) - 0.35, [&] { desktop.setText(f, "hello"); });  // the user deleted a word
    const auto out = write({"--cycles", "3"});
    EXPECT_TRUE(has(out, "\u2500\u2500 cycle 2 of 3\n")) << out;
    // The field differs from the draft, so the probe reports both texts and stops at once instead
    // of writing over what the user just did.
    EXPECT_TRUE(has(out, "RESTORE \u26A0\uFE0F  field now: \"hello\"\n        expected: \"hello there\"\n"
                         "\u2717 stopped at cycle 2 \u2014 the field is not as it was, check it\n" + kRule + "\n"))
        << out;
    EXPECT_FALSE(has(out, "cycle 3 of 3"));
    EXPECT_EQ(status, 1);
}

// Finding the draft in the field is not enough for a restore to count. In the first case it stands
// beside the marker; in the second the draft "OK" is itself a part of the marker's text.
TEST_F(WriteExperiments, RestoreCountsOnlyWithoutTheMarker) {
    struct Case {
        std::string draft;
        FixtureDesktop::FieldBehaviour undo;  // how the field behaves from the undo on
    } cases[] = {
        {"hello there", {.ignoresValueSet = true, .pastesAtEnd = true}},  // the undo pastes beside the marker
        {"OK", {.ignoresValueSet = true, .ignoresPaste = true}},         // the undo does nothing
    };
    for (const auto& c : cases) {
        const ElementId f = field({.text = c.draft});
        // Applied after the first write has landed, so the marker gets in normally and only the
        // undo fails.
        in(kAfterFirstWrite, [&, f] { desktop.setBehaviour(f, c.undo); });
        const auto out = write();
        EXPECT_TRUE(has(out, "RESTORE \u26A0\uFE0F  field now: \"WRITEBACK OK ")) << out;
        EXPECT_TRUE(has(out, "\u2717 stopped at cycle 1 \u2014 the field is not as it was, check it\n")) << out;
        EXPECT_EQ(status, 1);
        // Removes the field, so the next case does not find two composers in the window.
        desktop.destroy(f);
    }
}

TEST_F(WriteExperiments, RestoreToleratesATrimmedLineFeedAndALeadingPlaceholder) {
    // The draft ends in a line feed. The first text has lost it; the second has the field's
    // placeholder glued in front. Both must still pass as restored.
    for (std::string after : {"hello there", "Message bodyhello there\n"}) {
        const ElementId f = field({.text = "hello there\n"});
        auto started = env.clockPtr()->monotonic();
        write();
        const double run = virtualSeconds(started);
        // Aimed at the last pause, 0.35 s before the end as measured by the trial run, so the
        // changed text is what the final check reads.
        in(run - 0.35, [&, f] { desktop.setText(f, after); });
        const auto out = write();
        EXPECT_TRUE(has(out, "RESTORE \u2705  field now: " + text::debugQuoted(after))) << out;
        EXPECT_EQ(status, 0);
        desktop.destroy(f);
    }
}

TEST_F(WriteExperiments, TheUndoNeverTypesIntoAnotherApplication) {
    const ElementId f = field({.text = "hello there"});
    // Gives the other application a focused field, so that stray keys would have somewhere to
    // land.
    desktop.focus(desktop.addTextField(desktop.addWindow(kOther, {.title = "Other"}), {.text = "someone else's text"}));
    // From here on the field ignores a direct value, which leaves the undo just the keyboard
    // route, while another application has come to the front. The undo must then fail and say so
    // instead of typing.
    in(kAfterFirstWrite, [&] {
        desktop.setBehaviour(f, {.ignoresValueSet = true});
        desktop.setFrontmost(kOther);
    });
    const auto out = write();
    EXPECT_TRUE(has(out, "RESTORE \u26A0\uFE0F")) << out;
    EXPECT_EQ(status, 1);
    EXPECT_EQ(keysTo(kOther), 0u);
}

TEST_F(WriteExperiments, CompareFlavours) {
    const ElementId f = field({.text = "hello there"});
    auto out = experiment({"--compare-flavours"});
    // Three verdicts, one for each flavour tried, and each must find the original gone.
    EXPECT_EQ(count(out, "\u2705 original gone \u2014 this flavour REPLACES"), 3u) << out;
    EXPECT_TRUE(has(out, "plain single line \u2705 original gone")) << out;
    EXPECT_TRUE(has(out, "                   field now: \"PLAIN one\\n\\nPLAIN two\"\n")) << out;
    EXPECT_TRUE(out.ends_with("original restored to: \"hello there\"\n" + kRule + "\n")) << out;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(desktop.text(f), "hello there");

    // A field that appends what is pasted: the draft survives every flavour, and the writes the
    // writer gives up on are reported before their verdict.
    desktop.setBehaviour(f, {.ignoresValueSet = true, .pastesAtEnd = true});
    out = experiment({"--compare-flavours"});
    EXPECT_TRUE(has(out, "write threw: ")) << out;
    EXPECT_EQ(count(out, "\u274C original survived \u2014 this flavour ADDS"), 3u) << out;
    EXPECT_TRUE(has(out, "original restored to: ")) << out;
    // Finding that a flavour adds is a result of the measurement and not a failure, so the status
    // stays 0.
    EXPECT_EQ(status, 0);
}

TEST_F(WriteExperiments, ParagraphBreaks) {
    const ElementId f = field({.text = "hello there"});
    auto out = experiment({"--write-lines"});
    // Three paragraphs are joined by two blank lines, and each blank line takes two line feeds,
    // hence 2 blank lines and 4 newlines.
    EXPECT_TRUE(has(out, "SENT     \"alpha one\\n\\nbeta two\\n\\ngamma three\"\n"
                         "LANDED   \"alpha one\\n\\nbeta two\\n\\ngamma three\"\n"
                         "via AXValue  \u00B7  blank lines sent 2, landed 2  \u00B7  newlines landed 4\n"
                         "\u2705 this app keeps paragraph breaks\n" + kRule + "\n"))
        << out;
    EXPECT_EQ(desktop.text(f), "hello there");
    EXPECT_TRUE(Log::enabled());

    // Flattens the text in the pause between the write and the reading, as an application that
    // drops line breaks would; both counts of what landed fall to 0.
    in(kAfterFirstWrite, [&] { desktop.setText(f, "alpha one beta two gamma three"); });
    out = experiment({"--write-lines"});
    EXPECT_TRUE(has(out, "blank lines sent 2, landed 0  \u00B7  newlines landed 0\n"
                         "\u274C this app flattens paragraph breaks on write\n")) << out;

    // Neither the direct value nor the paste works now, so the write itself fails. The experiment
    // reports that, closes with its rule and still ends with status 0.
    desktop.setBehaviour(f, {.ignoresValueSet = true, .ignoresPaste = true});
    out = experiment({"--write-lines"});
    EXPECT_TRUE(has(out, kRule + "\nWRITE  \u2717 ")) << out;
    EXPECT_TRUE(out.ends_with(kRule + "\n"));
    EXPECT_EQ(status, 0);
}

TEST_F(WriteExperiments, SelectAllTest) {
    const ElementId f = field({.text = "hello there"});
    // The write switch is on as well, yet the selection test takes the place of the write cycle.
    auto out = write({"--select-test"});
    EXPECT_TRUE(has(out, "EXPOSES AXSelectedText  true\nDRAFT             11 chars\nSELECTED composer 11 chars\n"
                         "SELECTED focused  11 chars  role=AXTextArea\n"
                         "\u2705 one Ctrl+A covers the draft \u2014 a paste will replace it\n"
                         "   selected head: \"hello there\"\n" + kRule + "\n"))
        << out;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(desktop.text(f), "hello there");  // nothing written
    const auto keys = desktop.keyLog();
    // Exactly one key event, Select All, marked as the program's own and sent to Mail. A second
    // one could hide an application that needs two presses to select everything.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].keyCode, KeyCode::a);
    EXPECT_EQ(keys[0].flags, KeyFlag::command);
    EXPECT_TRUE(keys[0].isOwn);
    EXPECT_EQ(keys[0].pid, kMail);
    // The trail notes the key together with the source file that sent it, so a key can be traced
    // back to the probe.
    EXPECT_TRUE(has(Trail::text(), "sent \u2318A from ")) << Trail::text();
    EXPECT_TRUE(has(Trail::text(), "ProbeExperiments.cpp:")) << Trail::text();

    // The composer reports no selection; the element in focus after the ⌘A holds a part.
    desktop.setBehaviour(f, {.reportsNoSelection = true});
    const ElementId other = desktop.addTextField(window, {.text = "hello there", .placeholder = "x"});
    // Falls 0.1 s after the preparation ends, between the key and the reading of the selection.
    // The new focus holds 5 of the 11 characters, which is the partial selection the verdict must
    // report.
    in(1.35 + 0.1, [&] {
        desktop.focus(other);
        desktop.setText(other, "hello there", Range16{0, 5});
    });
    out = experiment({"--select-test"});
    EXPECT_TRUE(has(out, "SELECTED composer not reported\nSELECTED focused  5 chars  role=AXTextArea\n"
                         "\u274C one Ctrl+A covers only 5 of 11 chars \u2014 a paste replaces part and leaves the rest\n"
                         "   selected head: \"hello\"\n"))
        << out;

    // The application left the front before the test.
    desktop.focus(f);
    // At 1.3 s the application is already activated but the 0.15 s wait for its tree is still
    // running. The report is printed, then the test refuses to send its key.
    in(1.3, [&] { desktop.setFrontmost(kOther); });
    out = experiment({"--select-test"});
    EXPECT_TRUE(out.ends_with(kRule + "\n\u2717 Mail is not frontmost\n")) << out;
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace scrivlet
