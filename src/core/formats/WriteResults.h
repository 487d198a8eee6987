#pragma once
// What every write path reports: the result of a write that landed, and the write-back's own
// failures with their user messages. A failure travels as one exception type, WriteException,
// holding either a WriteError or the foundation's WriteFailure, so the session catches one type
// and shows what() as it stands.
//
// Also the rich paste in progress: the HTML and web custom clipboard types the next staged paste
// carries instead of those made from its plain text. Only one write runs at a time, but the
// values are read from the write's worker thread and set from the dispatcher, so they sit under
// a small lock of their own.
#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "core/foundation/Models.h"
#include "core/formats/WebCustomData.h"

namespace scrivlet::TextWriter {

// How a write got the text in.
enum class Strategy { axValue, clipboard, streamed };

// The strategy as the log, the trail and the diagnostics name it: "AXValue", "clipboard" or "streamed".
constexpr const char* strategyName(Strategy strategy) {
    switch (strategy) {
        case Strategy::axValue: return "AXValue";
        case Strategy::clipboard: return "clipboard";
        case Strategy::streamed: return "streamed";
    }
    return "AXValue";
}

struct Result {
    Strategy strategy = Strategy::axValue;
    std::string before;  // the field's full text before the write, as the write path knew it
    double seconds = 0;  // from the start of the write path to its end

    bool operator==(const Result&) const = default;
};

// The write-back's failures. The text two cases carry is the field's full text before the write.
struct WriteError {
    enum class Kind { bothStrategiesFailed, appChanged, appendedInsteadOfReplacing, selectionLost };

    Kind kind = Kind::bothStrategiesFailed;
    std::string original;  // bothStrategiesFailed, appendedInsteadOfReplacing
    std::string appName;   // appChanged

    static WriteError bothStrategiesFailed(std::string original) { return {Kind::bothStrategiesFailed, std::move(original), {}}; }
    static WriteError appChanged(std::string appName) { return {Kind::appChanged, {}, std::move(appName)}; }
    static WriteError appendedInsteadOfReplacing(std::string original) {
        return {Kind::appendedInsteadOfReplacing, std::move(original), {}};
    }
    static WriteError selectionLost() { return {Kind::selectionLost, {}, {}}; }

    // The user's message: the one the matching WriteFailure case shows.
    std::string errorDescription() const;

    bool operator==(const WriteError&) const = default;
};

// How an undo of a written rewrite ended, for the session to tell the user what happened.
enum class Reverted {
    restored,     // the field was seen holding its text again
    onClipboard,  // not put back: the text is on the clipboard for 30 s, then the user's own comes back
    leftAsIs,     // not put back, and the field was left as it is
    appLeft,      // the application left the front before the undo was done: no more keys went to it
    focusMoved,   // another element of the application had the focus: no key went to it
};

class WriteException : public std::exception {
public:
    explicit WriteException(WriteError error);
    explicit WriteException(WriteFailure failure);

    const char* what() const noexcept override { return message_.c_str(); }
    // The error it carries; nullptr for the other kind.
    const WriteError* writeError() const { return std::get_if<WriteError>(&error_); }
    const WriteFailure* writeFailure() const { return std::get_if<WriteFailure>(&error_); }

private:
    std::variant<WriteError, WriteFailure> error_;
    std::string message_;
};

// The rich paste in progress (see above). Absent when no rich write is under way.
std::optional<std::string> stagedHTML();
void setStagedHTML(std::optional<std::string> html);
std::optional<ChromiumCustomData::Table> stagedCustom();
void setStagedCustom(std::optional<ChromiumCustomData::Table> custom);

}  // namespace scrivlet::TextWriter
