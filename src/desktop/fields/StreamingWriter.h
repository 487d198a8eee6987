#pragma once
// The writer of one rewrite request: buffers the streamed answer, and on finish splits off the
// change notes, notes the links the rewrite could not keep, leaves the field alone when the
// rewrite only repeats the draft, writes the program's own practice field in-process and hands
// every other field to the write dispatcher (TextWriter::write).
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/Models.h"
#include "core/session/StreamingTextWriter.h"
#include "platform/PracticeField.h"

namespace scrivlet {

class StreamingWriter final : public StreamingTextWriter {
public:
    StreamingWriter(Composer composer, std::optional<WriteTarget> target, std::optional<std::string> mode);

    bool isStreaming() const override;
    std::vector<std::string> added() const override;
    void feed(std::string_view piece) override;
    WriteOutcome finish(const std::optional<std::string>& authoritative) override;
    void rollback() override;
    void setRunCheck(std::function<bool()> stillCurrent) override;

    // The program's own practice field, when the rewrite is for it.
    void setLocalField(std::weak_ptr<platform::PracticeField> field) { localField_ = std::move(field); }
    const std::string& original() const { return original_; }

    // The text a finish writes: the guarded body when the session hands one over, else the
    // streamed answer without its change notes.
    static std::string bodyToWrite(std::string_view streamed, const std::optional<std::string>& authoritative);

private:
    Composer composer_;
    std::optional<WriteTarget> target_;
    mutable std::mutex lock_;
    std::string accumulated_;
    std::vector<std::string> added_;
    std::string original_;
    std::weak_ptr<platform::PracticeField> localField_;
    std::function<bool()> stillCurrent_;
};

// The note and the lost links of a rewrite whose link anchors went missing; none when every
// anchor of the composer's links is still in the text.
std::optional<std::string> lostLinksNote(const std::vector<TextLink>& links, std::string_view text, std::size_t* lost = nullptr);

// Whether the rewrite only repeats the draft (the same words in the same order, spacing aside).
bool repeatsDraft(std::string_view text, const Composer& composer);

}  // namespace scrivlet
