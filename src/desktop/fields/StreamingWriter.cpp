#include "desktop/fields/StreamingWriter.h"

#include "core/formats/Formatting.h"
#include "core/formats/RichText.h"
#include "core/foundation/Log.h"
#include "core/language/RewriteTrailer.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"
#include "desktop/fields/WriteTransaction.h"
#include "platform/MainQueue.h"

namespace scrivlet {
namespace {

// Every run of white space as one space, both ends trimmed.
std::string squashed(std::string_view text) {
    std::vector<std::string> pieces;
    for (auto w : text::words(text)) pieces.emplace_back(w);
    return text::join(pieces, " ");
}

// The field's value with the selection replaced by the rewrite; the rewrite alone when the
// composer is not a selection or its range does not fit the value.
std::string spliced(const std::string& rewrite, const Composer& composer, const std::string& value) {
    if (!composer.isSelection() || !composer.selectedRange) return rewrite;
    const Range16 r = *composer.selectedRange;
    const std::size_t length = text::utf16Length(value);
    if (r.location > length || r.length > length - r.location) return rewrite;
    const std::size_t from = text::byteOffsetOfUtf16(value, r.location);
    const std::size_t to = text::byteOffsetOfUtf16(value, r.end());
    return value.substr(0, from) + rewrite + value.substr(to);
}

}  // namespace

std::optional<std::string> lostLinksNote(const std::vector<TextLink>& links, std::string_view text, std::size_t* lost) {
    std::vector<std::string> missing;
    for (const auto& link : links)
        if (!RichText::anchorRange(link.text, text)) missing.push_back("“" + link.text + "”");
    if (lost) *lost = missing.size();
    if (missing.empty()) return std::nullopt;
    if (missing.size() > 2) missing.resize(2);
    return "assumed: the link on " + text::join(missing, ", ") + " could not be kept";
}

bool repeatsDraft(std::string_view text, const Composer& composer) {
    const std::string& reference = composer.formattedDraft ? *composer.formattedDraft : composer.draft;
    return squashed(text) == squashed(reference) || squashed(Formatting::plain(text)) == squashed(composer.draft);
}

StreamingWriter::StreamingWriter(Composer composer, std::optional<WriteTarget> target, std::optional<std::string>)
    : composer_(std::move(composer)), target_(std::move(target)) {
    if (!composer_.originalFullValue.empty()) {
        original_ = composer_.originalFullValue;
    } else {
        auto element = elementOf(composer_);
        auto value = element ? AX::string(element, "AXValue") : std::nullopt;
        original_ = value ? *value : composer_.draft;
    }
}

bool StreamingWriter::isStreaming() const {
    std::lock_guard guard(lock_);
    return false;
}

std::vector<std::string> StreamingWriter::added() const {
    std::lock_guard guard(lock_);
    return added_;
}

void StreamingWriter::feed(std::string_view piece) {
    std::lock_guard guard(lock_);
    accumulated_.append(piece);
}

void StreamingWriter::setRunCheck(std::function<bool()> stillCurrent) {
    std::lock_guard guard(lock_);
    stillCurrent_ = std::move(stillCurrent);
}

std::string StreamingWriter::bodyToWrite(std::string_view streamed, const std::optional<std::string>& authoritative) {
    return authoritative ? *authoritative : RewriteTrailer::split(streamed).body;
}

WriteOutcome StreamingWriter::finish(const std::optional<std::string>& authoritative) {
    // The lock is held for the whole write, and only once it is held is the run asked whether it
    // still counts: a run made stale while another write or an undo held the lock writes nothing.
    TextWriter::WriteLock writeLock;
    std::string streamed;
    std::function<bool()> stillCurrent;
    {
        std::lock_guard guard(lock_);
        streamed = accumulated_;
        stillCurrent = stillCurrent_;
    }
    const std::string text = bodyToWrite(streamed, authoritative);
    std::vector<std::string> notes = RewriteTrailer::split(streamed).chips;

    std::size_t lost = 0;
    if (auto note = lostLinksNote(composer_.links, text, &lost)) {
        notes.push_back(*note);
        Log::line("  ✗ " + std::to_string(lost) + " link(s) lost: the rewrite reworded the anchor");
    }
    {
        std::lock_guard guard(lock_);
        added_ = notes;
    }
    if (stillCurrent && !stillCurrent()) {
        Log::line("  run no longer current — nothing written");
        return {.via = "untouched", .seconds = 0, .original = original_, .stale = true};
    }

    if (repeatsDraft(text, composer_)) {
        Log::line("  rewrite is the draft — field left untouched");
        return {.via = "untouched", .seconds = 0, .original = original_};
    }

    if (auto field = localField_.lock()) {
        const auto start = TextWriter::detail::now();
        // A rewrite of part of the field replaces that part only: the rest of the field stays. It
        // is set through the field's transaction, only while the field holds the keyboard.
        const std::string whole = spliced(text, composer_, original_);
        TextWriter::WriteTransaction tx(field);
        tx.setPractice(whole, true);
        return {.via = "in-process", .seconds = TextWriter::detail::since(start), .original = original_};
    }

    auto result = TextWriter::write(text, composer_, original_, target_);
    return {.via = TextWriter::strategyName(result.strategy), .seconds = result.seconds, .original = original_};
}

void StreamingWriter::rollback() {
    auto field = localField_.lock();
    if (!field) return;  // nothing reaches another application's field before finish
    TextWriter::WriteTransaction tx(field);
    if (tx.mayType()) tx.setPractice(original_, false);
    else Log::line("  ✗ the practice field no longer holds the keyboard — not set back");
}

}  // namespace scrivlet
