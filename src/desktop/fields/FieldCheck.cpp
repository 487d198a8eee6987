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

// A document's view shows few paragraphs; past this many the neighbours are not all kept.
constexpr std::size_t kMostParagraphs = 400;

bool isText(const std::string& role) { return role == "AXTextArea" || role == "AXTextField"; }

// The texts of the paragraphs the document shows other than the element, in order, and how many
// stand before the element; none when a paragraph cannot be read or the element is not among
// them.
struct Beside {
    std::vector<std::string> texts;
    std::size_t before = 0;
};
std::optional<Beside> otherParagraphs(const AXElement& document, const AXElement& element) {
    auto& ax = *platform::Accessibility::current();
    Beside out;
    bool seen = false;
    for (const auto& child : AX::children(document)) {
        if (out.texts.size() >= kMostParagraphs) break;
        if (ax.isEqual(child, element)) {
            seen = true;
            out.before = out.texts.size();
            continue;
        }
        if (!isText(AX::role(child))) continue;
        auto value = AX::string(child, "AXValue");
        if (!value) return std::nullopt;
        out.texts.push_back(std::move(*value));
    }
    if (!seen) return std::nullopt;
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
        kept.strategy_ = composer.readStrategy();
        const auto& range = composer.selectedRange;
        if (!written && range && detail::writesOverItsRange(composer) && isLongField(element, composer.readStrategy()))
            if (auto print = StretchPrint::take(element, *range); print && print->stretchText() == composer.draft) {
                kept.print_ = std::move(print);
                kept.readable_ = true;
                return kept;
            }
        auto text = readField(element, composer.readStrategy());
        if (!text) return kept;
        kept.readable_ = true;
        kept.text_ = std::move(*text);
        if (ComposerLocator::readAsBlocks(composer))
            kept.html_ = ComposerLocator::descendantBlocks(element, detail::kReadLimit, true).html;
        kept.draftTo_ = kept.text_.size();
        // A selection, or the user's part above a quote, is the draft's stretch; where the field no
        // longer holds it there, the whole field is the stretch and only other paragraphs are outside.
        if (written && range && detail::writesOverItsRange(composer) && range->end() <= text::utf16Length(*written)) {
            const auto before = written->substr(0, text::byteOffsetOfUtf16(*written, range->location));
            const auto after = written->substr(text::byteOffsetOfUtf16(*written, range->end()));
            if (kept.text_.size() >= before.size() + after.size() && kept.text_.starts_with(before) &&
                kept.text_.ends_with(after)) {
                kept.draftFrom_ = before.size();
                kept.draftTo_ = kept.text_.size() - after.size();
            }
        } else if (composer.selectedRange && detail::writesOverItsRange(composer)) {
            const auto from = text::byteOffsetOfUtf16(kept.text_, composer.selectedRange->location);
            const auto to = text::byteOffsetOfUtf16(kept.text_, composer.selectedRange->end());
            if (to <= kept.text_.size() && kept.text_.compare(from, to - from, composer.draft) == 0) {
                kept.draftFrom_ = from;
                kept.draftTo_ = to;
            }
        } else if (composer.isReplyFragment() && !composer.draft.empty()) {
            if (const auto at = kept.text_.find(composer.draft); at != std::string::npos) {
                kept.draftFrom_ = at;
                kept.draftTo_ = at + composer.draft.size();
            }
        }
        if (detail::isDocumentParagraph(element))
            if (auto parent = AX::parent(element); parent && *parent)
                if (auto others = otherParagraphs(*parent, element)) {
                    kept.document_ = *parent;
                    kept.others_ = std::move(others->texts);
                    kept.othersBefore_ = others->before;
                }
        return kept;
    });
}

std::optional<std::string> FieldCheck::now() const { return readField(element_, strategy_); }

// The paragraphs beside the field are compared outwards from it, as far as both views reach: a
// view that scrolled shows other paragraphs at its edges, which tells nothing, while a paragraph
// gone, added or changed next to the field shifts or changes what stands beside it.
bool FieldCheck::othersUnchanged(std::string* why) const {
    if (!document_) return true;
    const auto now = otherParagraphs(document_, element_);
    if (!now) {
        if (why) *why = "the paragraphs beside it could not be read";
        return false;
    }
    const auto differs = [&](const std::string& was, const std::string& is) {
        if (was == is) return false;
        if (why) *why = "a paragraph beside it reads " + shown(is) + " where it read " + shown(was);
        return true;
    };
    const std::size_t before = std::min(othersBefore_, now->before);
    for (std::size_t k = 1; k <= before; ++k)
        if (differs(others_[othersBefore_ - k], now->texts[now->before - k])) return false;
    const std::size_t after = std::min(others_.size() - othersBefore_, now->texts.size() - now->before);
    for (std::size_t k = 0; k < after; ++k)
        if (differs(others_[othersBefore_ + k], now->texts[now->before + k])) return false;
    return true;
}

bool FieldCheck::outsideUnchanged(std::string* why) const {
    if (!readable_) return true;  // nothing was kept to compare with
    if (print_) return print_->outsideSame(element_, why);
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

bool FieldCheck::fieldUnchanged(std::string* why) const {
    if (!readable_) return true;
    if (print_) return print_->same(element_, why);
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
        return true;
    });
}

bool FieldCheck::wholeUnchanged(std::string* why) const {
    if (!readable_) return true;
    return AX::inOneBatch([&] { return fieldUnchanged(why) && othersUnchanged(why); });
}

std::string FieldCheck::describeNow() const {
    // A long value is quoted from its first words alone.
    const auto text = print_ ? platform::Accessibility::current()->stringForRange(element_, Range16{0, 480}) : now();
    if (!text) return "what cannot be read";
    return "\u201C" + std::string(text::graphemePrefix(*text, 120)) + (text::graphemeCount(*text) > 120 ? "\u2026" : "") + "\u201D";
}

}  // namespace scrivlet::TextWriter
