#pragma once
// One HTTP request carried to its response: the response head goes to the caller that waits for
// it, then the body comes out as text lines, in order, to one consumer that may attach later
// than the first bytes arrive. Lines that arrive before the consumer attaches wait in `pending`
// and reach it first, so the opening words of a streamed answer are never lost.
//
// Three parties touch a stream: the caller (`start`, `body`), the transfer (the three entry
// points below, called one at a time and in order from the transfer's own thread) and the
// consumer. One lock guards the state; the caller's and the consumer's functions are never
// called under it.
//
// A transfer ends by completing, failing, going idle for `timeout` seconds, or when the caller's
// `wanted` answers false: then the connection is closed, so the service stops working for it.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/account/Http.h"
#include "core/session/ClientError.h"

namespace scrivlet {

// Bounds on what a reply may send. The client's replies are small; a peer that sends a line or a
// body beyond these is failed as a broken transfer instead of filling memory.
struct LineLimits {
    std::size_t maxLineBytes = 1u << 20;
    std::size_t maxBodyBytes = 16u << 20;
};

class LineStream : public std::enable_shared_from_this<LineStream> {
public:
    using Head = Http::Head;
    using HeadResult = std::variant<Head, ClientError>;
    using HeadHandler = std::function<void(HeadResult)>;

    struct Consumer {
        std::function<void(std::string line)> line;
        // Called once, after the last line: none when the transfer completed, else
        // ClientError::transport carrying the transfer's failure.
        std::function<void(std::optional<ClientError> failure)> end;
        // The bytes after the last line feed when the body ended without one: a line that may
        // have been cut by a dropped connection. Without this function it goes to `line`.
        std::function<void(std::string line)> unterminated;
    };

    using Limits = LineLimits;

    // Nothing is sent until start(). `wanted` (none: always) is asked about once a second on the
    // transfer's thread; once it answers false the transfer fails.
    static std::shared_ptr<LineStream> make(Http::Request request, double timeout, Limits limits = {},
                                            std::function<bool()> wanted = {});

    // Opens the transfer (once). The handler gets the response head, or the failure: a transport
    // error, or emptyResponse when the transfer ended without an answer. When the head or the
    // failure is already known the handler is called at once.
    void start(HeadHandler handler);
    // Attaches the consumer (once, after start() answered): it first gets every line kept so far,
    // then the lines that arrive later, then the end.
    void body(Consumer consumer);

    // --- The transfer's entry points, called in this order on the transfer's thread ---------
    void receivedResponse(Head head);
    // False when the reply broke a limit: the transfer must stop (it will then complete with the
    // failure the stream reports).
    bool receivedData(std::string_view bytes);
    void completed(std::optional<Http::TransportError> error);

private:
    LineStream(Http::Request request, double timeout, Limits limits, std::function<bool()> wanted);
    void runTransfer();
    // Hands the unterminated last line, if any, to the consumer (not under the lock).
    void deliverTail(const Consumer& consumer);
    // Cuts every complete line off the buffer (under the lock).
    void cutLines(std::vector<std::string>& into);

    const Http::Request request_;
    const double timeout_;
    const Limits limits_;
    const std::function<bool()> wanted_;

    std::mutex lock_;
    std::string buffer_;
    std::optional<Consumer> lines_;
    std::vector<std::string> pending_;
    std::optional<std::string> tail_;  // an unterminated last line, once the transfer completed
    HeadHandler responseWaiter_;
    std::optional<Head> response_;
    std::optional<Http::TransportError> failure_;
    bool finished_ = false;
    bool opened_ = false;
    std::size_t received_ = 0;
    std::optional<std::string> overLimit_;
};

// One line of body bytes as text: malformed UTF-8 becomes U+FFFD, carriage returns at both ends
// are dropped (one inside the line stays).
std::string lineText(std::string_view bytes);

}  // namespace scrivlet
