/*
 * Builds one rewrite request, posts it and turns the streamed reply into a single future result.
 * rewrite() moves the work onto the client's serial executor, where buildRequestFor assembles
 * address, headers and body and where a failure to build already ends the call. A shared Call then
 * follows the stream: onHead stores the status and subscribes to the lines, onLine gathers text or
 * an error body, and onEnd picks the outcome. The stream's callbacks only post to that executor,
 * so the state of a Call needs no lock. The promise is set once, by whichever of fail and succeed
 * comes first.
 */
#include "core/session/ClaudeClient.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

#include "core/account/Account.h"
#include "core/account/ServiceAnswers.h"
#include "core/session/LineStream.h"
#include "core/session/Sanitizer.h"
#include "core/foundation/SerialExecutor.h"
#include "core/text/Unicode.h"

namespace scrivlet {
namespace {

using nlohmann::json;

// The transfer code of a connection that closed early (the HTTP library's "partial file").
constexpr int kConnectionDropped = 18;

constexpr std::size_t kPersonalLimit = 4000;  // UTF-16 code units, and characters

// Models that the service can fall back from server-side.
constexpr std::array<std::string_view, 4> kFallbackModels = {"claude-opus-5", "claude-opus-4-8", "claude-fable-",
                                                             "claude-mythos-"};

// Models that take no "output_config".
constexpr std::array<std::string_view, 2> kModelsWithoutEffort = {"claude-haiku-4-5", "claude-sonnet-4-5"};

// Matches by prefix, so an entry also covers longer names: "claude-fable-" takes in every model
// that starts that way, and a name with a suffix after "claude-opus-4-8" still counts. An empty
// model name matches nothing.
template <std::size_t N>
bool startsWithAny(std::string_view model, const std::array<std::string_view, N>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return model.starts_with(p); });
}

