#include "Model.h"

#include <nlohmann/json.hpp>

#include <chrono>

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
            r.message = "the model server did not answer within " + seconds(options.firstByteLimit) + " (" + why + ")";
            break;
        case UpstreamCall::Failure::cancelled: r.message = "the request was given up: " + why; break;
        case UpstreamCall::Failure::unreachable:
        case UpstreamCall::Failure::cut: r.message = "the model server at " + options.origin + " could not be reached: " + why; break;
    }
    return r;
}

// The upstream's own status and error, as the program's client reads them: the status class is
// kept, with two exceptions that would otherwise read as something else. The program's 401 means
// its own install token (it would ask the person to sign in again), and its 503 means the
// operator's monthly budget: the model server's 401 and 503 are neither.
Refusal answered(const Http::Head& head, std::string_view body) {
    Refusal r;
    r.status = head.status;
    if (const auto parsed = platform::parseJsonObject(body)) {
        const auto error = parsed->find("error");
        if (error != parsed->end() && error->is_object()) {
            r.type = textMember(*error, "type");
            r.message = textMember(*error, "message");
        }
    }
    if (r.type.empty()) r.type = "api_error";
    if (r.message.empty()) {
        const auto text = text::trim(body);
        r.message = "the model server answered " + std::to_string(head.status) +
                    (text.empty() ? std::string() : ": " + std::string(text::graphemePrefix(text, 200)));
    }
    if (head.status == 401) {
        r.status = 502;
        r.message = "the proxy's model key was refused by the model server: " + r.message;
    } else if (head.status == 503) {
        r.status = 502;
        r.message = "the model server is unavailable: " + r.message;
    } else if (head.status < 400 || head.status > 599) {
        r.status = 502;
    }
    if (head.status == 429 || head.status == 529) r.retryAfter = Http::headerValue(head.headers, "retry-after").value_or("");
    return r;
}

bool isEventStream(const Http::Head& head) {
    return text::asciiLower(Http::headerValue(head.headers, "content-type").value_or("")).starts_with("text/event-stream");
}

// The body of an answer that is not a stream, read up to the error limit.
std::string errorBody(UpstreamCall& call) {
    std::string body;
    while (body.size() < kErrorBodyBytes && call.more(body)) {
    }
    if (body.size() > kErrorBodyBytes) body.resize(kErrorBodyBytes);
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

}  // namespace

Model::Model(UpstreamOptions options, Log log, bool verbose)
    : options_(std::move(options)), log_(std::move(log)), verbose_(verbose), slots_(options_.maxConcurrent) {}

void Model::log(const std::string& line) const {
    if (log_) log_("scrivlet-proxy: " + withoutKey(line));
}

