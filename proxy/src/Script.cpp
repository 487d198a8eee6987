/*
 * Builds scripted replies as lists of timed steps, and lets two threads meet at a gate. The events
 * functions each give one server-sent event as text, events::answer() puts them in the order of a
 * full message, and Reply::answer() turns that list into steps through Reply::stream().
 */
#include "Script.h"

#include <nlohmann/json.hpp>

namespace scrivlet::proxy {

using nlohmann::json;

void Gate::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

// Returns true at once if a thread has already come to pass(), and false if none does in time.
bool Gate::waitArrived(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return arrived_; });
}

void Gate::pass(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    arrived_ = true;
    // Waiters of both kinds share this condition variable, so all are woken and each checks its
    // own flag.
    changed_.notify_all();
    // Ends when the gate opens or the limit runs out, and the caller isn't told which; a gate
    // already open doesn't hold it.
    changed_.wait_for(lock, limit, [&] { return open_; });
}

Reply Reply::stream(std::vector<std::string> chunks, std::chrono::milliseconds gap) {
    Reply r;
    for (auto& c : chunks) r.steps.push_back({std::move(c), gap, nullptr});
    return r;
}

Reply Reply::answer(const std::vector<std::string>& pieces, std::chrono::milliseconds gap) {
    return stream(events::answer(pieces), gap);
}

Reply Reply::plain(int status, std::string body, Headers headers, std::string contentType) {
    Reply r;
    r.status = status;
    r.headers = std::move(headers);
    r.contentType = std::move(contentType);
    r.steps.push_back({std::move(body), {}, nullptr});
    return r;
}

namespace events {
namespace {

// The event line is taken from the data's own "type", so the two can't differ, and data without
// one throws. The dump stays on one line, since a line break would split the data field, and
// invalid UTF-8 is replaced where it would otherwise throw.
std::string event(const json& data) {
    return "event: " + data.at("type").get<std::string>() + "\ndata: " +
           data.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
}

}  // namespace

std::string messageStart() {
    return event({{"type", "message_start"},
                  {"message",
                   {{"id", "msg_standin"},
                    {"type", "message"},
                    {"role", "assistant"},
                    {"content", json::array()},
                    {"model", "stand-in"},
                    {"stop_reason", nullptr},
                    {"usage", {{"input_tokens", 0}, {"output_tokens", 0}}}}}});
}

std::string blockStart() {
    return event({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
}

std::string delta(const std::string& text) {
    return event({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", text}}}});
}

std::string blockStop() { return event({{"type", "content_block_stop"}, {"index", 0}}); }

std::string messageDelta(const std::string& stopReason, std::optional<std::string> category,
                         std::optional<std::string> explanation) {
    json delta = {{"stop_reason", stopReason}, {"stop_sequence", nullptr}};
    // "stop_details" appears only when there is something to put in it, and holds only the parts
    // given.
    if (category || explanation) {
        json details = json::object();
        if (category) details["category"] = *category;
        if (explanation) details["explanation"] = *explanation;
        delta["stop_details"] = details;
    }
    return event({{"type", "message_delta"}, {"delta", delta}, {"usage", {{"output_tokens", 1}}}});
}

std::string messageStop() { return event({{"type", "message_stop"}}); }

std::string error(const std::string& message) {
    return event({{"type", "error"}, {"error", {{"type", "overloaded_error"}, {"message", message}}}});
}

// Two pieces make seven events: two to start, two deltas and three to finish. No pieces still make
// a complete message of five.
std::vector<std::string> answer(const std::vector<std::string>& pieces) {
    std::vector<std::string> out = {messageStart(), blockStart()};
    for (const auto& p : pieces) out.push_back(delta(p));
    out.push_back(blockStop());
    out.push_back(messageDelta("end_turn"));
    out.push_back(messageStop());
    return out;
}

}  // namespace events
}  // namespace scrivlet::proxy
