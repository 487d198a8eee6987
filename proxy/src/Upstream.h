#pragma once
// The model the stand-in runs: a server that speaks the Messages API (the hosted API with a key,
// or a local model server), reached with libcurl. One UpstreamCall is one POST to
// "<origin>/v1/messages", driven on the thread that serves the program's request, so the bytes the
// model sends can be written on to the program the moment they arrive and nothing sits in a queue
// between two threads.
//
// Every wait is bounded: a connect limit, and the model's limit, which bounds the wait for one of
// the few transfers allowed at once together with the first byte, and then each stretch without
// new text. The program gives up on a silent transfer after 30 s, so the model's limit stays
// below that and the program hears the stand-in's reason, never a connection that went dead. The
// program's own connection is watched, so a transfer whose reader went away is dropped at once
// instead of spending model time on an answer nobody reads.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/account/Http.h"

namespace httplib {
struct Request;
}

namespace scrivlet::proxy {

// The Messages API's public origin, the upstream when a key is given and no origin.
inline constexpr std::string_view kHostedOrigin = "https://api.anthropic.com";
inline constexpr std::string_view kMessagesVersion = "2023-06-01";

// The longest the stand-in waits on the model before it answers the program with the reason: 5 s
// inside the program's own 30 s idle limit.
inline constexpr std::chrono::milliseconds kModelLimitCap{25000};

struct UpstreamOptions {
    std::string origin;  // empty: no model, the stand-in echoes
    std::string apiKey;  // sent as "x-api-key" when not empty; never logged
    std::map<std::string, std::string> modelMap;  // the program's model name -> the upstream's
    bool forwardExtensions = false;  // the members and headers only the operator's service knows
    std::string learnModel;          // empty: the program's default model
    std::chrono::milliseconds connectLimit{10000};
    // The slot and the first byte together, and then every stretch without new text (pings and
    // empty pieces are no progress). At most kModelLimitCap.
    std::chrono::milliseconds firstByteLimit{25000};
    std::size_t maxConcurrent = 8;
    std::size_t maxAnswerBytes = 1u << 20;  // text of one answer

    bool configured() const { return !origin.empty(); }
    // The model the upstream is asked for in place of `model`.
    std::string mapped(const std::string& model) const;
};

// At most `capacity` holders at once.
class UpstreamSlots {
public:
    explicit UpstreamSlots(std::size_t capacity) : free_(capacity) {}
    bool tryAcquire();
    // Waits until a slot is free, `deadline` passes or `giveUp` answers true (asked every 50 ms).
    bool acquire(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& giveUp);
    void release();

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    std::size_t free_;
};

// The socket of the program's connection that carried `req`, found by its two ports; -1 when it
// cannot be found. The stand-in only reads from it whether the program hung up.
int connectionSocket(const httplib::Request& req);

class UpstreamCall {
public:
    enum class Failure {
        unreachable,  // no connection, or it broke before the answer's head
        timedOut,     // the connect or first-byte limit, or the stream fell silent for that long
        cancelled,    // the program hung up, or the stand-in is stopping
        cut,          // the connection broke after the head
    };

    struct Setup {
        const UpstreamOptions* options = nullptr;
        UpstreamSlots* allowed = nullptr;  // the transfers allowed at once
        const std::atomic<bool>* stopping = nullptr;
        // The program's request: its connection is watched for the program hanging up.
        const httplib::Request* request = nullptr;
        std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
        // Called whenever `keepAliveEvery` passes while the transfer waits; false ends it as the
        // program gone. Keeps the program's connection alive while the model works unseen.
        std::function<bool()> keepAlive;
        std::chrono::milliseconds keepAliveEvery{0};
    };

    UpstreamCall(Setup setup, Http::Headers headers, std::string body);
    ~UpstreamCall();
    UpstreamCall(const UpstreamCall&) = delete;
    UpstreamCall& operator=(const UpstreamCall&) = delete;

    // Waits for a slot, sends the request and waits for the head of the answer.
    std::variant<Http::Head, Failure> head();
    // Appends the next body bytes to `into`, waiting for them until `deadline`. False once the
    // body ended: then failure() says whether it ended cleanly (none).
    bool more(std::string& into, std::chrono::steady_clock::time_point deadline);
    std::optional<Failure> failure() const { return failure_; }
    std::chrono::steady_clock::time_point arrived() const { return setup_.arrived; }
    // Why the transfer failed, in the library's words (holds no header of the request).
    const std::string& failureText() const { return failureText_; }
    // Drops the transfer (and its connection) now.
    void cancel();

private:
    struct Transfer;
    enum class Pumped { ready, ended, failed };
    Pumped pump(const std::function<bool()>& ready, std::chrono::steady_clock::time_point deadline);
    bool programGone();
    // Finds the program's connection, once: looked for while the upstream connects, so the
    // search costs the first event nothing.
    void watchProgram();
    void fail(Failure failure, std::string text);

    Setup setup_;
    std::unique_ptr<Transfer> transfer_;
    bool holdsSlot_ = false;
    std::chrono::steady_clock::time_point keptAlive_ = std::chrono::steady_clock::now();
    int downstream_ = -1;
    bool looked_ = false;
    bool watching_ = false;
    std::optional<Failure> failure_;
    std::string failureText_;
};

// Cuts a server-sent event stream into whole events, each with its bytes as they came (its lines
// and the blank line that ends it). Each byte is looked at once.
class EventCutter {
public:
    void append(std::string_view bytes);
    // The next whole event, or none until one is complete.
    std::optional<std::string> next();
    // Bytes of an event not yet complete.
    std::size_t pending() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;  // where the current event begins
    std::size_t line_ = 0;   // where the current line begins
    std::size_t scan_ = 0;   // the first byte not yet looked at
    bool afterCr_ = false;   // the last byte appended was a CR, whose LF may open the next bytes
};

// The payload of an event's "data:" lines (joined by line feeds), empty when it has none.
std::string eventData(std::string_view event);

}  // namespace scrivlet::proxy
