#pragma once
// Hostile but legitimate outside text, and the operations of the guard, the notes, the formats
// and the prompts that read it. The stress test runs every operation on every input at one size;
// the stress bench times each operation at several sizes. Each input is built to the size asked
// for, so a cost that grows faster than the text shows up as the sizes grow.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/formats/Formatting.h"
#include "core/formats/Markup.h"
#include "core/formats/QuillDelta.h"
#include "core/formats/RichText.h"
#include "core/formats/WordEdits.h"
#include "core/prompts/QuotedReply.h"
#include "core/text/OutsideText.h"
#include "core/text/Unicode.h"
#include "core/guard/CourtesyDetectors.h"
#include "core/guard/CurrencyTimeRepairs.h"
#include "core/guard/DashFilter.h"
#include "core/guard/Emoji.h"
#include "core/guard/GeneratorPromptRepairs.h"
#include "core/guard/NarrationWatch.h"
#include "core/guard/ParameterRepairs.h"
#include "core/guard/PromptContentRepairs.h"
#include "core/guard/References.h"
#include "core/guard/RepairPipeline.h"
#include "core/guard/RetryInstruction.h"
#include "core/language/DraftMeasures.h"
#include "core/language/RewriteDiff.h"
#include "core/language/RewriteTrailer.h"
#include "core/notes/ChoiceNotes.h"
#include "core/notes/DiffDescription.h"
#include "core/notes/TruthfulNotes.h"
#include "core/text/KeyScrub.h"
#include "ServiceConfig.h"
#include "Upstream.h"
#include "core/account/Companion.h"
#include "core/account/ServiceAnswers.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/FieldPrint.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "desktop/fields/ParagraphObjects.h"
#include "desktop/fields/TUIInput.h"
#include "desktop/fields/TerminalLine.h"
#ifdef SCRIVLET_STRESS_X11
#include "desktop/fields/KonsoleSelection.h"
#include "platform/TerminalJobs.h"
#include "backends/x11/KonsoleGrid.h"
#include "backends/x11/KonsoleTabs.h"
#endif

#include <sys/mman.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace scrivlet::stress {

struct Input {
    std::string name;
    std::string (*make)(std::size_t size);
};

// `unit` repeated up to `size` bytes (whole units only), after `lead`.
inline std::string repeated(std::string_view lead, std::string_view unit, std::size_t size) {
    std::string out(lead);
    while (out.size() + unit.size() <= size) out.append(unit);
    return out;
}

// The k-th of a series of distinct words of letters, after `first`.
inline std::string distinctWord(char first, std::size_t k) {
    std::string out(1, first);
    for (std::size_t v = k;; v /= 26) {
        out += static_cast<char>('a' + v % 26);
        if (v < 26) break;
    }
    return out;
}

