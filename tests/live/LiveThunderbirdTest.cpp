// The mail client's replies and forwards rewritten in the running session, as a user makes them:
// a message opened, Ctrl+R (or Ctrl+L), the user's words typed, the right Control tapped twice and
// the service stand-in answering the rewrite. HTML and plain-text compose, the reply above or below
// the quote, with and without a signature. The draft sent is the user's words alone; the write
// leaves everything around them byte for byte; Esc gives back exactly the body the user had; the
// clipboard and PRIMARY are the user's again. A forward typed in its To line is refused naming it,
// with the body and the clipboard untouched. Runs when the mail client is installed, else skips.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "LiveApps.h"
#include "LiveSession.h"
#include "MailProfile.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"

namespace scrivlet::live {
namespace {

namespace fs = std::filesystem;
using proxy::Reply;

constexpr const char* kProgram = "/usr/bin/thunderbird";
const std::string kUsersClipboard = "what the user copied before";
const std::string kEarlierPrimary = "a line the user selected in another window";

const char* const kMessage =
    "From: Sam Ortiz <sam@example.org>\r\nTo: Test <test@example.com>\r\nSubject: review\r\n"
    "Date: Mon, 14 Dec 2026 09:12:00 +0000\r\nMessage-ID: <review@example.org>\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n\r\n"
    "can you make the review on thursday?\r\nthe room is booked.\r\n\r\nsam\r\n";

struct Shape {
    const char* name;
    bool html;        // HTML compose, else plain text
    bool onTop;       // the reply starts above the quote
    bool signature;   // a signature on replies
    std::vector<std::string> lines;  // what the user types, a Return after each but the last
    std::string rewrite;             // the stand-in's answer
};

const std::vector<Shape> kShapes = {
    {"html below the quote", true, false, false, {"sounds good, i will join on thursday"},
     "Sounds good, I will join on Thursday."},
    {"html below the quote, signature", true, false, true, {"sounds good, i will join on thursday"},
     "Sounds good, I will join on Thursday."},
    // Return pressed after the words: an empty paragraph ends the body.
    {"html below the quote, an empty line below", true, false, false, {"sounds good, i will join on thursday", ""},
     "Sounds good, I will join on Thursday."},
    {"html above the quote", true, true, false, {"sounds good, i will join on thursday"},
     "Sounds good, I will join on Thursday."},
    {"html above the quote, signature", true, true, true, {"sounds good, i will join on thursday"},
     "Sounds good, I will join on Thursday."},
    {"html three paragraphs above the quote", true, true, false,
     {"hi sam,", "", "sounds good, i will join on thursday", "", "thanks"},
     "Hi Sam,\n\nSounds good, I will join on Thursday.\n\nThanks"},
    {"plain text above the quote, signature", false, true, true, {"sounds good, i will join on thursday"},
     "Sounds good, I will join on Thursday."},
    {"plain text below the quote", false, false, false, {"sounds good, i will join on thursday"},
     "Sounds good, I will join on Thursday."},
    {"plain text below the quote, signature", false, false, true, {"sounds good, i will join on thursday"},
     "Sounds good, I will join on Thursday."},
};

class LiveThunderbird : public LiveSession {
protected:
    LiveThunderbird() : LiveSession("live_thunderbird") {}

    void SetUp() override {
        if (!fs::exists(kProgram)) GTEST_SKIP() << kProgram << " is not installed";
        LiveSession::SetUp();
    }
    void TearDown() override {
        if (!fs::exists(kProgram)) return;
        clipboardHolder.reset();
        primaryHolder.reset();
        endSession();
        mail.reset();
        LiveSession::TearDown();
    }

