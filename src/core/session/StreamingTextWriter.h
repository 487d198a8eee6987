#pragma once
// The session's writer for one request: it buffers the streamed answer and writes the settled
// text once. The implementation reaches other applications' fields and lives with the write
// paths; the session holds only this interface.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

// What a finished write did.
struct WriteOutcome {
    // How the text went in: "AXValue", "clipboard", "streamed", "in-process" or "untouched".
    std::string via;
    double seconds = 0;
    // The field's text before the rewrite, as the writer knew it.
    std::string original;
    // The run was no longer current when the write lock was taken: nothing was written.
    bool stale = false;

    // The text repeated the draft, so the field was left as it was.
    bool leftAlone() const { return via == "untouched" && !stale; }
};

class StreamingTextWriter {
public:
    virtual ~StreamingTextWriter() = default;

    // Whether pieces reach the field while they stream; always false, writing is buffered.
    virtual bool isStreaming() const = 0;
    // The model's change notes split off the answer, and the writer's own; valid after finish.
    virtual std::vector<std::string> added() const = 0;

    // Appends one streamed piece (any thread).
    virtual void feed(std::string_view piece) = 0;
    // Writes the settled text (none: the streamed answer's body). Holds the process-wide write
    // lock for the whole call and, once it holds it, asks the run check: a stale run writes
    // nothing and answers an outcome marked stale. Throws TextWriter::WriteException.
    virtual WriteOutcome finish(const std::optional<std::string>& authoritative) = 0;
    // Takes back what the writer wrote before finish (only the practice field is ever written).
    virtual void rollback() = 0;

    // Whether the run this writer belongs to is still the session's current run.
    virtual void setRunCheck(std::function<bool()> stillCurrent) = 0;
};

}  // namespace scrivlet
