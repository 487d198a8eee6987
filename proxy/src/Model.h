#pragma once
// The stand-in's model: "v1/rewrite" forwarded to the Messages upstream with its event stream
// passed on event by event, and whole answers for the distillation. Failures reach the program in
// the shapes its client reads: the upstream's status and Messages error body before the stream,
// an "error" event inside it, a connection dropped mid-body for a stream that broke.
//
// The upstream's key goes only into the "x-api-key" header: it is never logged, and any run of it
// is scrubbed from every text passed back (KeyScrub), a stream's text as the program joins it.
// The program's install token never goes upstream.
#include <httplib.h>

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "core/text/KeyScrub.h"
#include "Upstream.h"

namespace scrivlet::proxy {

class Model {
public:
    using Log = std::function<void(const std::string& line)>;

    Model(UpstreamOptions options, Log log, bool verbose);

    bool configured() const { return options_.configured(); }
    const UpstreamOptions& options() const { return options_; }

    // Forwards a checked rewrite request whose system blocks are already expanded, and fills
    // the program's response.
    void rewrite(const httplib::Request& req, const nlohmann::json& body, const nlohmann::json& expandedSystem,
                 httplib::Response& res);

    // One whole answer of `model` to a system text and a user message.
    struct Answer {
        std::optional<std::string> text;  // none: failed, with this status and error
        int status = 0;
        std::string type;
        std::string message;
    };
    // `keepAlive` is called every second (or third of the model's limit, if shorter) while the
    // model works, to keep the program's connection alive (false: the program is gone, and the
    // answer given up).
    Answer ask(const httplib::Request& req, const std::string& model, const std::string& system,
               const std::string& user, int maxTokens, std::function<bool()> keepAlive = {});

    // Every transfer under way ends within a tick, and no new one starts.
    void stop() { stopping_.store(true); }

private:
    UpstreamCall::Setup setup(const httplib::Request& req);
    Http::Headers headers(const httplib::Request* req) const;
    std::string withoutKey(std::string text) const;
    void log(const std::string& line) const;

    UpstreamOptions options_;
    text::KeyScrub scrub_;
    Log log_;
    bool verbose_;
    UpstreamSlots slots_;
    std::atomic<bool> stopping_{false};
};

}  // namespace scrivlet::proxy
