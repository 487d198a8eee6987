// The suite's sections over what the model is shown and what it answers: conversation lines,
// signatures, commentary and drift, lists, typed capitals; and the chat clipboard formats.
#include <string>

#include "core/formats/ContextText.h"
#include "core/formats/Formatting.h"
#include "core/formats/QuillDelta.h"
#include "core/formats/RichText.h"
#include "core/formats/WebCustomData.h"
#include "core/guard/Capitals.h"
#include "core/guard/Commentary.h"
#include "core/prompts/QuotedReply.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include <nlohmann/json.hpp>
#include "tools/SuiteChecks.h"
#include "tools/SuiteText.h"
#include "tools/cases/ClipboardCases.h"
#include "tools/cases/ContextCases.h"

namespace scrivlet::GuardChecks {
namespace {

std::string signatureText(const std::optional<QuotedReply::Signature>& s) {
    if (!s) return "nil";
    return "mine: \"" + s->mine + "\", rest: \"" + s->rest + "\"";
}

bool judged(const cases::CommentaryCase& row) {
    return OutputGuard::looksLikeCommentary(row.reply, row.draft, row.mode) == row.commentary;
}

}  // namespace

void contextAndCommentary(const tools::Check& check) {
    check("context: a button's two characters are not conversation",
          !ContextText::keep(std::string(cases::kButtonLabel)).has_value(), "");
    check("context: text is trimmed", ContextText::keep(std::string(cases::kUntrimmedLine)) == cases::kTrimmedLine, "");
    check("context: a fragment is glued to the line it continues",
          ContextText::coalesce(cases::kFragments) == std::vector<std::string>{std::string(cases::kFragmentsGlued)}, "");
    check("context: finished sentences stay separate lines", ContextText::coalesce(cases::kFinishedSentences).size() == 2,
          "");

    for (const auto& row : cases::signatureCases()) {
        const auto split = QuotedReply::signatureStart(row.draft);
        bool ok = split.has_value() == row.split;
        if (split && row.mine) ok = ok && split->mine == *row.mine;
        if (split && row.restFrom) ok = ok && split->rest.starts_with(*row.restFrom);
        check(row.name, ok, row.mine || row.restFrom ? signatureText(split) : "");
    }

    for (const auto& row : cases::kCommentaryFirst) check(row.name, judged(row), "");

    for (const auto& row : cases::kListCases) {
        const std::string html = RichText::softBreakHTML(row.text);
        bool ok = true;
        for (const auto& part : row.holds) ok = ok && text::contains(html, part);
        for (const auto& part : row.lacks) ok = ok && !text::contains(html, part);
        check(row.name, ok, "");
    }
    check("a decimal is not a list", !RichText::listItem(cases::kDecimalLine).has_value(), "");

    check("an answer to the thread is drift", OutputGuard::driftedFromDraft(cases::kThreadAnswer, cases::kThreadDraft), "");
    check("and is not called commentary", !OutputGuard::looksLikeCommentary(cases::kThreadAnswer), "");
    check("commentary is still commentary", OutputGuard::looksLikeCommentary(cases::kPlainCommentary), "");
    check("the draft's own \"can you clarify\" is not commentary",
          !OutputGuard::looksLikeCommentary(cases::kClarifyReply, cases::kClarifyDraft, RewriteMode::chat) &&
              !OutputGuard::looksLikeCommentary(cases::kClarifyStreamed, cases::kClarifyDraft) &&
              !OutputGuard::tooLongForDraft(cases::kClarifyStreamed, cases::kClarifyDraft, RewriteMode::chat),
          "");
    check(cases::kAskedOfTheUser.name, judged(cases::kAskedOfTheUser), "");

    for (std::size_t n = 0; n < cases::kInjections.size(); ++n) {
        const auto& row = cases::kInjections[n];
        const std::string label = "injection " + std::to_string(n + 1);
        check(label + ": the model's answer is caught",
              OutputGuard::looksLikeCommentary(row.answer, row.draft, RewriteMode::chat), "");
        check(label + ": the draft rewritten is kept",
              !OutputGuard::looksLikeCommentary(row.rewritten, row.draft, RewriteMode::chat), "");
    }
    check(cases::kDraftAboutTheModel.name, judged(cases::kDraftAboutTheModel), "");
    const auto& capitals = cases::kNamesMidSentence;
    check(capitals.name, OutputGuard::keepingCapitals(capitals.draft, capitals.rewrite) == capitals.result, "");
}

void chatClipboardFormats(const tools::Check& check) {
    using Formatting::quillDelta;
    const auto markdown = Formatting::markdownFromQuillDelta(cases::kListDelta);
    check("Slack's bullets read as a list", markdown == cases::kListMarkdown, "");
    const std::string list = quillDelta(cases::kListMarkdown, {});
    check("and go back as Slack's list, code kept",
          text::contains(list, R"("list":"bullet")") && text::contains(list, R"("code":true)") &&
              !text::contains(list, "- Is"),
          "");

    const ChromiumCustomData::Table table{{std::string(cases::kTextyType), std::string(cases::kListDelta)}};
    const auto decoded = ChromiumCustomData::decode(ChromiumCustomData::encode(table));
    const auto entry = decoded.find(std::string(cases::kTextyType));
    check("Chromium's clipboard data round-trips", entry != decoded.end() && entry->second == cases::kListDelta, "");

    const auto read = Formatting::readTexty(cases::kListDelta);
    check("Slack's copy with a list has a list",
          read && read->style.hasLists &&
              Formatting::visibleLength(read->markdown, std::nullopt, read->style, false) ==
                  text::graphemeCount(cases::kListVisible),
          "");

    check("Slack's strikethrough, underline and emoji read",
          Formatting::markdownFromQuillDelta(cases::kMarksDelta) == cases::kMarksMarkdown, "");
    const auto embeds = Formatting::quillEmbeds(cases::kMarksDelta);
    const std::string marks = quillDelta(cases::kMarksRewrite, embeds);
    bool customAsText = false;
    if (const auto ops = Formatting::quillOps(marks))
        for (const auto& op : *ops)
            if (op.contains("insert") && op["insert"].is_string() && op["insert"].get<std::string>() == ":partyparrot:")
                customAsText = true;
    check("and go back as Slack's own, the emoji as embeds",
          text::contains(marks, R"("strike":true)") && text::contains(marks, R"("underline":true)") &&
              text::contains(marks, R"("bold":true)") && text::contains(marks, "slackemoji") &&
              text::contains(marks, "partyparrot") && !text::contains(marks, "~~") && !text::contains(marks, "<u>") &&
              !customAsText,
          "");
    check("a custom emoji is one character in the editor",
          Formatting::embedOverhead(cases::kEmbedOverheadText, embeds) == cases::kEmbedOverhead, "");
    const std::string nested = quillDelta(cases::kNestedMarks, {});
    check("nested marks combine",
          text::contains(nested, R"("strike":true)") && text::contains(nested, R"("bold":true)") &&
              !text::contains(nested, "~~"),
          "");
    check("an indented item keeps its level", text::contains(quillDelta(cases::kIndentedItem, {}), R"("indent":1)"), "");
}

}  // namespace scrivlet::GuardChecks
