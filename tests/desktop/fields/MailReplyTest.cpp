// Mail replies as people write them, in the shapes the mail client and web mail show over AT-SPI:
// the user's words above or below the quoted thread, a signature, several paragraphs with empty
// ones between, a plain-text body whose quote and signature are embedded objects. The draft is
// the user's words alone; the write and the undo touch nothing else, byte for byte; the user's
// clipboard comes back; a field that cannot be written exactly is refused before anything is sent.
#include <gtest/gtest.h>

#include "RichFieldTest.h"
#include "core/foundation/AppProfiles.h"
#include "core/text/Unicode.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/SyntheticKeys.h"
#include "desktop/fields/TextWriter.h"
#include "platform/Pasteboard.h"

namespace scrivlet {
namespace {

namespace PasteboardType = platform::PasteboardType;
using platform::Seconds;
using platform::fixture::ElementId;
using platform::fixture::FixtureDesktop;

constexpr std::int32_t kMailPid = 4501;
const std::string kEmbedded = "\uFFFC";

// The mail client's quote: its cite prefix and the quoted message in a block quote.
const std::string kMailCite =
    "<div class=\"moz-cite-prefix\">On 14/12/2026 09:12, Sam Ortiz wrote:<br></div>"
    "<blockquote type=\"cite\"><p>Can you make the review on Thursday? The room is booked.</p><p>Sam</p></blockquote>";
const std::string kMailSignature = "<pre class=\"moz-signature\">-- <br>Ana Ruiz<br>Acme</pre>";
// The same as the mail client's compose window shows them over AT-SPI: the cite prefix a plain
// division, the quoted plain-text message one preformatted block in the block quote, ending in an
// empty line, and the signature one preformatted block.
const std::string kRecordedCite =
    "<div>On 12/14/26 09:12, Sam Ortiz wrote:<br></div><blockquote type=\"cite\"><pre>Can you make the review on "
    "Thursday?<br>The room is booked.<br><br>Sam<br></pre></blockquote>";
const std::string kRecordedSignature = "<pre>-- <br>Ana Ruiz<br>Acme</pre>";
// Web mail's quote: an attribution and a block quote inside one division.
const std::string kWebMailQuote =
    "<div class=\"gmail_quote\"><div class=\"gmail_attr\">On Mon, 14 Dec 2026 at 09:12, Sam Ortiz &lt;sam@example.org&gt; "
    "wrote:<br></div><blockquote class=\"gmail_quote\" style=\"margin:0 0 0 .8ex;border-left:1px #ccc solid\"><div>Can you "
    "make the review on Thursday?</div></blockquote></div>";

// Web mail's signature: a division its class marks, with no "--" line above it.
const std::string kWebMailSignature = "<div class=\"gmail_signature\">Ana Ruiz<br>Acme</div>";

class MailReply : public testing::RichFieldTest {
protected:
    MailReply()
        : RichFieldTest({kMailPid, "org.mozilla.Thunderbird", "Mail", "Re: review"},
                        AppProfiles::byBundle().at("org.mozilla.Thunderbird")) {}
    // The rewrite as the session hands it to the writer: the Markdown the model writes.
    TextWriter::Result write(const Composer& c, std::string_view rewrite) {
        return TextWriter::write(rewrite, c, c.originalFullValue, target);
    }
};

// A reply read as its blocks: wherever the user's words stand, they are the draft, the write
// replaces their blocks alone and the undo puts them back; the thread and the signature read
// the same before, after the write and after the undo.
TEST_F(MailReply, TheUsersBlocksAreWrittenAndUndoneWhereverTheyStand) {
    const std::string mine = "<p>sounds good, i will join on thursday</p>";
    const std::string rewritten = "<p>Sounds good, I will join on Thursday.</p>";
    const std::string three = "<p>hi sam,</p><p><br></p><p>sounds good, i will join on thursday</p><p><br></p><p>thanks</p>";
    const struct {
        const char* name;
        std::string before, mine, after;
        std::string draft, rewrite, rewritten;
        const char* role = "AXTextArea";
        FixtureDesktop::FieldBehaviour behaviour = {};
    } cases[] = {
        {"below the quote", kMailCite, mine, "", "sounds good, i will join on thursday", "Sounds good, I will join on Thursday.",
         rewritten},
        {"below the quote, a signature below", kMailCite, mine, kMailSignature, "sounds good, i will join on thursday",
         "Sounds good, I will join on Thursday.", rewritten},
        {"above a signature above the quote", "", mine, kMailSignature + kMailCite, "sounds good, i will join on thursday",
         "Sounds good, I will join on Thursday.", rewritten},
        // The editor's paragraph key stops at every empty paragraph as well.
        {"three paragraphs above the quote", "", three, kMailCite, "hi sam,\n\nsounds good, i will join on thursday\n\nthanks",
         "Hi Sam,\n\nSounds good, I will join on Thursday.\n\nThanks",
         "<p>Hi Sam,</p><p><br></p><p>Sounds good, I will join on Thursday.</p><p><br></p><p>Thanks</p>", "AXTextArea",
         {.paragraphStepsStopAtEmptyLines = true}},
        {"three paragraphs below the quote", kMailCite, three, kMailSignature, "hi sam,\n\nsounds good, i will join on thursday\n\nthanks",
         "Hi Sam,\n\nSounds good, I will join on Thursday.\n\nThanks",
         "<p>Hi Sam,</p><p><br></p><p>Sounds good, I will join on Thursday.</p><p><br></p><p>Thanks</p>", "AXTextArea",
         {.paragraphStepsStopAtEmptyLines = true}},
        {"recorded: below the quote", kRecordedCite, mine, "", "sounds good, i will join on thursday",
         "Sounds good, I will join on Thursday.", rewritten},
        {"recorded: below the quote, a signature below", kRecordedCite, mine, kRecordedSignature,
         "sounds good, i will join on thursday", "Sounds good, I will join on Thursday.", rewritten},
        // The user pressed Return after their words: an empty paragraph ends the body.
        {"recorded: below the quote, an empty line below", kRecordedCite, mine + "<p><br></p>", "",
         "sounds good, i will join on thursday", "Sounds good, I will join on Thursday.", rewritten},
        // Pasted over whole paragraphs, words after the last block stay outside any block, beside
        // the quote: every line goes as a paragraph.
        {"recorded: three paragraphs above the quote", "", three, kRecordedCite,
         "hi sam,\n\nsounds good, i will join on thursday\n\nthanks", "Hi Sam,\n\nSounds good, I will join on Thursday.\n\nThanks",
         "<p>Hi Sam,</p><p><br></p><p>Sounds good, I will join on Thursday.</p><p><br></p><p>Thanks</p>", "AXTextArea",
         {.paragraphStepsStopAtEmptyLines = true, .bareWordsStayOutsideBlocks = true}},
        {"recorded: above the quote, a signature below it", "", mine, kRecordedCite + kRecordedSignature,
         "sounds good, i will join on thursday", "Sounds good, I will join on Thursday.", rewritten},
        // A busy editor answers each copy key well after the key: no step is taken before the
        // copy of the last one came, so the selection stops at the user's words.
        {"above the quote, copies answered late", "", mine, kMailCite, "sounds good, i will join on thursday",
         "Sounds good, I will join on Thursday.", rewritten, "AXTextArea", {.copyDelay = Seconds(0.8)}},
        {"three paragraphs below the quote, copies answered late", kMailCite, three, kMailSignature,
         "hi sam,\n\nsounds good, i will join on thursday\n\nthanks", "Hi Sam,\n\nSounds good, I will join on Thursday.\n\nThanks",
         "<p>Hi Sam,</p><p><br></p><p>Sounds good, I will join on Thursday.</p><p><br></p><p>Thanks</p>", "AXTextArea",
         {.copyDelay = Seconds(0.8), .paragraphStepsStopAtEmptyLines = true}},
        {"web mail above its quote", "", "<div>hi sam,</div><div>sounds good, i will join on thursday</div>", kWebMailQuote,
         "hi sam,\nsounds good, i will join on thursday", "Hi Sam,\nSounds good, I will join on Thursday.",
         "<div>Hi Sam,</div><div>Sounds good, I will join on Thursday.</div>", "AXGroup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto behaviour = c.behaviour;
        behaviour.paragraphObjects = true;
        const ElementId body = desktop.addTextField(
            window, {.role = c.role, .valueSettable = false, .editable = true, .html = c.before + c.mine + c.after,
                     .behaviour = behaviour});
        desktop.focus(body);
        const std::string whole = blocks(body);
        const auto composer = describe(body);
        ASSERT_TRUE(composer);
        ASSERT_FALSE(composer->unreadable);
        EXPECT_TRUE(composer->isReplyFragment());
        EXPECT_EQ(composer->draft, c.draft);
        EXPECT_EQ(composer->quotedThread.find("Can you make the review on Thursday?") != std::string::npos, true);
        EXPECT_EQ(composer->formattedDraft.value_or("").find("Sam Ortiz"), std::string::npos);  // the thread is not sent

        // The user's blocks as they read inside the whole: the rest must read the same after.
        const auto at = whole.find(composer->originalHTML.value_or("\x01"));
        ASSERT_NE(at, std::string::npos) << whole;
        const std::string expected = whole.substr(0, at) + c.rewritten + whole.substr(at + composer->originalHTML->size());
        expectWrittenAndUndone(body, *composer, c.rewrite, expected, whole);
        EXPECT_TRUE(logged("reply-top write verified: thread untouched"));
        desktop.destroy(body);
    }
}

// A signature block that web mail marks by its class is never the draft: not sent, not written,
// back as it was after the undo; also on a page not known as mail, and with no quote below it.
TEST_F(MailReply, AWebMailSignatureIsNeverPartOfTheDraft) {
    const std::string mine = "<div>hi sam,</div><div>sounds good, i will join on thursday</div>";
    const struct {
        const char* name;
        std::string html;
        RewriteMode mode;
    } cases[] = {
        {"above the signature and the quote", mine + "<br>" + kWebMailSignature + kWebMailQuote, RewriteMode::email},
        {"above the signature, a page not known as mail", mine + kWebMailSignature, RewriteMode::chat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        profile = testing::testProfile("com.google.Chrome", c.mode);
        const ElementId body = desktop.addTextField(window, {.role = "AXGroup", .valueSettable = false, .editable = true,
                                                             .html = c.html, .behaviour = {.paragraphObjects = true}});
        desktop.focus(body);
        const std::string whole = blocks(body);
        const auto composer = describe(body);
        ASSERT_TRUE(composer);
        ASSERT_FALSE(composer->unreadable);
        EXPECT_EQ(composer->draft, "hi sam,\nsounds good, i will join on thursday");
        EXPECT_EQ(composer->formattedDraft.value_or("").find("Ana Ruiz"), std::string::npos);
        const auto at = whole.find(composer->originalHTML.value_or("\x01"));
        ASSERT_NE(at, std::string::npos) << whole;
        const std::string expected = whole.substr(0, at) + "<div>Hi Sam,</div><div>Sounds good, I will join on Thursday.</div>" +
                                     whole.substr(at + composer->originalHTML->size());
        const auto written = write(*composer, "Hi Sam,\nSounds good, I will join on Thursday.");
        EXPECT_EQ(blocks(body), expected);
        EXPECT_NE(blocks(body).find("Ana Ruiz<br>Acme"), std::string::npos);
        EXPECT_TRUE(TextWriter::revert(written.before, *composer, target));
        EXPECT_EQ(blocks(body), whole);
        env.advance(Seconds(30));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
        desktop.destroy(body);
    }
}

// A write whose paste took more than the user's part is taken back with the editor's own undo,
// which puts every block back as it was, before the failure is told; the signature is whole.
TEST_F(MailReply, ARefusedWriteLeavesTheFieldExactlyAsItWas) {
    const ElementId body = desktop.addTextField(
        window, {.role = "AXTextArea", .valueSettable = false, .editable = true,
                 .html = "<p>sounds good, i will join on thursday</p>" + kMailSignature + kMailCite,
                 .behaviour = {.pastesOverAll = true, .paragraphObjects = true, .undoes = true}});
    desktop.focus(body);
    const std::string whole = blocks(body);
    const auto composer = describe(body);
    ASSERT_TRUE(composer);
    EXPECT_THROW(write(*composer, "Sounds good, I will join on Thursday."), TextWriter::WriteException);
    EXPECT_TRUE(logged("the application's own undo put the field back as it was read"));
    EXPECT_EQ(blocks(body), whole);
    env.advance(Seconds(30));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

// A body whose quote went missing after the write (the user cut it, or the editor lost it): a
// paste of the body's text would put the quote back as bare paragraphs and the signature as
// plain lines. The undo leaves the field as it is and hands the user's words over on the
// clipboard, saying so, for 30 s.
TEST_F(MailReply, AnUndoThatCannotPutTheQuotesBlocksBackHandsTheDraftOver) {
    const ElementId body = desktop.addTextField(
        window, {.role = "AXTextArea", .valueSettable = false, .editable = true,
                 .html = kMailCite + "<p>sounds good, i will join on thursday</p>" + kMailSignature,
                 .behaviour = {.paragraphObjects = true}});
    desktop.focus(body);
    const auto composer = describe(body);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(ComposerLocator::readAsBlocks(*composer));
    const auto written = write(*composer, "Sounds good, I will join on Thursday.");
    env.advance(Seconds(30));
    // The user empties the body and types again.
    Keys::tap(Keys::Code::a, {.command = true});
    platform::Pasteboard::current()->clear();
    platform::Pasteboard::current()->writeItems({{{std::string(PasteboardType::html), testing::bytes("<p>see you then</p>")},
                                                  {std::string(PasteboardType::plainText), testing::bytes("see you then")}}});
    Keys::tap(Keys::Code::v, {.command = true});
    const std::string damaged = blocks(body);
    ASSERT_EQ(damaged, "<p>see you then</p>");
    userCopied(testing::kUsersClipboard);

    EXPECT_EQ(TextWriter::revertReported(written.before, *composer, target), TextWriter::Reverted::onClipboard);
    EXPECT_TRUE(logged("the thread is missing from the field, and its blocks cannot be put back from the text"));
    EXPECT_EQ(blocks(body), damaged);
    EXPECT_EQ(clipboard(), "sounds good, i will join on thursday");
    env.advance(Seconds(31));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

// The user's words on both sides of a quote: no one selection holds them, so the field is refused
// with a message that says why, before anything is sent.
TEST_F(MailReply, WordsOnBothSidesOfAQuoteAreRefusedWithAReason) {
    profile = testing::testProfile("com.google.Chrome", RewriteMode::email);
    const ElementId body = desktop.addTextField(
        window, {.role = "AXGroup", .valueSettable = false, .editable = true,
                 .html = "<p>see below</p><blockquote><p>can you make it?</p></blockquote><p>yes i can</p>",
                 .behaviour = {.paragraphObjects = true}});
    desktop.focus(body);
    const auto composer = describe(body);
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->unreadable);
    EXPECT_EQ(composer->draft, "");
    ASSERT_TRUE(composer->refusal);
    EXPECT_NE(composer->refusal->find("more than one place"), std::string::npos);
}

// A plain-text body: its words are the field's own text and the quote and the signature embedded
// objects, or quote and signature written out as lines. The user's words alone are selected and
// replaced; the undo puts them back; the objects and the thread's lines stay where they were.
// Where the application tells which element each object is, the quote's words are read from it
// as what the reply answers, never as the draft.
TEST_F(MailReply, APlainTextReplyReplacesTheUsersLinesAlone) {
    // As the mail client's plain-text compose window gives its objects: the attribution and the
    // signature divisions, the quote's lines one run between them.
    const std::string attribution = "On 12/14/26 09:12, Sam Ortiz wrote:";
    const std::string quote = "> Can you make the review on Thursday?\n> The room is booked.\n>\n> Sam";
    const std::string signature = "-- \nAna Ruiz\nAcme";
    const struct {
        const char* name;
        std::string before, mine, after;
        std::vector<std::string> objects;  // the elements the object characters stand for, in order
        std::string thread;                // what the reply is told it answers ("": nothing)
    } cases[] = {
        {"above a quote and a signature shown as objects", "", "sounds good, i will join on thursday",
         "\n" + kEmbedded + "\n" + kEmbedded, {}, ""},
        {"below the quote, the signature below", kEmbedded + "\n\n", "sounds good, i will join on thursday",
         "\n\n" + kEmbedded, {}, ""},
        // As the mail client's plain-text compose window shows them: the attribution, the quote
        // and the signature each an object, the objects beside the words with no line between.
        {"recorded: above the quote and the signature", "", "sounds good, i will join on thursday",
         "\n\n" + kEmbedded + kEmbedded + "\n" + kEmbedded + "\n", {attribution, quote, signature},
         attribution + "\n" + quote},
        {"recorded: right after the quote's objects", kEmbedded + kEmbedded, "sounds good, i will join on thursday", "",
         {attribution, quote}, attribution + "\n" + quote},
        {"below a written-out quote, above a signature", "On 14/12/2026 09:12, Sam Ortiz wrote:\n> can you make it?\n> Sam\n\n",
         "sounds good, i will join on thursday", "\n\n-- \nAna Ruiz", {},
         "On 14/12/2026 09:12, Sam Ortiz wrote:\n> can you make it?\n> Sam"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = c.before + c.mine + c.after;
        const ElementId body = desktop.addTextField(window, {.role = "AXTextArea", .text = whole});
        for (const auto& object : c.objects) desktop.addTextField(body, {.role = "AXGroup", .text = object, .object = true});
        desktop.focus(body);
        const auto composer = describe(body);
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->draft, c.mine);
        EXPECT_TRUE(composer->pasteOnly());
        EXPECT_EQ(text::trimEnd(composer->quotedThread), c.thread);
        EXPECT_EQ(composer->correspondent, c.thread.empty() ? std::nullopt : std::optional<std::string>("Sam"));
        const auto written = write(*composer, "Sounds good, I will join on Thursday.");
        EXPECT_EQ(desktop.text(body), c.before + "Sounds good, I will join on Thursday." + c.after);
        EXPECT_TRUE(TextWriter::revert(written.before, *composer, target));
        EXPECT_EQ(desktop.text(body), whole);
        env.advance(Seconds(30));
        EXPECT_EQ(clipboard(), "the user's own clipboard");
        desktop.destroy(body);
    }
}

// A select-all that takes in an embedded object took more than the draft's words: nothing is
// pasted, the field keeps its quote and signature, and the user's clipboard comes back.
TEST_F(MailReply, ASelectAllThatTakesAnObjectIsNotTheDraft) {
    const std::string whole = "Sounds good, I will join on Thursday\n" + kEmbedded + "\n" + kEmbedded;
    const ElementId body = desktop.addTextField(window, {.role = "AXTextArea", .text = whole, .valueSettable = false});
    desktop.focus(body);
    // The field as a reading that took its words for the whole draft would have it.
    Composer c(std::make_shared<AXRef>(handle(body)), "AXTextArea", std::nullopt);
    c.draft = "Sounds good, I will join on Thursday";
    c.originalFullValue = c.draft;
    c.become(FieldKind::blockField);
    c.wantsRichText = true;
    EXPECT_THROW(TextWriter::write("Sounds good, I will join on Thursday.\nSee you there.", c, c.draft, target),
                 TextWriter::WriteException);
    EXPECT_TRUE(logged("with embedded objects, not the 36 chars of the draft — not pasting"));
    EXPECT_EQ(desktop.text(body), whole);
    env.advance(Seconds(30));
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

// A forward with the focus in its address line: the focused line is what the user writes in, so
// the run stops there, naming it, and the message body below is not read in its place.
TEST_F(MailReply, AFocusedAddressLineStopsTheRunNamingIt) {
    const ElementId to = desktop.addTextField(window, {.role = "AXTextField", .text = "ana@example.org",
                                                       .attributes = {{"AXDescription", "To"}}, .editable = true});
    desktop.addTextField(window, {.role = "AXTextArea", .text = "---------- Forwarded message ---------\nFrom: Sam\n\nthe plan",
                                  .attributes = {{"AXDescription", "Message body"}}});
    desktop.focus(to);
    const auto keysBefore = desktop.keyLog().size();
    const auto composer = ComposerLocator(true).locate(kMailPid, profile);
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->unreadable);
    EXPECT_EQ(composer->draft, "");
    ASSERT_TRUE(composer->refusal);
    EXPECT_NE(composer->refusal->find("the To field"), std::string::npos) << *composer->refusal;
    EXPECT_EQ(desktop.keyLog().size(), keysBefore);
    EXPECT_EQ(clipboard(), "the user's own clipboard");
}

}  // namespace
}  // namespace scrivlet
