#include "desktop/fields/FieldCheck.h"

#include "core/foundation/Log.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"

namespace scrivlet::TextWriter {

using platform::AXElement;

namespace {

// A document's visible paragraphs are few; past this many the neighbours are not all kept.
constexpr std::size_t kMostParagraphs = 400;
constexpr double kUndoSettle = 0.15;

bool isText(const std::string& role) { return role == "AXTextArea" || role == "AXTextField"; }

// The texts of the document's paragraphs other than the element, in order; none when a
// paragraph cannot be read (a paragraph gone reads as none too, so a count tells it).
std::optional<std::vector<std::string>> otherParagraphs(const AXElement& document, const AXElement& element) {
    auto& ax = *platform::Accessibility::current();
    std::vector<std::string> out;
    for (const auto& child : AX::children(document)) {
        if (out.size() >= kMostParagraphs) break;
        if (ax.isEqual(child, element) || !isText(AX::role(child))) continue;
        auto value = AX::string(child, "AXValue");
        if (!value) return std::nullopt;
        out.push_back(std::move(*value));
    }
    return out;
}

// A no-break space an editor put in place of a space reads like it: it is shown apart.
std::string shown(std::string_view text) {
    return text::debugQuoted(text::replaceAll(text::graphemePrefix(text, 80), "\u00A0", "&nbsp;"));
}

}  // namespace

FieldCheck FieldCheck::keep(const AXElement& element, const Composer& composer, std::optional<std::string_view> written) {
    return AX::inOneBatch([&] {
        FieldCheck kept;
        kept.element_ = element;
        kept.strategy_ = composer.readStrategy;
        auto text = readField(element, composer.readStrategy);
        if (!text) return kept;
        kept.readable_ = true;
        kept.text_ = std::move(*text);
        if (ComposerLocator::readAsBlocks(composer))
            kept.html_ = ComposerLocator::descendantBlocks(element, detail::kReadLimit, true).html;
        kept.draftTo_ = kept.text_.size();
        // A selection, or the user's part above a quote, is the draft's stretch; where the field no
        // longer holds it there, the whole field is the stretch and only other paragraphs are outside.
        const auto& range = composer.selectedRange;
        if (written && range && (composer.isSelection || composer.pasteOnly) && range->end() <= text::utf16Length(*written)) {
            const auto before = written->substr(0, text::byteOffsetOfUtf16(*written, range->location));
            const auto after = written->substr(text::byteOffsetOfUtf16(*written, range->end()));
            if (kept.text_.size() >= before.size() + after.size() && kept.text_.starts_with(before) &&
                kept.text_.ends_with(after)) {
                kept.draftFrom_ = before.size();
                kept.draftTo_ = kept.text_.size() - after.size();
            }
        } else if (composer.selectedRange && (composer.isSelection || composer.pasteOnly)) {
            const auto from = text::byteOffsetOfUtf16(kept.text_, composer.selectedRange->location);
            const auto to = text::byteOffsetOfUtf16(kept.text_, composer.selectedRange->end());
            if (to <= kept.text_.size() && kept.text_.compare(from, to - from, composer.draft) == 0) {
                kept.draftFrom_ = from;
                kept.draftTo_ = to;
            }
        } else if (composer.isReplyFragment && !composer.draft.empty()) {
            if (const auto at = kept.text_.find(composer.draft); at != std::string::npos) {
                kept.draftFrom_ = at;
                kept.draftTo_ = at + composer.draft.size();
            }
        }
        if (detail::isDocumentParagraph(element))
            if (auto parent = AX::parent(element); parent && *parent)
                if (auto others = otherParagraphs(*parent, element)) {
                    kept.document_ = *parent;
                    kept.others_ = std::move(*others);
                }
        return kept;
    });
}

std::optional<std::string> FieldCheck::now() const { return readField(element_, strategy_); }

bool FieldCheck::othersUnchanged(std::string* why) const {
    if (!document_) return true;
    const auto others = otherParagraphs(document_, element_);
    if (others && *others == others_) return true;
    if (why) {
        if (!others) *why = "a paragraph beside it could not be read";
        else if (others->size() != others_.size())
            *why = "the document has " + std::to_string(others->size() + 1) + " paragraphs where it had " +
                   std::to_string(others_.size() + 1);
        else
            for (std::size_t i = 0; i < others_.size(); ++i)
                if ((*others)[i] != others_[i]) {
                    *why = "a paragraph beside it reads " + shown((*others)[i]) + " where it read " + shown(others_[i]);
                    break;
                }
    }
    return false;
}

bool FieldCheck::outsideUnchanged(std::string* why) const {
    if (!readable_) return true;  // nothing was kept to compare with
    return AX::inOneBatch([&] {
        const auto text = now();
        if (!text) {
            if (why) *why = "the field could not be read";
            return false;
        }
        const std::string_view before = std::string_view(text_).substr(0, draftFrom_);
        const std::string_view after = std::string_view(text_).substr(draftTo_);
        if (text->size() < before.size() + after.size() || !text->starts_with(before) || !text->ends_with(after)) {
            if (why) *why = "the text around the draft reads " + shown(*text) + " where it read " + shown(text_);
            return false;
        }
        return othersUnchanged(why);
    });
}

bool FieldCheck::wholeUnchanged(std::string* why) const {
    if (!readable_) return true;
    return AX::inOneBatch([&] {
        const auto text = now();
        if (!text || *text != text_) {
            if (why) *why = "the field reads " + shown(text.value_or("")) + " where it read " + shown(text_);
            return false;
        }
        if (html_) {
            const auto html = ComposerLocator::descendantBlocks(element_, detail::kReadLimit, true).html;
            if (html != *html_) {
                if (why) *why = "the field's blocks read " + shown(html) + " where they read " + shown(*html_);
                return false;
            }
        }
        return othersUnchanged(why);
    });
}

bool FieldCheck::takeBack(const std::optional<WriteTarget>& target, int steps) const {
    for (int step = 1; step <= steps; ++step) {
        // The undo key goes to the focused element: only while that is still this field.
        if (!detail::focusedIn(target, element_)) return false;
        detail::press(Keys::Code::z, {.command = true});
        detail::pause(kUndoSettle);
        if (wholeUnchanged()) {
            Log::line("  the application's undo put the field back as it was (" + std::to_string(step) + " step" +
                      (step == 1 ? "" : "s") + ")");
            return true;
        }
    }
    return wholeUnchanged();
}

}  // namespace scrivlet::TextWriter