// Every character but letters, marks and digits of any script becomes the percent escapes of
// its UTF-8 bytes, so an app name travels in a header whatever it holds.
std::string percentEncodedAppName(std::string_view name) {
    // '%' is neither letter, mark nor digit, so it is escaped too ("%25") and a receiver can undo
    // the encoding without ambiguity. "R&D" becomes "R%26D", while a letter such as "é" keeps its
    // raw UTF-8 bytes.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t i = 0;
    while (i < name.size()) {
        const std::size_t start = i;
        const char32_t c = text::nextScalar(name, i);
        const std::string_view bytes = name.substr(start, i - start);
        // U+FFFD takes the escape path explicitly, so the bytes it was read from travel exactly as
        // they stood in the name.
        if (c != 0xFFFD && text::isAlphanumeric(c)) {
            out += bytes;
            continue;
        }
        // The byte must be unsigned: a negative char would index outside the hex table. 0xE2 gives
        // "%E2".
        for (unsigned char b : bytes) {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

// At most 4000 characters and 4000 UTF-16 code units, never splitting a character.
std::string personalBlock(std::string_view text) {
    // A character takes at least one UTF-16 unit, so text within 4000 units is also within 4000
    // characters and this one test covers both limits.
    if (text::utf16Length(text) <= kPersonalLimit) return std::string(text);
    std::size_t units = 0;
    std::size_t count = 0;
    std::size_t end = 0;
    for (auto g : text::graphemes(text)) {
        const std::size_t u = text::utf16Length(g);
        // Stops at the first character that does not fit instead of skipping it, so the result is
        // always a prefix. With 3999 units used, an emoji of two units would make 4001 and is left
        // out whole.
        if (count == kPersonalLimit || units + u > kPersonalLimit) break;
        units += u;
        ++count;
        // Relies on each grapheme being a view into text itself: the pointer difference is then
        // the byte offset just past the last character kept. It stays 0 when the first character
        // alone is too long, and systemBlocks drops the empty block.
        end = static_cast<std::size_t>(g.data() + g.size() - text.data());
    }
    return std::string(text.substr(0, end));
}

// Block order matters for prompt caching, which works on a prefix: the two marked blocks come
// first, and the personal text follows unmarked so that a change in it leaves them reusable.
json systemBlocks(const std::string& prefix, const std::string& tail, const std::optional<std::string>& personal) {
    json blocks = json::array();
    blocks.push_back({{"type", "text"}, {"text", prefix}, {"cache_control", {{"type", "ephemeral"}}}});
    blocks.push_back({{"type", "text"}, {"text", tail}, {"cache_control", {{"type", "ephemeral"}}}});
    if (personal) {
        std::string kept = personalBlock(*personal);
        if (!kept.empty()) blocks.push_back({{"type", "text"}, {"text", std::move(kept)}});
    }
    return blocks;
}

json content(const std::string& user, const std::optional<ImageCapture>& image) {
    json parts = json::array();
    if (image) {
        parts.push_back({{"type", "image"},
                         {"source", {{"type", "base64"}, {"media_type", image->mediaType}, {"data", image->base64}}}});
    }
    parts.push_back({{"type", "text"}, {"text", user}});
    return parts;
}

// The request's body as it is sent.
std::string requestBody(const ClaudeClient::Config& config, const ClaudeClient::Rewrite& a) {
    const bool serverFallback = startsWithAny(config.model, kFallbackModels);
    json body = {
        {"model", config.model},
        {"max_tokens", config.maxTokens},
        {"stream", true},
        {"system", systemBlocks(a.systemPrefix, a.systemTail, a.systemPersonal)},
        {"messages", json::array({{{"role", "user"}, {"content", content(a.user, a.image)}}})},
    };
    if (!startsWithAny(config.model, kModelsWithoutEffort)) {
        body["output_config"] = {{"effort", config.effort}};
    }
    if (serverFallback) body["fallbacks"] = "default";
    if (config.fastMode) body["speed"] = "fast";
    // Text that is not valid UTF-8 is replaced rather than failing the request.
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Throws ClientError when the origin is refused or no token is available, both before the body is
// built. rewrite() turns the exception into the call's result; buildRequest lets it through to its
// caller.
Http::Request buildRequestFor(const ClaudeClient::Config& config, const ClaudeClient::Backend& backend,
                              const ClaudeClient::Rewrite& a) {
    const auto origin = Account::origin();
    if (!origin) throw ClientError::transport(Account::refusedOriginError());
    Http::Request request;
    request.url = origin->appending("v1/rewrite");
    request.method = "POST";
    request.timeout = 60;
    request.headers.push_back({"Content-Type", "application/json"});
    backend.authorize(request);
    if (a.surface) request.headers.push_back({"x-scrivlet-surface", *a.surface});
    if (a.app && !a.app->empty()) {
        std::string encoded = percentEncodedAppName(*a.app);
        if (!encoded.empty()) request.headers.push_back({"x-scrivlet-app", std::move(encoded)});
    }
    // Must be the same test as in requestBody: the "fallbacks" member there and the beta named
    // here belong together, as do "speed" and the fast-mode beta. When both apply they share one
    // header, separated by a comma.
    const bool serverFallback = startsWithAny(config.model, kFallbackModels);
    std::string betas;
    if (serverFallback) betas = "server-side-fallback-2026-07-01";
    if (config.fastMode) betas += (betas.empty() ? "" : ",") + std::string("fast-mode-2026-02-01");
    if (!betas.empty()) request.headers.push_back({"anthropic-beta", betas});
    request.body = requestBody(config, a);

    if (a.practice) request.headers.push_back({"x-lumeno-practice", "1"});
    if (a.requestID) request.headers.push_back({"x-lumeno-request", *a.requestID});
    return request;
}

// Accepts only a value that is a number from first to last character: "120" gives 120, while
// "12s", a leading space or an HTTP date gives none. A negative or infinite number can pass;
// ClientError::errorDescription leaves those out of its message.
std::optional<double> parsedRetryAfter(const Http::Headers& headers) {
    const auto value = Http::headerValue(headers, "retry-after");
    if (!value || value->empty()) return std::nullopt;
    double seconds = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    auto [end, ec] = std::from_chars(first, last, seconds);
    if (ec != std::errc() || end != last) return std::nullopt;
    return seconds;
}

// A missing member, a null and a value of another type all read as none, so an odd event cannot
// raise a JSON type error here.
std::optional<std::string> textMember(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The reading of one request's reply, on the client's executor.
struct Call : std::enable_shared_from_this<Call> {
    // Held by the Call itself, so the executor outlives a client that is dropped while its request
    // runs.
    std::shared_ptr<SerialExecutor> executor;
    ClaudeClient::OnDelta onDelta;
    std::promise<ClaudeClient::Result> promise;
    // Guards the promise, whose set_value throws when called twice. An "error" event settles the
    // call early, and the lines and the end that still arrive afterwards must then do nothing.
    bool settled = false;

    int status = 0;
    Http::Headers headers;
    std::string errorBody;
    // The raw pieces joined, as onDelta received them. The final result is trimmed and sanitised,
    // so it may differ from what was streamed.
    std::string answer;
    std::optional<std::string> stopReason;
    // The service said the answer is complete: a "message_delta" with a stop reason, or
    // "message_stop". A reply that ends without either was cut off.
    bool done = false;
    std::optional<std::string> category;
    std::optional<std::string> explanation;

    void fail(const ClientError& error) {
        if (settled) return;
        settled = true;
        promise.set_value(error);
    }

    void succeed(std::string text) {
        if (settled) return;
        settled = true;
        promise.set_value(std::move(text));
    }

    // The status and headers are stored before the body is asked for, because onLine and onEnd
    // decide by them. Each callback holds a share of the Call, which keeps it alive until the
    // stream lets go of them.
    void onHead(const LineStream::HeadResult& result, const std::shared_ptr<LineStream>& stream) {
        if (const auto* error = std::get_if<ClientError>(&result)) {
            fail(*error);
            return;
        }
        const auto& head = std::get<LineStream::Head>(result);
        status = head.status;
        headers = head.headers;
        auto self = shared_from_this();
        LineStream::Consumer consumer;
        consumer.line = [self](std::string line) {
            self->executor->post([self, line = std::move(line)] { self->onLine(line); });
        };
        // A last line without its line feed was cut mid-way: part of an error body still counts,
        // but never as an event of the stream.
        consumer.unterminated = [self](std::string line) {
            self->executor->post([self, line = std::move(line)] {
                if (self->status != 200) self->onLine(line);
            });
        };
        consumer.end = [self](std::optional<ClientError> failure) {
            self->executor->post([self, failure = std::move(failure)] { self->onEnd(failure); });
        };
        stream->body(std::move(consumer));
    }

    void onLine(const std::string& line) {
        if (settled) return;
        if (status != 200) {
            errorBody += line;  // the lines of an error body are joined with nothing between them
            return;
        }
        // Only "data:" lines matter, since the event's type is read from its JSON; "event:" lines,
        // comments and blank separators fall out here. Each data line is parsed as an event of its
        // own, and one that does not parse is skipped.
        if (!line.starts_with("data:")) return;
        const std::string_view payload = text::trim(std::string_view(line).substr(5), text::TrimSet::whitespace);
        if (payload.empty() || payload == "[DONE]") return;
        const json event = platform::parseJson(payload);
        if (event.is_discarded() || !event.is_object() || event.empty()) return;
        const auto type = textMember(event, "type");
        if (!type) return;
        if (*type == "content_block_delta") {
            const auto delta = event.find("delta");
            if (delta == event.end() || !delta->is_object()) return;
            if (textMember(*delta, "type") != std::optional<std::string>("text_delta")) return;
            const auto piece = textMember(*delta, "text");
            if (!piece) return;
            answer += *piece;
            if (onDelta) onDelta(*piece);
        } else if (*type == "message_delta") {
            const auto delta = event.find("delta");
            if (delta == event.end() || !delta->is_object()) return;
            stopReason = textMember(*delta, "stop_reason");
            // A "message_delta" whose stop reason is null or absent does not complete the answer.
            if (stopReason) done = true;
            const auto details = delta->find("stop_details");
            if (details != delta->end() && details->is_object()) {
                category = textMember(*details, "category");
                explanation = textMember(*details, "explanation");
            }
        } else if (*type == "message_stop") {
            done = true;
        } else if (*type == "error") {
            const auto error = event.find("error");
            if (error == event.end() || !error->is_object()) return;
            // Status 200 is passed on purpose: errorDescription words it as "The model stopped: …"
            // instead of an API error.
            fail(ClientError::httpError(200, textMember(*error, "message").value_or("stream error")));
        }
    }

    // The order of the tests decides the error. A transport failure outranks any status, and the
    // status comes before done, which is never set for a reply other than 200. Refusal comes
    // before the empty check, so a refusal without text is reported as a refusal.
    void onEnd(const std::optional<ClientError>& failure) {
        if (settled) return;
        if (failure) {
            fail(*failure);
            return;
        }
        if (status == 429) {
            fail(ClientError::rateLimited(parsedRetryAfter(headers)));
        } else if (status == 503) {
            fail(ClientError::serviceCapped());
        } else if (status != 200) {
            fail(ClientError::httpError(status, std::move(errorBody)));
        } else if (!done) {
            // Half an answer would replace the user's draft with half a rewrite.
            fail(ClientError::transport(
                Http::TransportError(kConnectionDropped, "the connection closed before the answer was complete")));
        } else if (stopReason == std::optional<std::string>("refusal")) {
            fail(ClientError::refused(category, explanation));
        } else {
            const std::string_view whole = text::trim(answer);
            if (whole.empty()) {
                fail(ClientError::emptyResponse());
            } else {
                succeed(Sanitizer::clean(whole));
            }
        }
    }
};

}  // namespace

ClaudeClient::Backend ClaudeClient::Backend::hosted(std::function<std::optional<std::string>()> token) {
    return Backend{std::move(token)};
}

ClaudeClient::Backend ClaudeClient::Backend::hostedByAccount() {
    return hosted([] { return Account::installToken(); });
}

// An empty token counts as none, so a bare "Bearer " is never sent. signedInWithoutToken() selects
// which of the two notRegistered messages the person sees.
void ClaudeClient::Backend::authorize(Http::Request& request) const {
    const auto value = token ? token() : std::nullopt;
    if (!value || value->empty()) throw ClientError::notRegistered(Account::signedInWithoutToken());
    request.headers.push_back({"Authorization", "Bearer " + *value});
}

ClaudeClient::ClaudeClient(Config config, Backend backend)
    : config_(std::move(config)), backend_(std::move(backend)), executor_(std::make_shared<SerialExecutor>("service client")) {}

ClaudeClient::~ClaudeClient() = default;

// A default Config has an empty model name, which matches neither prefix list: the body carries
// "output_config" with effort "low" and neither "fallbacks" nor "speed".
std::string ClaudeClient::sampleBody(const Rewrite& arguments) { return requestBody(Config{}, arguments); }

Http::Request ClaudeClient::buildRequest(const Rewrite& arguments) const {
    return buildRequestFor(config_, backend_, arguments);
}

std::future<ClaudeClient::Result> ClaudeClient::rewrite(Rewrite arguments, OnDelta onDelta) {
    auto call = std::make_shared<Call>();
    call->executor = executor_;
    call->onDelta = std::move(onDelta);
    auto future = call->promise.get_future();
    // The job owns copies of the configuration and backend and touches no member of the client,
    // which may be gone when it runs. Building here also keeps the token provider on the executor.
    executor_->post([call, config = config_, backend = backend_, arguments = std::move(arguments)] {
        Http::Request request;
        try {
            request = buildRequestFor(config, backend, arguments);
        } catch (const ClientError& error) {
            call->fail(error);
            return;
        } catch (const std::exception& other) {
            call->fail(ClientError::transport(Http::TransportError(0, other.what())));
            return;
        }
        auto stream = LineStream::make(std::move(request), config.timeout, {}, arguments.wanted);
        // The head arrives through a callback and hops back to the executor, so this job can end
        // and let other calls take their turn. The stream is carried along because onHead asks the
        // same one for the body.
        stream->start([call, stream](LineStream::HeadResult result) {
            call->executor->post([call, stream, result = std::move(result)] { call->onHead(result, stream); });
        });
    });
    return future;
}

}  // namespace scrivlet
