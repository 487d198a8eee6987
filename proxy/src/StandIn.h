#pragma once
// The local stand-in of the operator's service, on 127.0.0.1. It registers installs (issuing
// random bearer tokens and checking them on every other call), serves "v1/rewrite" as a
// Messages-format event stream with the system blocks' placeholders expanded from the prompt
// blocks, and records every request it gets.
//
// Given a model upstream (Options::upstream) it runs that model: rewrites are forwarded and their
// events streamed back, and "v1/learn" is distilled by it. Tests script replies that take the
// model's place (answers piece by piece, delays, gates, error statuses, events of any shape,
// bodies cut off mid-way). With neither it answers with the draft it was sent, cleaned of doubled
// spaces, so the whole path can be tried by hand without a model.
//
// Features add their endpoints with addEndpoint(), before start(); every endpoint lives under the
// base path.
//
// It serves only the one who started it. Every account on the machine can reach a loopback port,
// and a web page can too once a name of its own resolves to 127.0.0.1: so every request must name
// the stand-in's own origin as its Host, and every call of the program must carry the secret the
// stand-in made at start (kSecretHeader), which only its starter learns. The browser's sign-in
// pages carry no secret; they serve only a sign-in the program started, by its one-time state.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "AccountService.h"
#include "core/account/ServiceOrigin.h"
#include "Model.h"
#include "PageServer.h"
#include "PromptBlocks.h"
#include "Script.h"

namespace scrivlet::proxy {

struct RecordedRequest {
    std::string method;
    std::string path;  // below the base path, without its leading "/" ("v1/rewrite")
    Headers headers;   // names lower-cased
    std::string body;
    // When the whole request had been received (the steady clock), for the benches.
    std::chrono::steady_clock::time_point arrived;

    // The value of the first header of that (lower-case) name, empty when absent.
    std::string header(std::string_view name) const;
    bool has(std::string_view name) const;
};

struct Install {
    std::string token;
    std::string device;  // "X-Lumeno-Device", empty when not sent
    std::string os;      // "X-Scrivlet-OS"
};

// The header that carries the stand-in's secret on every call of the program, and the variable
// the program reads the secret from.
inline constexpr const char* kSecretHeader = Account::kSecretHeader;
inline constexpr const char* kSecretVariable = Account::kSecretVariable;
// Every answer of the stand-in says whether a model writes its rewrites ("model") or the drafts
// come back as they were sent ("echo"), so the program can tell its user.
inline constexpr const char* kModelHeader = "X-Scrivlet-Model";
// Beside "echo": why the model that was set up was refused (a line naming the config file).
inline constexpr const char* kEchoReasonHeader = "X-Scrivlet-Echo-Reason";
// "afresh" when this start found nothing of what its state file held (a damaged file was kept
// aside, or the file was empty): whoever signs in now is new to it.
inline constexpr const char* kStateHeader = "X-Scrivlet-State";
// Beside "afresh": where the unreadable state file was kept, each byte outside visible ASCII and
// each "%" percent-encoded, so that the program can tell its user where their data is.
inline constexpr const char* kStateKeptHeader = "X-Scrivlet-State-Kept";

struct Options {
    std::string basePath;  // "" or a path such as "/api"
    std::string secret;    // empty: a fresh random one is made
    PromptBlocks blocks;
    std::size_t maxRequestBody = 32u << 20;  // window captures make requests large
    // Where the program's calls come in: a Unix socket, in a folder only its user can enter. With
    // one the TCP port serves only the browser's pages, so that whatever other processes hold open
    // there never stands between the program and its service; without one it serves everything.
    std::string socketPath;
    // How often the refusals the log leaves out are counted in one line.
    std::chrono::milliseconds refusalCountEvery{60000};
    // Whether requests, their bodies and the expanded prompts are kept for requests() (tests read
    // them). They hold drafts and window captures, so the program keeps them only in its test mode,
    // and never more than `keptBodyBytes` of bodies and prompts in all: the oldest go first.
    bool keepBodies = true;
    std::size_t keptBodyBytes = 4u << 20;
    std::chrono::milliseconds gateLimit{30000};
    AccountOptions accounts;
    UpstreamOptions upstream;  // no origin: no model
    // Without a model: why the one set up was refused, for the program to show; empty when none
    // was set up.
    std::string echoReason;
    // The state file's earlier content was lost at this start (see kStateHeader).
    bool startedAfresh = false;
    // Where this start kept the unreadable state file it could not use (see kStateKeptHeader).
    std::string stateKeptAs;
    // Where installs, accounts and the synced data are kept across starts; none: in memory only.
    std::shared_ptr<ServiceStore> store;
    // Where the stand-in's lines go (failures of the model, and with `verbose` each answer).
    std::function<void(const std::string& line)> log;
    bool verbose = false;
};

class StandIn {
public:
    explicit StandIn(Options options = {});
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // Binds 127.0.0.1 (port 0: any free port), and the socket when one is named, and serves on
    // threads of its own. Answers the port; throws std::runtime_error when either cannot be bound.
    int start(int port = 0);
    // Opens every gate, stops serving and waits for the serving thread.
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the base path.
    std::string origin() const;
    // The secret every call of the program carries in kSecretHeader.
    const std::string& secret() const { return options_.secret; }