std::string Model::withoutKey(std::string text) const {
    if (options_.apiKey.empty()) return text;
    for (auto at = text.find(options_.apiKey); at != std::string::npos; at = text.find(options_.apiKey, at))
        text.replace(at, options_.apiKey.size(), "[key]");
    return text;
}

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
        StandIn::jsonError(res, r.status, r.type, withoutKey(r.message));
    };
    if (const auto* failure = std::get_if<UpstreamCall::Failure>(&head)) {
        refuse(failed(*failure, call->failureText(), options_));
        return;
    }
    const auto& answer = std::get<Http::Head>(head);
    if (answer.status != 200) {
        refuse(answered(answer, errorBody(*call)));
        return;
    }
    if (!isEventStream(answer)) {
        call->cancel();
        refuse({502, "api_error", "the model server did not stream its answer", {}});
        return;
    }

    struct Stream {
        std::shared_ptr<UpstreamCall> call;
        EventCutter cutter;
        std::string bytes;
        std::size_t text = 0;
        std::size_t sent = 0;
        std::size_t events = 0;
    };
    auto stream = std::make_shared<Stream>();
    stream->call = std::move(call);
    res.status = 200;
    res.set_chunked_content_provider("text/event-stream", [this, stream, model](std::size_t, httplib::DataSink& sink) {
        Stream& s = *stream;
        bool wrote = false;
        while (auto event = s.cutter.next()) {
            // Most events carry no text: only those that may are read.
            if (event->find("text_delta") != std::string::npos) {
                s.text += deltaText(platform::parseJson(eventData(*event))).size();
                if (s.text > options_.maxAnswerBytes) {
                    log("rewrite with " + model + ": the answer passed " + std::to_string(options_.maxAnswerBytes) +
                        " bytes of text and was cut off");
                    s.call->cancel();
                    return false;
                }
            }
            s.sent += event->size();
            // Each event is written, and so sent, on its own, as it came.
            if (s.sent > kStreamBytes || !sink.write(event->data(), event->size())) {
                s.call->cancel();
                return false;
            }
            ++s.events;
            wrote = true;
        }
        if (wrote) return true;
        if (s.cutter.pending() > options_.maxAnswerBytes + kErrorBodyBytes) {
            log("rewrite with " + model + ": an event passed the answer's limit and the stream was cut off");
            s.call->cancel();
            return false;
        }
        s.bytes.clear();
        if (s.call->more(s.bytes)) {
            s.cutter.append(s.bytes);
            return true;
        }
        // A stream that broke, or ended inside an event, must not read as a whole answer.
        if (const auto failure = s.call->failure()) {
            if (*failure != UpstreamCall::Failure::cancelled)
                log("rewrite with " + model + ": the stream broke after " + std::to_string(s.events) +
                    " events: " + s.call->failureText());
            return false;
        }
        if (s.cutter.pending() > 0) return false;
        if (verbose_) log("rewrite with " + model + ": 200, " + std::to_string(s.events) + " events");
        sink.done();
        return true;
    });
}

Model::Answer Model::ask(const httplib::Request& req, const std::string& model, const std::string& system,
                         const std::string& user, int maxTokens) {
    const std::string name = options_.mapped(model);
    const json body = {{"model", name},
                       {"max_tokens", maxTokens},
                       {"stream", true},
                       {"system", system},
                       {"messages", json::array({{{"role", "user"}, {"content", user}}})}};
    UpstreamCall call(setup(req), headers(nullptr), body.dump(-1, ' ', false, json::error_handler_t::replace));
    auto refusal = [&](const Refusal& r) {
        log("distillation with " + name + ": " + std::to_string(r.status) + " " + r.message);
        return Answer{std::nullopt, r.status, r.type, withoutKey(r.message)};
    };
    const auto head = call.head();
    if (const auto* failure = std::get_if<UpstreamCall::Failure>(&head))
        return refusal(failed(*failure, call.failureText(), options_));
    const auto& answer = std::get<Http::Head>(head);
    if (answer.status != 200) return refusal(answered(answer, errorBody(call)));
    if (!isEventStream(answer)) return refusal({502, "api_error", "the model server did not stream its answer", {}});

    EventCutter cutter;
    std::string bytes;
    std::string text;
    bool complete = false;
    while (true) {
        while (auto event = cutter.next()) {
            const json data = platform::parseJson(eventData(*event));
            if (!data.is_object()) continue;
            const std::string type = textMember(data, "type");
            if (type == "error") {
                const auto error = data.find("error");
                const std::string message = error != data.end() && error->is_object() ? textMember(*error, "message") : "";
                return refusal({502, "api_error", "the model stopped with an error: " + message, {}});
            }
            if (type == "message_stop") complete = true;
            text += deltaText(data);
            if (text.size() > options_.maxAnswerBytes)
                return refusal({502, "api_error", "the model's answer was longer than the limit", {}});
        }
        if (cutter.pending() > options_.maxAnswerBytes + kErrorBodyBytes)
            return refusal({502, "api_error", "the model's answer was longer than the limit", {}});
        bytes.clear();
        if (!call.more(bytes)) break;
        cutter.append(bytes);
    }
    if (const auto failure = call.failure()) return refusal(failed(*failure, call.failureText(), options_));
    if (!complete) return refusal({502, "api_error", "the model's answer was cut off", {}});
    if (verbose_) log("distillation with " + name + ": 200, " + std::to_string(text.size()) + " bytes of text");
    return Answer{std::move(text), 200, {}, {}};
}

}  // namespace scrivlet::proxy