    // The mail client on a profile of its own with these preferences, showing the message.
    void openMessage(const std::string& name, const std::string& prefs) {
        mail.reset();
        const fs::path folder = dir / name;
        fs::create_directories(folder / "profile");
        writeLocalMailProfile((folder / "profile").string());
        std::ofstream(folder / "profile" / "user.js", std::ios::app) << prefs;
        std::ofstream(folder / "message.eml") << kMessage;
        mail = BackgroundTool::start({"env", "GNOME_ACCESSIBILITY=1", "MOZ_CRASHREPORTER_DISABLE=1", kProgram, "--profile",
                                      (folder / "profile").string(), (folder / "message.eml").string()});
        ASSERT_TRUE(mail);
    }
    // The compose window opened from the message by `key`, asked again until it shows; its body
    // once it holds the quoted message. The message window of a mail client starting beside other
    // applications on a busy machine can take two minutes to show.
    // The key is pressed again only once a loaded client has had 20 s to answer the last press: a
    // second window would take the typing while the test reads the first.
    void compose(const char* key) {
        const auto composeWindows = [] { return windowsNamed("^(Write|Fwd|Re):"); };
        ASSERT_TRUE(turnUntil(
            [&] {
                runTool({"xdotool", "search", "--name", "^review", "windowactivate", "--sync", "key", key});
                return turnUntil([&] { return composeWindows() > 0; }, 20);
            },
            240));
        turnUntil([] { return false; }, 1);
        ASSERT_EQ(composeWindows(), 1) << "the mail client opened more than one compose window";
        ASSERT_TRUE(turnUntil([&] { return (body = part("AXWebArea", "Message body")).has_value(); }, 90));
        ASSERT_TRUE(turnUntil([&] { return snapshot().find("the room is booked") != std::string::npos; }, 30)) << snapshot();
    }
    std::optional<platform::AXElement> part(const char* role, const std::string& title) {
        const auto app = accessibility()->application(mail->pid());
        if (!app) return std::nullopt;
        return findElement(app, [&](const platform::AXElement& e) {
            return AX::role(e) == role && AX::string(e, "AXTitle").value_or("").starts_with(title);
        });
    }
    // The body as the user would save it: its blocks' HTML, and its text with every embedded
    // object (a plain-text quote or signature) shown as the text the object holds.
    std::string snapshot() {
        if (!body) return {};
        return ComposerLocator::descendantBlocks(*body, 8000, true).html + "\n---\n" + ComposerLocator::descendantText(*body, 8000);
    }
    // The body's tree, for the record: role, tag and text of each element.
    std::string tree() {
        std::ostringstream out;
        std::function<void(const platform::AXElement&, int)> walk = [&](const platform::AXElement& e, int depth) {
            if (depth > 12) return;
            std::string value = AX::string(e, "AXValue").value_or("");
            for (auto& ch : value)
                if (ch == '\n') ch = '|';
            out << std::string(depth * 2, ' ') << AX::role(e) << " tag=" << AX::string(e, "AXTag").value_or("")
                << " title=\"" << AX::string(e, "AXTitle").value_or("") << "\" value=\"" << value.substr(0, 160) << "\"\n";
            for (const auto& child : accessibility()->children(e)) walk(child, depth + 1);
        };
        if (body) walk(*body, 0);
        return out.str();
    }
    void typeLines(const std::vector<std::string>& lines) {
        // Into the compose window, which a busy desktop may not have raised yet when it listed it.
        runTool({"xdotool", "search", "--name", "^(Write|Fwd|Re):", "windowactivate", "--sync"});
        // And once the body has the keyboard: a busy mail client puts the focus there a while after
        // the window shows, and keys typed before then go to the address line.
        EXPECT_TRUE(turnUntil([&] { return focusInBody(); }, 60)) << "the message body never took the focus";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].empty()) typeLine(lines[i]);
            if (i + 1 < lines.size()) runTool({"xdotool", "key", "Return"});
        }
    }
    // One line, seen in the body before the next key: a loaded desktop now and then loses a typed
    // letter ("thusday"), and the line is then typed again over itself.
    void typeLine(const std::string& line) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) runTool({"xdotool", "key", "Home", "shift+End"});
            runTool({"xdotool", "type", "--delay", "30", line});
            if (turnUntil([&] { return snapshot().find(line) != std::string::npos; }, 20)) return;
        }
    }
    // Whether the application's focused element is the message body or inside it.
    bool focusInBody() { return body && focusWithin(mail->pid(), *body); }
    // The user's clipboard and an earlier selection of another window, both served on.
    void holdUsersSelections() {
        clipboardHolder = xclipIn("UTF8_STRING", kUsersClipboard);
        primaryHolder = xclipIn("UTF8_STRING", kEarlierPrimary, "primary");
        ASSERT_TRUE(turnUntil(
            [] { return xclipOut("UTF8_STRING") == kUsersClipboard && xclipOut("UTF8_STRING", "primary") == kEarlierPrimary; },
            10));
    }
    // Whether the user's clipboard and PRIMARY are theirs again, expected, for the table's row.
    std::string usersSelectionsBack() {
        const bool clipboardKept = xclipOut("UTF8_STRING") == kUsersClipboard;
        const bool primaryKept = xclipOut("UTF8_STRING", "primary") == kEarlierPrimary;
        EXPECT_TRUE(clipboardKept);
        EXPECT_TRUE(primaryKept);
        return " | clipboard " + std::to_string(clipboardKept) + " | PRIMARY " + std::to_string(primaryKept);
    }
    // A double tap of the right Control key; the seconds to the panel's last word.
    double doubleTapAndSettle() {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(doubleTapRightControl());
        EXPECT_TRUE(turnUntil([&] { return panel->visible && panel->phase.kind != PanelPhase::Kind::working; }, 90))
            << ::testing::PrintToString(panel->calls);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30));
        return s;
    }

    std::unique_ptr<BackgroundTool> mail;
    std::optional<platform::AXElement> body;
    std::unique_ptr<BackgroundTool> clipboardHolder;
    std::unique_ptr<BackgroundTool> primaryHolder;
};