    // --- Script -------------------------------------------------------------------------------
    void scriptRewrite(Reply reply);
    void scriptInstall(InstallReply reply);
    // A fixed answer for one method and path (below the base path), in place of the endpoint
    // that serves it otherwise; the bearer token is still checked.
    void respond(const std::string& method, const std::string& path, Reply reply);
    // Holds the next request of an endpoint at the gate before the endpoint handles it, so that a
    // test can act while that request is in flight; once the gate opens it is served as usual.
    void holdNext(const std::string& method, const std::string& path, std::shared_ptr<Gate> gate);

    // Registers an install directly, as "v1/install" would; answers its token (empty when the state file
    // refused it).
    std::string registerInstall(const std::string& device = {}, const std::string& os = {});
    bool knowsToken(const std::string& token) const;
    std::vector<Install> installs() const;

    // Every recorded request, or those of one path, in arrival order.
    std::vector<RecordedRequest> requests(std::string_view path = {}) const;
    // Accounts, sign-in, team, rules and signals.
    AccountService& accounts() { return accounts_; }
    const PromptBlocks& blocks() const { return options_.blocks; }
    // The model upstream (configured() is false without one).
    Model& model() { return model_; }
    std::size_t countRequests(std::string_view path) const;
    // The system prompts of the rewrite requests, placeholders expanded, in arrival order.
    std::vector<std::string> expandedPrompts() const;

    // --- Endpoints of other features ------------------------------------------------------------
    // The handler gets the request, the response to fill and the caller's token (empty for an
    // endpoint that needs none). Only a page the browser opens is served without the secret.
    enum class Caller { program, browser };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&, const std::string& token)>;
    void addEndpoint(const std::string& method, const std::string& path, Handler handler, bool needsToken = true,
                     Caller caller = Caller::program);

    // The largest body a request of that method and path may carry: `maxBody` when given, else a
    // few MB for the program's calls and a few KB for the browser's pages.
    void boundBody(const std::string& method, const std::string& path, std::size_t maxBody);

    // Writes a reply into a response (used by the built-in endpoints and scripted answers).
    void serve(const Reply& reply, httplib::Response& res);
    static void jsonError(httplib::Response& res, int status, const std::string& type, const std::string& message);
    // The answer to a change the state file refused (a full disk, say): 507, with the store's reason.
    static void notSaved(httplib::Response& res, const ServiceStore* store);
    // Whether a request carries no Origin, or only the stand-in's own: a form another page (or a
    // page from no origin, "null") posted is neither.
    bool fromOwnPage(const httplib::Request& req) const;

private:
    // `local`: the request came over the socket.
    httplib::Server::HandlerResponse beforeRouting(const httplib::Request& req, httplib::Response& res, bool local);
    bool ownHost(const httplib::Request& req) const;
    bool ownAuthority(const std::string& authority) const;  // "127.0.0.1:<port>" and its other names
    bool carriesSecret(const httplib::Request& req) const;
    std::size_t bodyBound(const httplib::Request& req, const std::string& path, bool browser) const;
    // A line for the first refusal of each address (a few addresses in each period), and one line
    // now and then that counts the refusals left out.
    void logRefusal(const httplib::Request& req, const std::string& why);
    template <class Fn> void onEachServer(Fn fn) {
        fn(*server_);
        fn(local_);
    }
    void record(const httplib::Request& req, bool withBody);
    void trimKept();  // under mutex_
    std::optional<Reply> fixedReply(const httplib::Request& req) const;
    void handleInstall(const httplib::Request& req, httplib::Response& res);
    void handleRewrite(const httplib::Request& req, httplib::Response& res);
    std::string pathBelowBase(const std::string& path) const;
    std::string bearer(const httplib::Request& req) const;
    void keepGates(const Reply& reply);

    Options options_;
    std::unique_ptr<httplib::Server> server_;  // the TCP port
    PageServer* pages_ = nullptr;              // server_, when it serves only the browser's pages
    httplib::Server local_;   // the socket, when there is one
    std::thread thread_;
    std::thread localThread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::deque<Reply> rewrites_;
    std::deque<InstallReply> installReplies_;
    std::map<std::pair<std::string, std::string>, Reply> fixed_;
    std::map<std::pair<std::string, std::string>, std::deque<std::shared_ptr<Gate>>> holds_;
    std::map<std::string, Install> installs_;
    std::set<std::string> openPaths_;
    std::set<std::string> browserPaths_;
    std::deque<RecordedRequest> requests_;
    std::deque<std::string> expanded_;
    std::size_t keptBytes_ = 0;  // bodies and expanded prompts kept
    std::map<std::pair<std::string, std::string>, std::size_t> bodyBounds_;  // by method and path
    struct Refusals {
        std::set<std::string> logged;  // the addresses given a line in this period
        std::size_t leftOut = 0;
        std::chrono::steady_clock::time_point periodStart{};
    } refusals_;
    std::vector<std::shared_ptr<Gate>> gates_;
    AccountService accounts_{options_.accounts};
    Model model_{options_.upstream, options_.log, options_.verbose};
};

// Writes a scripted reply into a response; a gate waits at most `gateLimit`.
void serveReply(const Reply& reply, httplib::Response& res, std::chrono::milliseconds gateLimit);

// The answer the stand-in gives when nothing is scripted: the draft of the user message (the
// text between "<draft>\n" and "\n</draft>", or the whole message without those tags) with every
// run of spaces made one.
std::string echoAnswer(std::string_view userMessage);
// `bytes` random bytes in lower-case hexadecimal.
std::string randomHex(std::size_t bytes);

}  // namespace scrivlet::proxy
