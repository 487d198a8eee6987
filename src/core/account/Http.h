#pragma once
// The program's HTTP client for calls to the service. One request per call, no retries, no
// cookies, caches or stored credentials, no redirects, http and https only.
//
// Time-outs are idle time-outs: `timeout` bounds the connection set-up and any stretch of the
// transfer in which no data moves, never the transfer as a whole, so a long streamed answer that
// keeps arriving is never cut.
#include <cstddef>
#include <functional>
#include <optional>
#include <exception>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace scrivlet::Http {

struct Header {
    std::string name;
    std::string value;
};
using Headers = std::vector<Header>;

// The value of the first header with this name (compared without regard to ASCII case).
std::optional<std::string> headerValue(const Headers& headers, std::string_view name);

struct Request {
    std::string url;
    std::string method = "GET";
    Headers headers;  // sent in this order; an empty value is sent as an empty header
    std::optional<std::string> body;
    double timeout = 60;  // idle time-out in seconds
};

// A failed transfer: no connection, a connection lost, an idle time-out, or a request the client
// refused to send. `code` is the transfer library's code, 0 for the program's own refusals.
// (It keeps its own string rather than a std::runtime_error's shared one, so copies handed
// between threads share nothing.)
class TransportError : public std::exception {
public:
    TransportError(int code, std::string description) : code_(code), description_(std::move(description)) {}
    int code() const { return code_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    int code_;
    std::string description_;
};

// The head of an HTTP answer; header names are lower-cased, values trimmed.
struct Head {
    int status = 0;
    Headers headers;
};

// One line of an answer's head as the HTTP library hands it over (line break included), taken into
// `head`: a status line starts a new block (an interim 1xx answer came before it), a header is kept
// with its name lower-cased and its value trimmed. True at the blank line that ends a block; the
// caller reads the block's status then and decides whether it was the final one.
bool takeHeadLine(Head& head, std::string_view line);

// Runs one transfer on the calling thread. `onHead` is called once, when the head of the final
// answer is complete (before any body bytes); `onData` for each piece of the body, in order; when
// it answers false the transfer stops and fails. Answers the failure, or none when the transfer
// completed. A request whose header values hold line breaks is not sent.
struct Sink {
    std::function<void(Head)> onHead;
    std::function<bool(std::string_view)> onData;
    // Asked about once a second while the transfer runs (none: always); false closes the
    // connection and fails the transfer, so the other end stops its work for it.
    std::function<bool()> wanted;
};
std::optional<TransportError> perform(const Request& request, const Sink& sink);

// The whole answer. `status` 0 means the transfer ended without an HTTP answer.
struct Response {
    int status = 0;
    Headers headers;
    std::string body;
};
inline constexpr std::size_t kDefaultMaxBody = 1u << 20;
// A body longer than `maxBody` fails the transfer.
std::variant<Response, TransportError> send(const Request& request, std::size_t maxBody = kDefaultMaxBody);

}  // namespace scrivlet::Http