// The user's words, wherever the reply starts and whatever follows them, are the draft sent; the
// rewrite lands in their place with the quote and the signature before and after it unchanged;
// Esc gives back the body exactly; the user's clipboard and PRIMARY are theirs again.
// SCRIVLET_LIVE_SHAPE runs only
// the shapes whose name holds it; SCRIVLET_LIVE_TREES prints each body's tree.
TEST_F(LiveThunderbird, AReplyIsRewrittenInTheUsersWordsAloneAndUndoneExactly) {
    for (const Shape& shape : kShapes) {
        if (const char* only = std::getenv("SCRIVLET_LIVE_SHAPE"); only && std::string(shape.name).find(only) == std::string::npos)
            continue;
        SCOPED_TRACE(shape.name);
        std::string prefs = std::string("user_pref(\"mail.identity.id1.compose_html\", ") + (shape.html ? "true" : "false") +
                            ");\nuser_pref(\"mail.identity.id1.reply_on_top\", " + (shape.onTop ? "1" : "0") + ");\n";
        if (shape.signature)
            prefs += "user_pref(\"mail.identity.id1.htmlSigText\", \"Ana Ruiz\\nAcme\");\n"
                     "user_pref(\"mail.identity.id1.sig_on_reply\", true);\n";
        std::string folder = shape.name;
        for (auto& ch : folder)
            if (ch == ' ' || ch == ',') ch = '-';
        ASSERT_NO_FATAL_FAILURE(openMessage(folder, prefs));
        ASSERT_NO_FATAL_FAILURE(compose("ctrl+r"));
        const std::string untyped = snapshot();
        typeLines(shape.lines);
        const std::string& last = *std::find_if(shape.lines.rbegin(), shape.lines.rend(), [](const auto& l) { return !l.empty(); });
        ASSERT_TRUE(turnUntil([&] { return snapshot() != untyped && snapshot().find(last) != std::string::npos; }, 30))
            << "typed: " << ::testing::PrintToString(shape.lines) << "\nthe body holds:\n" << snapshot()
            << "\nthe window in front: " << toolOutput({"xdotool", "getactivewindow", "getwindowname"}).value_or("(none)")
            << "the focus in the body: " << focusInBody();
        if (shape.lines.back().empty())
            ASSERT_TRUE(turnUntil([&] { return snapshot().find(last + "</p><p><br></p>") != std::string::npos; }, 10)) << snapshot();
        turnUntil([] { return false; }, 1);  // the editor settles its last key
        const std::string before = snapshot();
        const std::string shape_tree = tree();
        if (std::getenv("SCRIVLET_LIVE_TREES")) std::cout << "--- " << shape.name << "\n" << before << "\n" << shape_tree;

        // Everything around the user's first and last line stays as it was.
        const std::string first = shape.lines.front();
        const auto html = before.substr(0, before.find("\n---\n"));
        const auto from = html.find(first), to = html.rfind(last);
        ASSERT_NE(from, std::string::npos);
        const std::string above = html.substr(0, from), below = html.substr(to + last.size());

        ASSERT_NO_FATAL_FAILURE(holdUsersSelections());
        const auto sentBefore = standIn->countRequests("v1/rewrite");
        standIn->scriptRewrite(Reply::answer({shape.rewrite}));
        const double writeSeconds = doubleTapAndSettle();
        const bool landed = panel->shows(PanelPhase::Kind::done);
        EXPECT_TRUE(landed) << ::testing::PrintToString(panel->calls) << "\n" << shape_tree << "\nnow:\n" << tree();
        ASSERT_EQ(standIn->countRequests("v1/rewrite"), sentBefore + 1);
        // The draft sent is the user's words alone; the quote goes as context, the signature not at all.
        const std::string sent = standIn->requests("v1/rewrite").back().body;
        std::string draft;
        for (std::size_t i = 0; i < shape.lines.size() && draft.find(last) == std::string::npos; ++i)
            draft += (i ? "\\n" : "") + shape.lines[i];
        EXPECT_NE(sent.find("<draft>\\n" + draft + "\\n</draft>"), std::string::npos) << sent;
        EXPECT_EQ(sent.find("Acme"), std::string::npos) << sent;
        // The quote is read for what the reply answers, in plain text too, where the body's
        // text holds it as objects.
        const bool quoteSent = sent.find("the room is booked") != std::string::npos;
        const bool answering = sent.find("Replying to: Sam") != std::string::npos;
        EXPECT_TRUE(quoteSent) << sent;
        EXPECT_TRUE(answering) << sent;
        const std::string after = snapshot();
        const auto afterHtml = after.substr(0, after.find("\n---\n"));
        const bool kept = afterHtml.starts_with(above) && afterHtml.ends_with(below);
        EXPECT_TRUE(kept) << "before:\n" << html << "\nafter:\n" << afterHtml;
        EXPECT_NE(after.find("Sounds good, I will join on Thursday."), std::string::npos) << after;

        const auto undoBegan = std::chrono::steady_clock::now();
        ASSERT_EQ(runTool({"xdotool", "key", "Escape"}), 0);
        const bool undone = turnUntil([&] { return snapshot() == before; }, 10);
        const double undoSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - undoBegan).count();
        EXPECT_TRUE(undone) << "before:\n" << before << "\nafter the undo:\n" << snapshot();
        EXPECT_TRUE(turnUntil([&] { return rewriter->busyThreads() == 0 && !ClipboardScope::hasPending(); }, 30));
        const std::string selections = usersSelectionsBack();
        std::cout << "thunderbird | " << shape.name << " | landed " << landed << " | kept " << kept << " | undo exact "
                  << undone << " | quote sent " << quoteSent << " | replying to " << answering << selections << " | write "
                  << writeSeconds << " s, undo " << undoSeconds << " s\n";
        clipboardHolder.reset();
        primaryHolder.reset();
        body.reset();
        mail.reset();
    }
}