inline const std::vector<Input>& inputs() {
    static const std::vector<Input> all{
        {"long token", [](std::size_t n) {
             return repeated("why does this payload fail validation? ", "{\"k\":[1,2.5,\"v::x\"],\"a\":{\"b\":null}},", n);
         }},
        {"spaces", [](std::size_t n) { return repeated("a photo", " ", n - 16) + " watercolor --ar"; }},
        {"unclosed marks", [](std::size_t n) { return repeated("", "**a *b _c `d ~~e [f](g ", n); }},
        {"unclosed lists", [](std::size_t n) { return repeated("", "<ul><li>x", n); }},
        {"distinct tags", [](std::size_t n) {
             std::string out;
             for (std::size_t k = 0; out.size() < n; ++k) out += "<" + distinctWord('t', k) + " u>i](x/" + distinctWord('u', k) + ") ";
             return out;
         }},
        {"amounts", [](std::size_t n) { return repeated("", "$12.50 and \u20AC3,400 or 8k at 9:30 ", n); }},
        {"flags", [](std::size_t n) { return repeated("a cat ", "--ar 16:9 --v 6 cat::2 ", n); }},
        {"handles", [](std::size_t n) {
             std::string out;
             for (std::size_t k = 0; out.size() < n; ++k) out += "@user" + std::to_string(k) + " #chan" + std::to_string(k) + " ";
             return out;
         }},
        {"emoji", [](std::size_t n) { return repeated("", "\U0001F600\U0001F44D\U0001F3FD\U0001F1F5\U0001F1F9 ok ", n); }},
        {"invalid UTF-8", [](std::size_t n) { return repeated("", "ab\xFF\xC0\x80 \xE2\x82 c\xF0\x9F ", n); }},
        {"lone surrogates", [](std::size_t n) { return repeated("", "x\xED\xA0\x80y\xED\xBF\xBF ", n); }},
        {"right-to-left", [](std::size_t n) { return repeated("", "\u202E\u200F\u05E9\u05DC\u05D5\u05DD \u200E", n); }},
        // Terminal sequences a model may send, closed and open, an open string first.
        {"escape sequences", [](std::size_t n) {
             return repeated("\x1b]0;", "\x1b[31m\x07\x1b]52;c;x\r\n\u009B1m\u202E\u200B\x1bP1$r\x1b\\ ok\x1b[", n);
         }},
        // A key with what shows nothing between its characters, over and over.
        {"hidden key", [](std::size_t n) {
             return repeated("", "sk-a\u200Bnt-a\u2060pi03\x1b[0m-Ab\x01Cd\u00ADEf\x1b]0;t\x07", n);
         }},
        {"requests", [](std::size_t n) {
             return repeated("", "please send it now. you must reply by today. can you check? we need it. ", n);
         }},
        {"distinct numbers", [](std::size_t n) {
             std::string out;
             for (std::size_t k = 0; out.size() < n; ++k) out += std::to_string(k * 7 + 1) + " ";
             return out;
         }},
        {"distinct words", [](std::size_t n) {
             std::string out;
             for (std::size_t k = 0; out.size() < n; ++k) out += distinctWord('q', k) + " ";
             return out;
         }},
        {"distinct names", [](std::size_t n) {
             std::string out;
             for (std::size_t k = 0; out.size() < n; ++k) out += distinctWord('Q', k) + (k % 3 ? ", " : " and ");
             return out;
         }},
        {"distinct links", [](std::size_t n) {
             std::string out;
             for (std::size_t k = 0; out.size() < n; ++k)
                 out += "see https://x.io/p" + std::to_string(k) + " and mail a" + std::to_string(k) + "@b.co ";
             return out;
         }},
        {"repeated asks", [](std::size_t n) {
             return repeated("a cat, ", "masterpiece, under 5 words, trending on artstation, best quality, ", n);
         }},
        {"prose lines", [](std::size_t n) {
             return repeated("Hi Ana,\n\n", "The budget for the pilot is 8k, and we need it by Thursday.\n", n);
         }},
    };
    return all;
}

// An ordinary short draft, for answers that have little to do with it.
inline const std::string kShortDraft = "hey can u check the deploy before standup";

// A faithful-looking answer to a draft: the same text with a few bytes changed and capitals.
inline std::string answerTo(const std::string& draft) {
    std::string out = draft;
    for (std::size_t i = 0; i < out.size(); i += 97)
        if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    return out;
}

struct Operation {
    std::string name;
    std::string folder;  // guard, notes, formats, prompts, session, service or terminal
    // Runs on a draft and an answer; returns the size of what it produced.
    std::function<std::size_t(const std::string& draft, const std::string& answer)> run;
    // Readers and writers of a format: their output must stay within a fixed multiple of the input.
    bool format = false;
};

