#pragma once
// What a test scripts the stand-in to answer: replies of the rewrite endpoint (status, headers,
// body chunks with delays and gates, a body cut off mid-way), replies of the registration, and
// gates at which a reply waits until the test lets it go on.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace scrivlet::proxy {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A point where a reply waits until the test opens it. A test can also wait for a request to
// reach it, which tells it, without guessing with sleeps, that the reply is now on hold.
class Gate {
public:
    void open();
    // True once a reply reached the gate; waits at most `timeout` for it.
    bool waitArrived(std::chrono::milliseconds timeout);

    // The stand-in's side: note the arrival and wait until the gate is open (or `limit` passed,
    // so that a test that never opens it cannot hang the stand-in for ever).
    void pass(std::chrono::milliseconds limit);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool arrived_ = false;
};

// One piece of a reply body: written after `delay`, after `gate` opened when there is one.
struct Step {
    std::string bytes;
    std::chrono::milliseconds delay{0};
    std::shared_ptr<Gate> gate;
};

struct Reply {
    int status = 200;
    Headers headers;
    std::string contentType = "text/event-stream";
    std::vector<Step> steps;
    bool cut = false;                     // end the connection after the steps, mid-body
    std::shared_ptr<Gate> gateBeforeHead;  // hold the whole answer until opened

    // A 200 event stream made of these chunks (each chunk one write).
    static Reply stream(std::vector<std::string> chunks, std::chrono::milliseconds gap = {});
    // A complete Messages-format answer streamed as one text delta per piece.
    static Reply answer(const std::vector<std::string>& pieces, std::chrono::milliseconds gap = {});
    // Any status with a plain body (written whole).
    static Reply plain(int status, std::string body, Headers headers = {},
                        std::string contentType = "application/json");
};

struct InstallReply {
    int status = 200;
    std::optional<std::string> body;  // none: issue a new token and answer {"token": …}
    std::shared_ptr<Gate> gate;       // hold the answer until opened
};

// Server-sent events of the Messages streaming format, each "event: <type>\ndata: <json>\n\n".
namespace events {
std::string messageStart();
std::string blockStart();
std::string delta(const std::string& text);
std::string blockStop();
std::string messageDelta(const std::string& stopReason, std::optional<std::string> category = std::nullopt,
                         std::optional<std::string> explanation = std::nullopt);
std::string messageStop();
std::string error(const std::string& message);
// The whole stream of an answer: start, one delta per piece, stop reason "end_turn", stop.
std::vector<std::string> answer(const std::vector<std::string>& pieces);
}  // namespace events

}  // namespace scrivlet::proxy