// A forward with the caret in its To line: the session reads the focused line, not the body below
// it, and stops naming it; no key reaches the window, the body is as it was, and the clipboard is
// the user's throughout.
TEST_F(LiveThunderbird, AForwardTypedInItsToLineIsRefusedNamingIt) {
    ASSERT_NO_FATAL_FAILURE(openMessage("forward", "user_pref(\"mail.forward_message_mode\", 2);\n"));
    ASSERT_NO_FATAL_FAILURE(compose("ctrl+l"));
    const auto to = part("AXTextField", "To");
    ASSERT_TRUE(to);
    // Typed once the line has the keyboard (a busy mail client gives it the focus a while after the
    // window shows), and again over itself should a loaded desktop lose a letter.
    const auto typed = [&] { return AX::string(*to, "AXValue").value_or("").find("ana@example.org") != std::string::npos; };
    const auto toFocused = [&] { return focusWithin(mail->pid(), *to); };
    for (int attempt = 0; attempt < 3 && !typed(); ++attempt) {
        EXPECT_TRUE(turnUntil(toFocused, 30)) << "the To line never took the focus";
        if (attempt > 0) runTool({"xdotool", "key", "ctrl+a"});
        runTool({"xdotool", "type", "--delay", "30", "ana@example.org"});
        turnUntil(typed, 10);
    }
    ASSERT_TRUE(typed()) << AX::string(*to, "AXValue").value_or("");
    const std::string before = snapshot();
    if (std::getenv("SCRIVLET_LIVE_TREES")) std::cout << "--- forward\n" << before << "\n" << tree();
    ASSERT_NO_FATAL_FAILURE(holdUsersSelections());
    standIn->scriptRewrite(Reply::answer({"Ana@example.org"}));
    const double seconds = doubleTapAndSettle();
    EXPECT_TRUE(panel->shows(PanelPhase::Kind::failed)) << ::testing::PrintToString(panel->calls);
    EXPECT_NE(panel->phase.text.find("To field"), std::string::npos) << panel->phase.text;
    EXPECT_EQ(standIn->countRequests("v1/rewrite"), 0u);
    EXPECT_EQ(snapshot(), before);
    EXPECT_NE(AX::string(*to, "AXValue").value_or("").find("ana@example.org"), std::string::npos);
    const std::string selections = usersSelectionsBack();
    std::cout << "thunderbird | forward, focus in To | refused " << panel->shows(PanelPhase::Kind::failed) << selections
              << " | " << seconds << " s\n";
}

}  // namespace
}  // namespace scrivlet::live
