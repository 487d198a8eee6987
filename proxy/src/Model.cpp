#include "Model.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>

#include "StandIn.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "platform/BoundedJson.h"

namespace scrivlet::proxy {
namespace {

using nlohmann::json;

// An error body is read this far; the rest is not needed to say what went wrong.
constexpr std::size_t kErrorBodyBytes = 64u << 10;
// All the bytes of one stream, events and their framing, as the program's client bounds a body.
constexpr std::size_t kStreamBytes = 16u << 20;

// How the program is told that the upstream did not give an answer.
struct Refusal {
    int status = 502;
    std::string type = "api_error";
    std::string message;
    std::string retryAfter;  // empty: none
};

std::string textMember(const json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string seconds(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

Refusal failed(UpstreamCall::Failure failure, const std::string& why, const UpstreamOptions& options) {
    Refusal r;
    switch (failure) {
        case UpstreamCall::Failure::timedOut:
            r.status = 504;
            r.type = "timeout_error";
            r.message = "the model did not answer within " + seconds(options.firstByteLimit) + " (" + why + ")";
            break;
        case UpstreamCall::Failure::cancelled: r.message = "the request was given up: " + why; break;
        case UpstreamCall::Failure::unreachable:
        case UpstreamCall::Failure::cut: r.message = "the model server at " + options.origin + " could not be reached: " + why; break;
    }
    return r;
}

// A message of the model server's, as far as the program is shown it.
constexpr std::size_t kMessageGraphemes = 200;

// The upstream's own status and error, as the program's client reads them: the status class is
// kept, with exceptions that would otherwise read as something else. The program's 401 means its
// own install token (it would ask the person to sign in again), and its 503 means the operator's
// monthly budget: the model server's 401 and 503 are neither. A refused key is the operator's to
// mend, so it goes as a 403, which the program does not offer to try again. `scrub` takes the key
// out of the server's text before any of it is cut to length, so no part of it survives a cut.
Refusal answered(const Http::Head& head, std::string_view body, const std::function<std::string(std::string)>& scrub) {
    Refusal r;
    r.status = head.status;
    if (const auto parsed = platform::parseJsonObject(body)) {
        const auto error = parsed->find("error");
        if (error != parsed->end() && error->is_object()) {
            r.type = textMember(*error, "type");
            r.message = std::string(text::graphemePrefix(scrub(textMember(*error, "message")), kMessageGraphemes));
        }
    }
    if (r.type.empty() || r.type.size() > 64) r.type = "api_error";
    if (r.message.empty()) {
        const std::string text = scrub(std::string(text::trim(body)));
        r.message = "the model server answered " + std::to_string(head.status) +
                    (text.empty() ? std::string() : ": " + std::string(text::graphemePrefix(text, kMessageGraphemes)));
    }
    if (head.status == 401) {
        r.status = 403;
        r.message = "the proxy's model key was refused by the model server: " + r.message;
    } else if (head.status == 503) {
        r.status = 502;
        r.message = "the model server is unavailable: " + r.message;
    } else if (head.status < 400 || head.status > 599) {
        r.status = 502;
    }
    // Only a number of seconds is passed on: the header is the model server's text.
    if (head.status == 429 || head.status == 529) {
        const std::string wait = Http::headerValue(head.headers, "retry-after").value_or("");
        if (!wait.empty() && wait.size() <= 6 && wait.find_first_not_of("0123456789") == std::string::npos)
            r.retryAfter = wait;
    }
    return r;
}

// An answer the model server did not stream. An error in it is the reason the person should hear;
// a whole answer in JSON is said to be one, not shown raw as if it were an error.
Refusal notStreamed(const Http::Head& head, std::string_view body, const std::function<std::string(std::string)>& scrub) {
    Refusal r = answered(head, body, scrub);
    r.status = 502;
    const auto parsed = platform::parseJsonObject(body);
    const bool hasError = parsed && parsed->contains("error") && (*parsed)["error"].is_object();
    const bool inJson = text::asciiLower(Http::headerValue(head.headers, "content-type").value_or("")).find("json") !=
                        std::string::npos;
    if (head.status == 200 && inJson && !hasError) {
        r.type = "api_error";
        r.message = "the model server sent its whole answer at once instead of streaming it";
    } else {
        r.message = "the model server did not stream its answer: " + r.message;
    }
    return r;
}

bool isEventStream(const Http::Head& head) {
    return text::asciiLower(Http::headerValue(head.headers, "content-type").value_or("")).starts_with("text/event-stream");
}

// The body of an answer that is not a stream, read up to the error limit (and as far again as
// a key is long, so a key that straddles the limit is still whole when it is scrubbed). It is
// read within the model's limit, with a moment's grace for a head that came late in it.
std::string errorBody(UpstreamCall& call, const UpstreamOptions& options) {
    const std::size_t limit = kErrorBodyBytes + options.apiKey.size();
    const auto deadline = std::max(call.arrived() + options.firstByteLimit,
                                   std::chrono::steady_clock::now() + std::chrono::seconds(2));
    std::string body;
    while (body.size() < limit && call.more(body, deadline)) {
    }
    if (body.size() > limit) body.resize(limit);
    call.cancel();
    return body;
}

// The text a "content_block_delta" event adds to the answer (empty for every other event).
std::string deltaText(const json& data) {
    if (textMember(data, "type") != "content_block_delta") return {};
    const auto delta = data.find("delta");
    if (delta == data.end() || !delta->is_object() || textMember(*delta, "type") != "text_delta") return {};
    return textMember(*delta, "text");
}

// An event type the stand-in writes on its "event:" line: a plain name, or none.
bool plainName(std::string_view type) {
    if (type.empty() || type.size() > 64) return false;
    return std::all_of(type.begin(), type.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

// An "error" event, which the program shows as the stand-in's reason.
std::string errorEvent(const std::string& type, const std::string& message) {
    const json data = {{"type", "error"}, {"error", {{"type", type}, {"message", message}}}};
    return "event: error\ndata: " + data.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
}

// Every text of an event (names and values) without the key.
void scrubStrings(json& value, const text::KeyScrub& scrub) {
    if (value.is_string()) {
        value = scrub(value.get_ref<const std::string&>());
    } else if (value.is_array()) {
        for (auto& item : value) scrubStrings(item, scrub);
    } else if (value.is_object()) {
        json out = json::object();
        for (auto& [name, item] : value.items()) {
            scrubStrings(item, scrub);
            out[scrub(name)] = std::move(item);
        }
        value = std::move(out);
    }
}

std::string eventText(const std::string& type, const json& data) {
    return (plainName(type) ? "event: " + type + "\n" : std::string()) + "data: " +
           data.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
}

}  // namespace

Model::Model(UpstreamOptions options, Log log, bool verbose)
    : options_(std::move(options)), scrub_(options_.apiKey), log_(std::move(log)), verbose_(verbose),
      slots_(options_.maxConcurrent) {}

void Model::log(const std::string& line) const {
    if (log_) log_("scrivlet-proxy: " + withoutKey(line));
}

std::string Model::withoutKey(std::string text) const { return scrub_(text); }

UpstreamCall::Setup Model::setup(const httplib::Request& req) {
    UpstreamCall::Setup s;
    s.options = &options_;
    s.allowed = &slots_;
    s.stopping = &stopping_;
    s.request = &req;
    return s;
}

Http::Headers Model::headers(const httplib::Request* req) const {
    Http::Headers out = {{"content-type", "application/json"}, {"anthropic-version", std::string(kMessagesVersion)}};
    if (!options_.apiKey.empty()) out.push_back({"x-api-key", options_.apiKey});
    if (req && options_.forwardExtensions) {
        for (const auto& [name, value] : req->headers) {
            const std::string lower = text::asciiLower(name);
            if (lower.starts_with("x-scrivlet-") || lower.starts_with("x-lumeno-") || lower == "anthropic-beta")
                out.push_back({name, value});
        }
    }
    return out;
}

void Model::rewrite(const httplib::Request& req, const json& body, const json& expandedSystem, httplib::Response& res) {
    // The members a Messages server knows; the others only the operator's own service reads.
    json upstream = {{"model", options_.mapped(body["model"].get<std::string>())},
                     {"stream", true},
                     {"system", expandedSystem},
                     {"messages", body["messages"]}};
    if (body.contains("max_tokens")) upstream["max_tokens"] = body["max_tokens"];
    if (options_.forwardExtensions) {
        for (const auto& [name, value] : body.items())
            if (!upstream.contains(name)) upstream[name] = value;
    }
    const std::string model = upstream["model"].get<std::string>();

    auto call = std::make_shared<UpstreamCall>(setup(req), headers(&req),
                                               upstream.dump(-1, ' ', false, json::error_handler_t::replace));
    const auto head = call->head();
    auto refuse = [&](const Refusal& r) {
        log("rewrite with " + model + ": " + std::to_string(r.status) + " " + r.message);
        if (!r.retryAfter.empty()) res.set_header("retry-after", r.retryAfter);
        StandIn::jsonError(res, r.status, withoutKey(r.type), withoutKey(r.message));
    };
    const auto scrub = [this](std::string text) { return withoutKey(std::move(text)); };
    if (const auto* failure = std::get_if<UpstreamCall::Failure>(&head)) {
        refuse(failed(*failure, call->failureText(), options_));
        return;
    }
    const auto& answer = std::get<Http::Head>(head);
    if (answer.status != 200) {
        refuse(answered(answer, errorBody(*call, options_), scrub));
        return;
    }
    if (!isEventStream(answer)) {
        refuse(notStreamed(answer, errorBody(*call, options_), scrub));
        return;
    }

    struct Stream {
        std::shared_ptr<UpstreamCall> call;
        EventCutter cutter;
        std::string bytes;
        std::size_t text = 0;
        std::size_t sent = 0;
        std::size_t events = 0;
        std::size_t unreadable = 0;  // events that were no JSON object (invalid UTF-8 among them)
        // When text last came (the head at first): pings and empty pieces do not move it.
        std::chrono::steady_clock::time_point progress = std::chrono::steady_clock::now();
        bool complete = false;  // a stop reason or "message_stop" came
        bool stopEvent = false;
        // The text as the program joins it, the key scrubbed: each piece's end waits for the next.
        text::KeyScrub::Stream keyless;
        json index = 0;  // of the last text piece
        // The events that end the answer wait for the text still held back, and go after it.
        std::string closing;
        explicit Stream(const text::KeyScrub& scrub) : keyless(scrub) {}
    };
    auto stream = std::make_shared<Stream>(scrub_);
    stream->call = std::move(call);
    res.status = 200;
    res.set_chunked_content_provider("text/event-stream", [this, stream, model](std::size_t, httplib::DataSink& sink) {
        Stream& s = *stream;
        // A stream the stand-in ends itself (a model gone quiet or broken off; an answer too long,
        // endless or not readable) ends with an "error" event that says why, which the program
        // shows rather than a connection problem or part of an answer.
        const auto stopWith = [&](const char* type, const std::string& why) {
            log("rewrite with " + model + ": " + why);
            s.call->cancel();
            const std::string event = errorEvent(type, withoutKey(why));
            if (!sink.write(event.data(), event.size())) return false;
            sink.done();
            return true;
        };
        const auto endedBecause = [&](const std::string& why) { return stopWith("api_error", why); };
        const auto givenUp = [&](const std::string& why) { return stopWith("timeout_error", why); };
        bool wrote = false;
        // The model's "message_stop" ends its answer: whatever it sends after that is no part of it.
        while (!s.stopEvent) {
            const auto event = s.cutter.next();
            if (!event) break;
            // Every event is read as JSON and written anew: what counts as text is what the program
            // will read as text, however the model server spelled it, and the key is scrubbed from
            // the text as the program will read it. What is not JSON the program does not read.
            json data = platform::parseJson(eventData(*event));
            if (!data.is_object()) {
                ++s.unreadable;
                continue;
            }
            const std::string type = textMember(data, "type");
            const std::string piece = deltaText(data);
            if (!piece.empty()) {
                s.text += piece.size();
                s.progress = std::chrono::steady_clock::now();
                if (s.text > options_.maxAnswerBytes)
                    return endedBecause("the answer passed " + std::to_string(options_.maxAnswerBytes) +
                                  " bytes of text and was cut off");
            }
            if (type == "message_stop") s.complete = s.stopEvent = true;
            if (type == "message_delta") {
                const auto delta = data.find("delta");
                if (delta != data.end() && delta->is_object() && !textMember(*delta, "stop_reason").empty())
                    s.complete = true;
            }
            if (type == "error") {
                const auto error = data.find("error");
                log("rewrite with " + model + ": the model stopped with an error: " +
                    std::string(text::graphemePrefix(
                        withoutKey(error != data.end() && error->is_object() ? textMember(*error, "message") : ""),
                        kMessageGraphemes)));
            }
            if (!piece.empty()) {
                const std::string passed = s.keyless.take(piece);
                if (const auto at = data.find("index"); at != data.end() && at->is_number_integer()) s.index = *at;
                if (passed.empty()) continue;
                data["delta"]["text"] = passed;
            }
            scrubStrings(data, scrub_);
            const std::string out = eventText(type, data);
            if (type == "message_delta" || type == "message_stop") {
                s.closing += out;
                continue;
            }
            s.sent += out.size();
            if (s.sent > kStreamBytes)
                return endedBecause("the stream passed " + std::to_string(kStreamBytes >> 20) + " MB and was cut off");
            // Each event is written, and so sent, on its own, as it came.
            if (!sink.write(out.data(), out.size())) {
                s.call->cancel();
                return false;
            }
            ++s.events;
            wrote = true;
        }
        if (wrote) return true;
        if (s.stopEvent) {
            s.call->cancel();
        } else {
            if (s.cutter.pending() > options_.maxAnswerBytes + kErrorBodyBytes)
                return endedBecause("an event passed the answer's limit and the stream was cut off");
            s.bytes.clear();
            if (s.call->more(s.bytes, s.progress + options_.firstByteLimit)) {
                s.cutter.append(s.bytes);
                return true;
            }
            // A stream that broke, fell silent, or ended inside an event must not read as a whole answer.
            if (const auto failure = s.call->failure()) {
                if (*failure == UpstreamCall::Failure::cancelled) return false;  // the program is gone
                if (*failure == UpstreamCall::Failure::timedOut)
                    return givenUp("the model did not answer: no new text came for " + seconds(options_.firstByteLimit));
                return endedBecause("the model server broke off its answer after " + std::to_string(s.events) +
                                    " events: " + s.call->failureText());
            }
            if (s.cutter.pending() > 0) return endedBecause("the model server's answer ended inside an event");
            if (!s.complete) return endedBecause("the model server's answer ended before it was complete");
        }
        // Nothing but events it could not read is no empty answer: the model said something.
        if (s.text == 0 && s.unreadable > 0)
            return endedBecause("the model's answer could not be read: " + std::to_string(s.unreadable) +
                           (s.unreadable == 1 ? " event was" : " events were") + " not JSON in valid UTF-8");
        if (!s.stopEvent) log("rewrite with " + model + ": the stream ended without message_stop");
        if (verbose_) log("rewrite with " + model + ": 200, " + std::to_string(s.events) + " events");
        std::string last;
        if (const std::string rest = s.keyless.flush(); !rest.empty()) {
            const json data = {{"type", "content_block_delta"},
                               {"index", s.index},
                               {"delta", {{"type", "text_delta"}, {"text", rest}}}};
            last = eventText("content_block_delta", data);
        }
        last += s.closing;
        if (!last.empty() && !sink.write(last.data(), last.size())) {
            s.call->cancel();
            return false;
        }
        sink.done();
        return true;
    });
}

Model::Answer Model::ask(const httplib::Request& req, const std::string& model, const std::string& system,
                         const std::string& user, int maxTokens, std::function<bool()> keepAlive) {
    const std::string name = options_.mapped(model);
    const json body = {{"model", name},
                       {"max_tokens", maxTokens},
                       {"stream", true},
                       {"system", system},
                       {"messages", json::array({{{"role", "user"}, {"content", user}}})}};
    UpstreamCall::Setup s = setup(req);
    s.keepAlive = std::move(keepAlive);
    // Often enough for the program's idle watch, which wants a byte a second on average.
    s.keepAliveEvery = std::min<std::chrono::milliseconds>(options_.firstByteLimit / 3, std::chrono::seconds(1));
    UpstreamCall call(s, headers(nullptr), body.dump(-1, ' ', false, json::error_handler_t::replace));
    auto refusal = [&](const Refusal& r) {
        log("distillation with " + name + ": " + std::to_string(r.status) + " " + r.message);
        return Answer{std::nullopt, r.status, withoutKey(r.type), withoutKey(r.message)};
    };
    const auto scrub = [this](std::string text) { return withoutKey(std::move(text)); };
    const auto head = call.head();
    if (const auto* failure = std::get_if<UpstreamCall::Failure>(&head))
        return refusal(failed(*failure, call.failureText(), options_));
    const auto& answer = std::get<Http::Head>(head);
    if (answer.status != 200) return refusal(answered(answer, errorBody(call, options_), scrub));
    if (!isEventStream(answer)) {
        return refusal(notStreamed(answer, errorBody(call, options_), scrub));
    }

    EventCutter cutter;
    std::string bytes;
    std::string text;
    bool complete = false;
    // A slow model may write for minutes: only a stretch without new text ends the wait.
    auto progress = std::chrono::steady_clock::now();
    while (true) {
        while (auto event = cutter.next()) {
            const json data = platform::parseJson(eventData(*event));
            if (!data.is_object()) continue;
            const std::string type = textMember(data, "type");
            if (type == "error") {
                const auto error = data.find("error");
                const std::string message = error != data.end() && error->is_object() ? textMember(*error, "message") : "";
                return refusal({502, "api_error",
                                "the model stopped with an error: " +
                                    std::string(text::graphemePrefix(withoutKey(message), kMessageGraphemes)),
                                {}});
            }
            if (type == "message_stop") {
                complete = true;
                break;
            }
            const std::string piece = deltaText(data);
            if (!piece.empty()) progress = std::chrono::steady_clock::now();
            text += piece;
            if (text.size() > options_.maxAnswerBytes)
                return refusal({502, "api_error", "the model's answer was longer than the limit", {}});
        }
        if (cutter.pending() > options_.maxAnswerBytes + kErrorBodyBytes)
            return refusal({502, "api_error", "the model's answer was longer than the limit", {}});
        if (complete) {
            call.cancel();
            break;
        }
        bytes.clear();
        if (!call.more(bytes, progress + options_.firstByteLimit)) break;
        cutter.append(bytes);
    }
    if (const auto failure = call.failure(); failure && !complete) {
        if (*failure == UpstreamCall::Failure::timedOut)
            return refusal({504, "timeout_error",
                            "the model did not answer: no new text came for " + seconds(options_.firstByteLimit), {}});
        return refusal(failed(*failure, call.failureText(), options_));
    }
    if (!complete) return refusal({502, "api_error", "the model's answer was cut off", {}});
    if (verbose_) log("distillation with " + name + ": 200, " + std::to_string(text.size()) + " bytes of text");
    return Answer{withoutKey(std::move(text)), 200, {}, {}};
}

}  // namespace scrivlet::proxy