// The text as a JSON string, invalid UTF-8 replaced.
inline std::string jsonString(const std::string& s) {
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

inline std::size_t total(const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.size();
    return n;
}

inline const std::vector<Operation>& operations() {
    using namespace scrivlet;
    static const std::vector<Operation> all{
        {"fidelityInstruction", "guard", [](const std::string& d, const std::string& a) {
             const auto r = OutputGuard::fidelityInstruction(d, a, "", RewriteMode::aiPrompt, SurfaceKind::textChat,
                                                             std::string("English"), Formality::neutral);
             return r ? r->size() : 0;
         }},
        {"repairingDetails email", "guard", [](const std::string& d, const std::string& a) {
             OutputGuard::RepairOptions o;
             o.mode = RewriteMode::email;
             return OutputGuard::repairingDetails(d, a, o).size();
         }},
        {"repairingDetails image prompt", "guard", [](const std::string& d, const std::string& a) {
             OutputGuard::RepairOptions o;
             o.mode = RewriteMode::aiPrompt;
             o.surface = SurfaceKind::imageGen;
             return OutputGuard::repairingDetails(d, a, o).size();
         }},
        {"strippingStyleWords", "guard",
         [](const std::string& d, const std::string& a) { return OutputGuard::strippingStyleWords("", a + d).size(); }},
        {"strippingRuleName", "guard", [](const std::string& d, const std::string& a) {
             return OutputGuard::strippingRuleName(d, a, {"Acme", "Ana"}).size();
         }},
        {"restoringCurrency", "guard",
         [](const std::string& d, const std::string& a) { return OutputGuard::restoringCurrency(d, a).size(); }},
        {"softenedFirmness", "guard",
         [](const std::string& d, const std::string& a) { return total(OutputGuard::softenedFirmness(d, a)); }},
        {"softenedFirmness to a short draft", "guard",
         [](const std::string&, const std::string& a) { return total(OutputGuard::softenedFirmness(kShortDraft, a)); }},
        {"fidelityInstruction to a short draft", "guard", [](const std::string&, const std::string& a) {
             const auto r = OutputGuard::fidelityInstruction(kShortDraft, a, "", RewriteMode::chat, std::nullopt,
                                                             std::string("English"), Formality::neutral);
             return r ? r->size() : 0;
         }},
        {"fidelityInstruction of a prompt to a short draft", "guard", [](const std::string&, const std::string& a) {
             const auto r = OutputGuard::fidelityInstruction(kShortDraft, a, "", RewriteMode::aiPrompt,
                                                             SurfaceKind::textChat, std::string("English"),
                                                             Formality::neutral);
             return r ? r->size() : 0;
         }},
        {"restoringReferences", "guard",
         [](const std::string& d, const std::string& a) { return OutputGuard::restoringReferences(d, a).size(); }},
        {"restoringDroppedMentions", "guard", [](const std::string& d, const std::string& a) {
             std::string dropped = a;
             std::erase(dropped, '@');
             return OutputGuard::restoringDroppedMentions(d, std::move(dropped)).text.size();
         }},
        {"parametersLast", "guard",
         [](const std::string& d, const std::string& a) { return OutputGuard::parametersLast(d, a).size(); }},
        {"strippingAddedEmoji", "guard",
         [](const std::string& d, const std::string& a) { return OutputGuard::strippingAddedEmoji(d, a, false).size(); }},
        {"stream guards in 40-byte pieces", "guard", [](const std::string& d, const std::string& a) {
             OutputGuard::NarrationWatch watch;
             OutputGuard::DashFilter dashes;
             std::size_t n = 0;
             for (std::size_t at = 0; at < a.size(); at += 40) {
                 const std::string_view piece = std::string_view(a).substr(at, 40);
                 if (watch.take(piece, d, RewriteMode::document)) n += dashes.filter(piece).size();
             }
             return n + dashes.flush().size();
         }},
        {"truthful notes", "notes", [](const std::string& d, const std::string& a) {
             return total(RewriteTrailer::truthful({"Fixed typos", "Tidied the wording", "assumed: a, b"}, d, a, true));
         }},
        {"flaggingAdditions", "notes", [](const std::string& d, const std::string& a) {
             return total(RewriteTrailer::flaggingAdditions({"chose: a warm tone", "assumed: four weeks"}, d, a));
         }},
        {"split reply", "notes", [](const std::string&, const std::string& a) {
             return RewriteTrailer::split(a + "\n\n---\nFixed typos\n").body.size();
         }},
        {"describe diff", "notes",
         [](const std::string& d, const std::string& a) { return total(RewriteDiff::describe(d, a, 3)); }},
        {"read HTML", "formats", [](const std::string&, const std::string& a) {
             const auto r = Formatting::read(a);
             return r ? r->markdown.size() : 0;
         }, true},
        {"Markdown to HTML", "formats", [](const std::string& d, const std::string& a) {
             return Formatting::html(a, Formatting::Style{}, false, d).size();
         }, true},
        {"plain", "formats", [](const std::string&, const std::string& a) { return Formatting::plain(a).size(); }, true},
        {"visibleLength", "formats", [](const std::string& d, const std::string& a) {
             return Formatting::visibleLength(a, d, Formatting::Style{}, false) > 0 ? 1 : 0;
         }},
        {"quillDelta", "formats", [](const std::string&, const std::string& a) {
             return Formatting::quillDelta(a, {}).size();
         }, true},
        {"Markdown from a Quill delta", "formats", [](const std::string&, const std::string& a) {
             const auto m = Formatting::markdownFromQuillDelta("[{\"insert\":" + jsonString(a) + "}]");
             return m ? m->size() : 0;
         }, true},
        {"restoringLinks", "formats",
         [](const std::string& d, const std::string& a) { return Formatting::restoringLinks(d, a).size(); }},
        {"word edits", "formats", [](const std::string& d, const std::string& a) {
             return TextWriter::edits(d, a).size();
         }},
        {"htmlBlocks", "formats", [](const std::string&, const std::string& a) { return RichText::htmlBlocks(a).size(); }, true},
        {"a field's text from its objects", "formats", [](const std::string&, const std::string& a) {
             // An object character every 48 bytes, as a rich field's text comes; each stretch
             // between them a paragraph or a list item by turns, with two overlapping styled
             // stretches; the answer's own object characters, if any, count too.
             std::string value;
             for (std::size_t at = 0; at < a.size(); at += 48) value.append(a, at, 48).append("\uFFFC");
             using Block = RichText::BlockText::Block;
             RichText::BlockText text;
             std::size_t pieces = 0;
             RichText::splitAtObjects(
                 value,
                 [&](std::string_view run) {
                     text.openBlock(++pieces % 2 ? Block::listItem : Block::paragraph);
                     text.run(run, {{{1, 8}, true}, {{4, 30}, false, true}});
                     text.closeBlock();
                     return true;
                 },
                 [](std::size_t) { return true; });
             return text.text().size() + text.html().size();
         }, true},
        {"a field's styled stretches as HTML", "formats", [](const std::string&, const std::string& a) {
             // A stretch of 16 units every 64, each styled or linked another way, as a field's
             // attribute runs come.
             std::vector<RichText::StyledStretch> stretches;
             const std::size_t units = text::utf16Length(a);
             for (std::size_t at = 0, i = 0; at + 16 <= units; at += 64, ++i)
                 stretches.push_back({Range16{at, 16}, i % 2 == 0, i % 3 == 0, i % 5 == 0,
                                      i % 7 == 0 ? std::optional<std::string>("https://example.com/a") : std::nullopt});
             return RichText::styledHTML(a, stretches).size();
         }},
        {"markup shelved and restored", "formats", [](const std::string& d, const std::string& a) {
             Formatting::MarkupShelf shelf;
             const std::string draft = shelf.shelve(d);
             return draft.size() + shelf.restore(shelf.shelve(a)).size();
         }, true},
        {"tags a write would show", "formats", [](const std::string& d, const std::string& a) {
             return Formatting::unknownTag(d, a, true).value_or("").size();
         }},
        {"block elements of nested divisions", "formats", [](const std::string&, const std::string& a) {
             // A division every 48 bytes, each inside the one before up to 64 deep, then all
             // closed, a line break in every other one; the rewrite's lines take their elements,
             // the last block goes in inline, and the divisions holding blocks are counted.
             std::string html;
             std::size_t depth = 0;
             for (std::size_t at = 0; at < a.size(); at += 48) {
                 html += "<div>";
                 html.append(a, at, 24).append(at % 96 == 0 ? "<br>" : "").append(a, std::min(at + 24, a.size()), 24);
                 if (++depth == 64)
                     for (; depth > 0; --depth) html += "</div>";
             }
             for (; depth > 0; --depth) html += "</div>";
             // The nesting a copy keeps, counted in those divisions and in the text read as HTML.
             const auto elements = RichText::lineElements(html);
             return elements.size() + Formatting::blockHtml(a, elements).size() + RichText::lastBlockInline(html).size() +
                    RichText::divisionsHoldingBlocks(html) + RichText::divisionsHoldingBlocks(a);
         }, true},
        {"a web mail's lines in a copy", "formats", [](const std::string&, const std::string& a) {
             // A division of 40 bytes of the text (its markup characters as spaces) every 40 bytes,
             // a bold run in each; the lines are found in the copy and the divisions read as lines.
             std::string html;
             std::vector<std::string> lines;
             for (std::size_t at = 0; at < a.size(); at += 40) {
                 std::string line = a.substr(at, 40);
                 std::ranges::replace_if(line, [](char c) { return c == '<' || c == '>' || c == '&' || c == '\n'; }, ' ');
                 html += "<div><b>" + line.substr(0, 8) + "</b>" + line.substr(std::min<std::size_t>(8, line.size())) + "</div>";
                 lines.push_back(std::move(line));
             }
             return RichText::outsideLines(html, lines).value_or("").size() + RichText::divisionLines(html).value_or(std::vector<std::string>{}).size();
         }, true},
        {"a reply's own part", "prompts", [](const std::string& d, const std::string& a) {
             // The text as a reply: "> " lines, an attribution and a signature line every few lines,
             // an object now and then, a block quote over every other stretch of 200 bytes and a
             // signature block over 100 bytes of each stretch between.
             std::string reply;
             std::size_t line = 0;
             for (std::size_t at = 0; at < a.size(); at += 40, ++line)
                 reply.append(line % 7 == 0 ? "> " : line % 11 == 0 ? "On Mon, Ana wrote:\n" : line % 13 == 0 ? "-- \n" : "")
                     .append(a, at, 40)
                     .append(line % 17 == 0 ? "\uFFFC\n" : "\n");
             std::vector<QuotedReply::Span> spans;
             std::vector<QuotedReply::Span> signatures;
             for (std::size_t at = 0; at + 200 <= reply.size(); at += 400) spans.push_back({at, at + 200});
             for (std::size_t at = 250; at + 100 <= reply.size(); at += 400) signatures.push_back({at, at + 100});
             const auto own = QuotedReply::ownPart(reply, spans, signatures);
             const auto plain = QuotedReply::ownPart(d);
             return (own ? own->quoted.size() + own->to : 0) + (plain ? plain->to : 0);
         }},
        {"sentences and measures", "prompts", [](const std::string& d, const std::string&) {
             return Prompts::sentences(d).size() + Prompts::nouns(d).size() + Prompts::description(d).size() +
                    Prompts::emoji(d).size() + static_cast<std::size_t>(Prompts::sentenceCount(d));
         }},
        // The stand-in's config file as a user may leave it: every setting and a comment holding
        // the text, the text as a line of its own, and the text as the whole file. The file is
        // made once for a text, as the inputs are, so that what is timed is its reading.
        {"service config file", "service", [](const std::string& d, const std::string&) {
             thread_local std::string madeFor, file;
             if (file.empty() || madeFor != d) {
                 const std::string_view parts[] = {"upstream = ", d, "\nmodel-map = ", d,     "=",       d,
                                                   "\nlearn-model = ", d, "\nconnect-timeout = ", d, "\nkey-file = ~/",
                                                   d, "\n# ", d, "\n", d};
                 std::size_t bytes = 0;
                 for (std::string_view part : parts) bytes += part.size();
                 file.clear();
                 file.reserve(bytes);
                 for (std::string_view part : parts) file += part;
                 madeFor = d;
             }
             std::size_t out = 0;
             for (std::string_view text : {std::string_view(file), std::string_view(d)}) {
                 const auto config = proxy::parseServiceConfig(text, "/home/ana");
                 out += total(config.problems) + (config.values.keyFile ? config.values.keyFile->size() : 0);
             }
             return out;
         }},
        // The program's own service as it answers: its first lines on standard output (read from a
        // file here), a refusal's body and the model header.
        {"service's answers", "service", [](const std::string& d, const std::string&) {
             std::size_t out = 0;
             for (const std::string& text : {d, "http://127.0.0.1:4000\n" + d + "\n", d + "\n" + d + "\n"}) {
                 const int fd = ::memfd_create("stress", MFD_CLOEXEC);
                 if (fd < 0) continue;
                 [[maybe_unused]] const auto n = ::write(fd, text.data(), text.size());
                 ::lseek(fd, 0, SEEK_SET);
                 const auto lines = Account::readCompanionLines(fd, 1);
                 ::close(fd);
                 out += std::holds_alternative<std::string>(lines) ? std::get<std::string>(lines).size() : 1;
             }
             const std::string body = nlohmann::json{{"type", "error"}, {"error", {{"type", d}, {"message", d}}}}.dump(
                 -1, ' ', false, nlohmann::json::error_handler_t::replace);
             for (const std::string& b : {d, body, body.substr(0, Account::kRefusalPrefix)})
                 out += Account::isUnknownTokenAnswer(401, b) ? 1 : 0;
             Http::Head head;
             head.headers.push_back({"x-scrivlet-model", d});
             Account::noteServiceHead(head);
             return out;
         }},
        // A model's answer and its notes on their way to the guard, the field and the panel, and a
        // server's message shown as one line.
        {"text from outside", "session", [](const std::string& d, const std::string& a) {
             return text::fromOutside(a, d).size() + text::withoutControls(a).size() + text::outsideNoteLine(a, d).size() +
                    text::oneLine(a).size();
         }},
        // The stand-in's key kept out of what it passes on, the text whole and streamed in pieces:
        // with a key taken from the text itself, its runs are found all over a repeated text.
        {"key scrub", "service", [](const std::string& d, const std::string& a) {
             const text::KeyScrub own(d.substr(0, 64)), other("sk-ant-api03-0123456789abcdefghijklmnopqrstuvwxyz-END");
             std::size_t out = own(a).size() + other(a).size() + other(d).size();
             for (const std::size_t piece : {3u, 40u}) {
                 text::KeyScrub::Stream stream(own);
                 for (std::size_t at = 0; at < a.size(); at += piece)
                     out += stream.take(std::string_view(a).substr(at, piece)).size();
                 out += stream.flush().size();
             }
             return out;
         }},
        // A model server's stream as the stand-in cuts it into events, in small and large reads,
        // with its lines ended by LF and by CR alone.
        {"model stream events", "service", [](const std::string& d, const std::string& a) {
             std::string crs = a;
             std::replace(crs.begin(), crs.end(), '\n', '\r');
             std::size_t out = 0;
             for (const std::string* text : {&d, &a, static_cast<const std::string*>(&crs)})
                 for (const std::size_t piece : {3u, 4096u}) {
                     proxy::EventCutter cutter;
                     for (std::size_t at = 0; at < text->size(); at += piece) {
                         cutter.append(std::string_view(*text).substr(at, piece));
                         while (const auto event = cutter.next()) out += proxy::eventData(*event).size();
                     }
                     out += cutter.pending();
                 }
             return out;
         }},
        // The program's own clean-up with the key it hands its service kept out of sight.
        {"text from outside with a key", "session", [](const std::string& d, const std::string& a) {
             text::keepKeyOutOfSight(d.substr(0, 64));
             const std::size_t out = text::fromOutside(a, d).size() + text::oneLine(a).size();
             text::keepKeyOutOfSight({});
             return out;
         }},
        // A terminal's screen as the outside text: the selection taken as its last line, and found
        // at the cursor, the line after a prompt, the clearing rounds over a screen-long typed text;
        // and the text as a process's stat line.
        {"terminal line", "terminal", [](const std::string& d, const std::string& a) {
             const std::string screen = d + "\n$ " + a;
             const std::size_t end = text::utf16Length(screen);
             const std::size_t from = end - text::utf16Length(a);
             std::size_t out = 0;
             if (auto line = TerminalLine::typedSelection(screen, {from, end - from}, end)) out += line->typed.size();
             if (auto now = TerminalLine::typedNow(screen, "$ ")) out += now->size();
             if (auto found = TerminalLine::selectionAtCursor(screen, a, end)) out += found->length;
             // The last line triple-clicked with its line break; the text as a line of its own.
             const std::size_t lineFrom = text::utf16Length(d) + 1;
             if (auto typed = TerminalLine::typedLineWithin(screen + "\n", {lineFrom, end + 1 - lineFrom}, end))
                 out += typed->length;
             if (auto typed = TerminalLine::typedLineWithin(a, {0, text::utf16Length(a)}, text::utf16Length(a)))
                 out += typed->length;
             if (auto stat = platform::TerminalJobs::parseStat(d)) out += stat->name.size();
             out += platform::TerminalJobs::parseCommandLine(d).size();
             out += TerminalLine::clearingRound(d, d, 0).count + TerminalLine::clearingRound(a, d, 1).count;
             out += TerminalLine::clearingRound(a, d, 1, TerminalLine::Unit::codePoint).count;
             return out;
         }},
        // A program's input box at the bottom of a screen: the text as the scroll-back above it
        // and as what is typed in it, the cursor right after that text; then the text alone, a
        // screen with no box at all.
        {"terminal input box", "terminal", [](const std::string& d, const std::string& a) {
             const std::string rule = "────────────────────────────────────────";
             const std::string before = d + "\n╭" + rule + "╮\n│ > " + a;
             const std::string screen = before + " │\n╰" + rule + "╯\n";
             std::string why;
             const auto typed = TUIInput::extractAtCaret(screen, text::utf16Length(before), &why);
             const auto bare = TUIInput::extract(d);
             return (typed ? typed->size() : 0) + why.size() + (bare ? bare->size() : 0);
         }},
        // A document paragraph's objects: the text cut into runs of three units, every one styled
        // like the next (each cut a candidate mark or field), read whole and at its middle.
        {"a paragraph's objects", "fields", [](const std::string& d, const std::string&) {
             const std::size_t total = text::utf16Length(d);
             std::vector<platform::AXTextRun> runs;
             for (std::size_t at = 0; at < total; at += 3) runs.push_back({{at, std::min<std::size_t>(3, total - at)}, {}, {}});
             const auto none = [](std::size_t, std::size_t) { return std::string(); };
             const auto whole = ParagraphObjects::named(d, runs, none, {0, total});
             const auto middle = ParagraphObjects::named(d, runs, none, {total / 2, 1});
             return (whole ? whole->size() : 0) + (middle ? middle->size() : 0) + ParagraphObjects::listLabel(d).size();
         }},
        // The faces of a paragraph's words: the text cut into runs of three units, every other
        // one in a fixed-pitch face, and once as one run.
        {"a paragraph's faces", "fields", [](const std::string& d, const std::string&) {
             const std::size_t total = text::utf16Length(d);
             std::vector<platform::AXTextRun> runs;
             for (std::size_t at = 0; at < total; at += 3)
                 runs.push_back({.range = {at, std::min<std::size_t>(3, total - at)},
                                 .values = {{"family-name", at % 2 ? "DejaVu Sans Mono" : "DejaVu Sans"}}});
             const auto cut = ParagraphObjects::faces(d, runs);
             const auto whole = ParagraphObjects::faces(d, {{.range = {0, total}, .values = {{"family-name", d}}}});
             return std::size_t(cut.fixed) + std::size_t(cut.proportional) + std::size_t(whole.fixed);
         }},
        // A selection's block found among a field's lines: the text's first 200 bytes as a block's
        // words at a line's start, and its first 40 after a list label, looked for in the whole text.
        {"a block's words among a field's lines", "fields", [](const std::string&, const std::string& a) {
             const std::string_view words = std::string_view(a).substr(0, std::min<std::size_t>(a.size(), 200));
             const auto atStart = ComposerLocator::wordsInBlockLine(a, "", words, "");
             const auto afterLabel = ComposerLocator::wordsInBlockLine(a, "\u2022 ", words.substr(0, std::min<std::size_t>(words.size(), 40)), "");
             return atStart.value_or(0) + afterLabel.value_or(0);
         }},
        // A long field kept by its print: the text in a field of the fixture desktop, printed around
        // a stretch in its middle and checked outside and whole, kept as the transaction keeps a
        // field, and a range of it cut from its whole value as a backend without range reads does.
        {"a long field's print", "fields", [](const std::string& d, const std::string&) {
             platform::fixture::FixtureEnvironment env;
             platform::fixture::FixtureDesktop desktop{env.clockPtr()};
             desktop.install();
             desktop.addApp({9901, "org.example.editor", "Editor"});
             const auto field = desktop.addTextField(desktop.addWindow(9901, {.title = "long"}), {.text = d});
             const auto element = desktop.handle(field);
             auto& ax = *platform::Accessibility::current();
             const std::size_t total = ax.numberOfCharacters(element).value_or(0);
             const Range16 middle{total / 2, std::min<std::size_t>(40, total - total / 2)};
             const auto print = TextWriter::StretchPrint::take(element, middle);
             std::string why;
             const bool kept = print && print->same(element, &why) && print->outsideSame(element, &why);
             const auto whole = TextWriter::KeptText::read(element, ReadStrategy::axValue);
             const auto cut = ax.Accessibility::stringForRange(element, middle);
             // A character more just before the stretch: the neighbourhoods are quoted where they differ.
             desktop.setText(field, d.substr(0, d.size() / 2) + "x" + d.substr(d.size() / 2));
             const bool changed = print && !print->outsideSame(element, &why);
             return std::size_t(kept) + std::size_t(changed) + (whole ? whole->length : 0) + (cut ? cut->size() : 0) + why.size();
         }},
#ifdef SCRIVLET_STRESS_X11
        // A terminal's screen read in cells (Konsole): the text as its scroll-back, 80 cells a row,
        // read whole and, where that read does not come a line a row, a row at a time; then every
        // cell selected, and that selection against PRIMARY.
        {"terminal screen in cells", "fields", [](const std::string& d, const std::string& a) {
             constexpr long kColumns = 80;
             const long rows = static_cast<long>(d.size()) / kColumns + 1;
             x11::CellGridCalls calls{
                 [&]() -> std::optional<long> { return rows * kColumns; },
                 [](long at) -> std::optional<Rect> { return Rect{double(at % kColumns) * 8, double(at / kColumns) * 17, 8, 17}; },
                 []() -> std::optional<long> { return 0; },
                 [&](long from, long to) -> std::optional<std::string> {
                     if (from >= long(d.size())) return std::string();
                     return d.substr(std::size_t(from), std::size_t(to - from + 1));
                 }};
             const auto grid = x11::readCellGrid(calls);
             if (!grid) return std::size_t{0};
             const std::string shown = grid->text();
             const auto all = grid->selection(0, rows * kColumns - 1);
             const auto cell = grid->toCell(text::utf16Length(shown));
             const auto caret = x11::caretToUtf16(grid, shown, rows * kColumns - 1, x11::OffsetUnit::utf16);
             return shown.size() + caret + (all ? all->length : 0) + std::size_t(cell > 0) +
                    std::size_t(KonsoleSelection::compare(shown, a) == KonsoleSelection::Agreement::same);
         }},
        // Konsole's list of its windows as the session bus hands it over: the text as the
        // introspection, and as the names of its child objects.
        {"terminal window list", "fields", [](const std::string& d, const std::string& a) {
             return x11::konsoleWindowNumbers(d).size() + x11::konsoleWindowNumbers("<node><node name=\"" + a + "\"/></node>").size();
         }},
#endif
    };
    return all;
}

}  // namespace scrivlet::stress
