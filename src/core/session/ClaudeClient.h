#pragma once
// The client of the hosted rewrite service. Each call posts one request to "v1/rewrite" of the
// service origin (a Messages-format body with the system blocks unexpanded; the service expands
// them), streams the reply as server-sent events, hands every text piece to the caller as it
// arrives and ends with the whole cleaned answer or a ClientError.
//
// The client is an actor: every step of a request, and every delivery of a piece, runs on its
// own serial executor. Calls on one client interleave while they wait for the network, so a new
// request never waits for an older one to finish streaming. The client never retries. A request
// runs to its end unless its caller gave it up (`Rewrite::wanted`): then its connection is
// closed, and the service stops the model's work for it. Dropping the client does not stop a
// request already running.
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/account/Http.h"
#include "core/session/ClientError.h"

namespace scrivlet {

class SerialExecutor;

// A window capture sent with an AI prompt: the image as base64 text and its media type.
struct ImageCapture {
    std::string base64;
    std::string mediaType;
};

class ClaudeClient {
public:
    using ClientError = scrivlet::ClientError;

    struct Config {
        std::string model;           // sent as "model"
        int maxTokens = 4096;        // sent as "max_tokens"
        std::string effort = "low";  // sent inside "output_config" where the model takes it
        bool fastMode = false;       // asks for the service's fast tier
        double timeout = 30;         // idle time-out of the transfer, in seconds
    };

    // How a request is authorised: the provider is called once per request, on the client's
    // executor, and answers the install token or none.
    struct Backend {
        std::function<std::optional<std::string>()> token;

        static Backend hosted(std::function<std::optional<std::string>()> token);
        // Reads the token through the account's secret store at every request.
        static Backend hostedByAccount();
        // Adds "Authorization: Bearer …"; throws ClientError::notRegistered without a usable token.
        void authorize(Http::Request& request) const;
    };

    struct Rewrite {
        std::string systemPrefix;                   // first system block, placeholders unexpanded
        std::string systemTail;                     // second system block
        std::optional<std::string> systemPersonal;  // third block when not empty (cut to 4000 UTF-16 units)
        std::optional<std::string> teamBlock;       // accepted and never sent
        std::string user;                           // the tagged user message
        std::optional<ImageCapture> image;          // sent before the text
        std::optional<std::string> surface;         // SurfaceKind raw name of an AI surface
        std::optional<std::string> app;             // display name of the target application
        bool practice = false;                      // the field is the program's own practice field
        std::optional<std::string> requestID;       // the session's request identifier
        // Asked about once a second while the request runs (none: always); once it answers false
        // the request is closed and fails.
        std::function<bool()> wanted;
    };

    // Receives every streamed text piece, in order, on the client's executor; must not block long.
    using OnDelta = std::function<void(const std::string& piece)>;

    ClaudeClient(Config config, Backend backend);
    ~ClaudeClient();

    // The end of one request: the whole cleaned answer, or why there is none.
    using Result = std::variant<std::string, ClientError>;

    // Starts the request on the client's executor; the future gives its result. Pieces already
    // handed to onDelta stay handed when it fails.
    std::future<Result> rewrite(Rewrite arguments, OnDelta onDelta);

    // The request a call with these arguments sends: address, headers in the order they are set,
    // and body. Throws ClientError (notRegistered; transport when the origin was refused).
    Http::Request buildRequest(const Rewrite& arguments) const;
    // The body a request of these arguments would carry with the standard settings, built without
    // the account (no address, no token): for warming what the first request builds.
    static std::string sampleBody(const Rewrite& arguments);

    const Config& config() const { return config_; }

private:
    Config config_;
    Backend backend_;
    std::shared_ptr<SerialExecutor> executor_;
};

}  // namespace scrivlet
