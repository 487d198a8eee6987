#include "StandIn.h"

#include "LearnEndpoint.h"
#include "ShellEndpoints.h"

#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace scrivlet::proxy {
namespace {

using nlohmann::json;

constexpr std::size_t kKeptRequests = 1000;
// Serving threads: every streamed rewrite holds one for as long as the model writes, and the
// program's other calls must not wait behind them.
constexpr std::size_t kServingThreads = 32;
// The bodies of the program's other calls (its rewrites and distillations may be larger), and of
// the browser's sign-in form.
constexpr std::size_t kCallBody = 4u << 20;
constexpr std::size_t kPageBody = 16u << 10;
// The addresses given a refusal line of their own in each period; the rest are counted.
constexpr std::size_t kRefusedAddressesLogged = 8;

std::string lowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string randomToken() { return "sti_" + randomHex(32); }

// Compares every byte whatever the first difference, so the time taken tells nothing of how much
// of a guess was right.
bool sameSecret(std::string_view given, std::string_view secret) {
    unsigned char differ = given.size() == secret.size() ? 0 : 1;
    for (std::size_t i = 0; i < secret.size(); ++i)
        differ |= static_cast<unsigned char>(secret[i] ^ (i < given.size() ? given[i] : ~secret[i]));
    return differ == 0;
}

// A value from a request, fit for one log line: bounded, printable ASCII only.
std::string loggable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 80)) out += c >= ' ' && c <= '~' ? c : '?';
    return text.size() > 80 ? out + "..." : out;
}

// The pieces the echo answer streams in: each word with the spaces after it.
std::vector<std::string> wordPieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < text.size(); ++i) {
        piece += text[i];
        const bool atSpace = text[i] == ' ' || text[i] == '\n';
        const bool nextIsWord = i + 1 < text.size() && text[i + 1] != ' ' && text[i + 1] != '\n';
        if (atSpace && nextIsWord) {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (n == name) return v;
    }
    return {};
}

bool RecordedRequest::has(std::string_view name) const {
    for (const auto& h : headers) {
        if (h.first == name) return true;
    }
    return false;
}

std::string randomHex(std::size_t bytes) {
    static std::mutex mutex;
    static std::random_device device;
    static constexpr char hex[] = "0123456789abcdef";
    std::lock_guard lock(mutex);
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto byte = static_cast<unsigned>(device()) & 0xFF;
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    return out;
}

std::string echoAnswer(std::string_view user) {
    std::string_view draft = user;
    const auto open = user.rfind("<draft>\n");
    if (open != std::string_view::npos) {
        const auto start = open + 8;
        const auto close = user.find("\n</draft>", start);
        if (close != std::string_view::npos) draft = user.substr(start, close - start);
    }
    std::string out;
    for (char c : draft) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

StandIn::StandIn(Options options) : options_(std::move(options)) {
    // 256 bits from the system's random source.
    if (options_.secret.empty()) options_.secret = randomHex(32);
    while (!options_.basePath.empty() && options_.basePath.back() == '/') options_.basePath.pop_back();
    // Without the socket the port serves the program too; with it, the browser's small pages only.
    const bool browserOnly = !options_.socketPath.empty();
    if (browserOnly) {
        auto pages = std::make_unique<PageServer>();
        pages_ = pages.get();
        server_ = std::move(pages);
    } else {
        server_ = std::make_unique<httplib::Server>();
        server_->new_task_queue = [] { return new httplib::ThreadPool(kServingThreads); };
    }
    server_->set_payload_max_length(browserOnly ? kPageBody : options_.maxRequestBody);
    local_.set_payload_max_length(options_.maxRequestBody);
    // Each event is written on its own; without this a small write waits for the last one's ack.
    server_->set_tcp_nodelay(true);
    local_.new_task_queue = [] { return new httplib::ThreadPool(kServingThreads); };
    local_.set_address_family(AF_UNIX);
    // One request per connection: a refused request's body is never read, and the program opens a
    // connection for each call anyway. Kept open, the unread body would be read as the next request.
    onEachServer([](httplib::Server& s) { s.set_keep_alive_max_count(1); });
    server_->set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return beforeRouting(req, res, false); });
    local_.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return beforeRouting(req, res, true); });
    addEndpoint("POST", "v1/install",
                [this](const httplib::Request& req, httplib::Response& res, const std::string&) {
                    handleInstall(req, res);
                },
                false);
    addEndpoint("POST", "v1/rewrite", [this](const httplib::Request& req, httplib::Response& res,
                                             const std::string&) { handleRewrite(req, res); });
    addLearnEndpoint(*this);
    addShellEndpoints(*this);
    accounts_.install(*this);
    boundBody("POST", "v1/rewrite", options_.maxRequestBody);
    boundBody("POST", "v1/learn", options_.maxRequestBody);
    httplib::Headers heads = {{kModelHeader, model_.configured() ? "model" : "echo"}};
    if (!model_.configured() && !options_.echoReason.empty()) {
        // A header's value is one line of visible ASCII.
        std::string reason = options_.echoReason.substr(0, 400);
        for (char& c : reason)
            if (c < ' ' || c > '~') c = '?';
        heads.emplace(kEchoReasonHeader, reason);
    }
    if (options_.startedAfresh) heads.emplace(kStateHeader, "afresh");
    if (options_.startedAfresh && !options_.stateKeptAs.empty()) {
        std::string kept;
        for (const char c : options_.stateKeptAs.substr(0, 1000)) {
            const auto b = static_cast<unsigned char>(c);
            static constexpr char kHex[] = "0123456789ABCDEF";
            if (b > ' ' && b <= '~' && b != '%') kept += c;
            else kept += {'%', kHex[b >> 4], kHex[b & 15]};
        }
        heads.emplace(kStateKeptHeader, kept);
    }
    onEachServer([&heads](httplib::Server& s) { s.set_default_headers(heads); });
    if (options_.store) {
        for (const auto& [token, install] : options_.store->records("install")) {
            if (install.is_object())
                installs_[token] = Install{token, install.value("device", json()).is_string() ? install["device"].get<std::string>() : "",
                                           install.value("os", json()).is_string() ? install["os"].get<std::string>() : ""};
        }
        accounts_.useStore(options_.store);
    }
}

StandIn::~StandIn() { stop(); }

int StandIn::start(int port) {
    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else if (server_->bind_to_port("127.0.0.1", port)) {
        port_ = port;
    } else {
        port_ = -1;
    }
    if (port_ <= 0) throw std::runtime_error("the stand-in could not listen on 127.0.0.1");
    if (!options_.socketPath.empty()) {
        // Its folder keeps every other account out; a socket left by an earlier run goes.
        struct stat folder {};
        const std::string parent = std::filesystem::path(options_.socketPath).parent_path().string();
        if (::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
            folder.st_uid != ::geteuid() || (folder.st_mode & 077) != 0)
            throw std::runtime_error("the socket's folder " + parent + " is not a folder only this user can enter");
        struct stat old {};
        if (::lstat(options_.socketPath.c_str(), &old) == 0 && S_ISSOCK(old.st_mode)) ::unlink(options_.socketPath.c_str());
        if (!local_.bind_to_port(options_.socketPath, 80))
            throw std::runtime_error("the stand-in could not listen on " + options_.socketPath + ": " + std::strerror(errno));
    }
    // Last in the routing order: scripted answers for paths no endpoint serves.
    const auto anyPath = [this](const httplib::Request& req, httplib::Response& res) {
        record(req, true);
        if (auto fixed = fixedReply(req)) {
            serve(*fixed, res);
        } else {
            jsonError(res, 404, "not_found_error", "no such endpoint");
        }
    };
    const std::string everything = options_.basePath + "/.*";
    onEachServer([&](httplib::Server& s) {
        s.Get(everything, anyPath);
        s.Post(everything, anyPath);
        s.Put(everything, anyPath);
        s.Delete(everything, anyPath);
    });
    // Connections made from here on wait in the socket's backlog until the loop takes them. The
    // loop must be running before start() returns: a stop() that came earlier would find nothing
    // to stop and the loop would then run for ever.
    const auto serve = [](httplib::Server& s, std::thread& thread) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        thread = std::thread([&s, ended] {
            s.listen_after_bind();
            ended->store(true);
        });
        while (!s.is_running() && !ended->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    serve(*server_, thread_);
    if (!options_.socketPath.empty()) serve(local_, localThread_);
    return port_;
}

void StandIn::stop() {
    std::vector<std::shared_ptr<Gate>> gates;
    {
        std::lock_guard lock(mutex_);
        gates = gates_;
    }
    for (auto& g : gates) g->open();
    model_.stop();
    onEachServer([](httplib::Server& s) { s.stop(); });
    if (thread_.joinable()) thread_.join();
    if (pages_) pages_->stopServing();
    if (localThread_.joinable()) {
        localThread_.join();
        ::unlink(options_.socketPath.c_str());
    }
}

std::string StandIn::origin() const { return "http://127.0.0.1:" + std::to_string(port_) + options_.basePath; }

void StandIn::keepGates(const Reply& reply) {
    if (reply.gateBeforeHead) gates_.push_back(reply.gateBeforeHead);
    for (const auto& s : reply.steps) {
        if (s.gate) gates_.push_back(s.gate);
    }
}

void StandIn::scriptRewrite(Reply reply) {
    std::lock_guard lock(mutex_);
    keepGates(reply);
    rewrites_.push_back(std::move(reply));
}

void StandIn::scriptInstall(InstallReply reply) {
    std::lock_guard lock(mutex_);
    if (reply.gate) gates_.push_back(reply.gate);
    installReplies_.push_back(std::move(reply));
}

void StandIn::respond(const std::string& method, const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    keepGates(reply);
    fixed_[{method, path}] = std::move(reply);
}

void StandIn::holdNext(const std::string& method, const std::string& path, std::shared_ptr<Gate> gate) {
    std::lock_guard lock(mutex_);
    gates_.push_back(gate);
    holds_[{method, path}].push_back(std::move(gate));
}

std::string StandIn::registerInstall(const std::string& device, const std::string& os) {
    Install install{randomToken(), device, os};
    std::lock_guard lock(mutex_);
    if (!persist(options_.store, [&](ServiceStore::Change& c) {
            c.put("install", install.token, {{"device", install.device}, {"os", install.os}});
        }))
        return {};
    installs_[install.token] = install;
    return install.token;
}

bool StandIn::knowsToken(const std::string& token) const {
    std::lock_guard lock(mutex_);
    return installs_.count(token) != 0;
}

std::vector<Install> StandIn::installs() const {
    std::lock_guard lock(mutex_);
    std::vector<Install> out;
    for (const auto& [token, install] : installs_) out.push_back(install);
    return out;
}

std::vector<RecordedRequest> StandIn::requests(std::string_view path) const {
    std::lock_guard lock(mutex_);
    if (path.empty()) return {requests_.begin(), requests_.end()};
    std::vector<RecordedRequest> out;
    for (const RecordedRequest& r : requests_)
        if (r.path == path) out.push_back(r);
    return out;
}

std::size_t StandIn::countRequests(std::string_view path) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& r : requests_) n += r.path == path ? 1 : 0;
    return n;
}

std::vector<std::string> StandIn::expandedPrompts() const {
    std::lock_guard lock(mutex_);
    return {expanded_.begin(), expanded_.end()};
}

void StandIn::addEndpoint(const std::string& method, const std::string& path, Handler handler, bool needsToken,
                          Caller caller) {
    const std::string pattern = options_.basePath + "/" + path;
    auto wrapped = [this, handler = std::move(handler), needsToken](const httplib::Request& req,
                                                                    httplib::Response& res) {
        record(req, true);
        std::shared_ptr<Gate> hold;
        {
            std::lock_guard lock(mutex_);
            const auto held = holds_.find({req.method, pathBelowBase(req.path)});
            if (held != holds_.end() && !held->second.empty()) {
                hold = held->second.front();
                held->second.pop_front();
            }
        }
        if (hold) hold->pass(options_.gateLimit);
        if (auto fixed = fixedReply(req)) {
            serve(*fixed, res);
            return;
        }
        handler(req, res, needsToken ? bearer(req) : std::string());
    };
    if (!needsToken) {
        std::lock_guard lock(mutex_);
        openPaths_.insert(path);
        if (caller == Caller::browser) browserPaths_.insert(path);
    }
    if (method != "GET" && method != "POST" && method != "PUT" && method != "DELETE")
        throw std::invalid_argument("no such method: " + method);
    onEachServer([&](httplib::Server& s) {
        if (method == "GET") s.Get(pattern, wrapped);
        else if (method == "POST") s.Post(pattern, wrapped);
        else if (method == "PUT") s.Put(pattern, wrapped);
        else s.Delete(pattern, wrapped);
    });
}

void StandIn::boundBody(const std::string& method, const std::string& path, std::size_t maxBody) {
    std::lock_guard lock(mutex_);
    bodyBounds_[{method, path}] = maxBody;
}

std::size_t StandIn::bodyBound(const httplib::Request& req, const std::string& path, bool browser) const {
    std::lock_guard lock(mutex_);
    const auto it = bodyBounds_.find({req.method, path});
    if (it != bodyBounds_.end()) return it->second;
    return browser ? kPageBody : kCallBody;
}

std::string StandIn::pathBelowBase(const std::string& path) const {
    std::string_view p = path;
    if (!options_.basePath.empty()) {
        if (!p.starts_with(options_.basePath)) return std::string(p);
        p.remove_prefix(options_.basePath.size());
    }
    while (!p.empty() && p.front() == '/') p.remove_prefix(1);
    return std::string(p);
}

std::string StandIn::bearer(const httplib::Request& req) const {
    const std::string value = req.get_header_value("Authorization");
    if (!value.starts_with("Bearer ")) return {};
    return value.substr(7);
}

void StandIn::jsonError(httplib::Response& res, int status, const std::string& type, const std::string& message) {
    res.status = status;
    const json body = {{"type", "error"}, {"error", {{"type", type}, {"message", message}}}};
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void StandIn::notSaved(httplib::Response& res, const ServiceStore* store) {
    const std::string why = store ? store->lastError() : std::string();
    jsonError(res, 507, "storage_error",
              "the change could not be saved, so nothing of it was kept" + (why.empty() ? std::string() : ": " + why));
}

void StandIn::record(const httplib::Request& req, bool withBody) {
    // A stand-in that serves for months keeps no record: only tests read it.
    if (!options_.keepBodies) return;
    const bool keep = withBody && options_.keepBodies && req.body.size() <= options_.keptBodyBytes;
    RecordedRequest entry{req.method, pathBelowBase(req.path), {}, keep ? req.body : std::string(),
                          std::chrono::steady_clock::now()};
    for (const auto& [name, value] : req.headers) entry.headers.emplace_back(lowerAscii(name), value);
    std::lock_guard lock(mutex_);
    if (requests_.size() == kKeptRequests) {
        keptBytes_ -= requests_.front().body.size();
        requests_.pop_front();
    }
    keptBytes_ += entry.body.size();
    requests_.push_back(std::move(entry));
    trimKept();
}

void StandIn::trimKept() {
    // The oldest bodies and prompts go first; the requests themselves stay listed.
    for (auto& r : requests_) {
        if (keptBytes_ <= options_.keptBodyBytes) break;
        keptBytes_ -= r.body.size();
        std::string().swap(r.body);
    }
    while (keptBytes_ > options_.keptBodyBytes && !expanded_.empty()) {
        keptBytes_ -= expanded_.front().size();
        expanded_.pop_front();
    }
}

std::optional<Reply> StandIn::fixedReply(const httplib::Request& req) const {
    std::lock_guard lock(mutex_);
    const auto it = fixed_.find({req.method, pathBelowBase(req.path)});
    if (it == fixed_.end()) return std::nullopt;
    return it->second;
}

bool StandIn::ownAuthority(const std::string& authority) const {
    const std::string port = ":" + std::to_string(port_);
    const std::string h = lowerAscii(authority);
    return h == "127.0.0.1" + port || h == "[::1]" + port || h == "localhost" + port;
}

bool StandIn::ownHost(const httplib::Request& req) const {
    // Two would let a check read one and a handler or a later hop the other.
    return req.get_header_value_count("Host") == 1 && ownAuthority(req.get_header_value("Host"));
}

bool StandIn::fromOwnPage(const httplib::Request& req) const {
    const auto count = req.get_header_value_count("Origin");
    if (count == 0) return true;
    const std::string origin = req.get_header_value("Origin");
    return count == 1 && lowerAscii(origin).starts_with("http://") && ownAuthority(origin.substr(7));
}

bool StandIn::carriesSecret(const httplib::Request& req) const {
    if (req.get_header_value_count(kSecretHeader) != 1) return false;
    return sameSecret(req.get_header_value(kSecretHeader), options_.secret);
}

void StandIn::logRefusal(const httplib::Request& req, const std::string& why) {
    // The address alone: a peer has a new port for each connection.
    const std::string peer = req.remote_addr.empty() ? std::string("the socket") : loggable(req.remote_addr);
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (now - refusals_.periodStart >= options_.refusalCountEvery) {
            if (refusals_.leftOut > 0) {
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - refusals_.periodStart).count();
                lines.push_back("scrivlet-proxy: refused " + std::to_string(refusals_.leftOut) +
                                " more requests in the last " + std::to_string(seconds) + " s (not logged one by one)");
            }
            refusals_ = {{}, 0, now};
        }
        if (refusals_.logged.size() < kRefusedAddressesLogged && refusals_.logged.insert(peer).second) {
            lines.push_back("scrivlet-proxy: refused " + loggable(req.method) + " " + loggable(req.path) + " from " +
                            peer + ": " + why);
        } else {
            ++refusals_.leftOut;
        }
    }
    if (options_.log)
        for (const auto& line : lines) options_.log(line);
}

httplib::Server::HandlerResponse StandIn::beforeRouting(const httplib::Request& req, httplib::Response& res,
                                                        bool local) {
    // A name that merely resolves to this machine is a page's own name pointed here: refused before
    // anything is read or answered. (Every refusal ends its connection: its body is never read.)
    if (!ownHost(req)) {
        const std::string host = req.get_header_value("Host");
        logRefusal(req, req.get_header_value_count("Host") > 1
                            ? std::string("more than one Host")
                            : "the Host " + (host.empty() ? std::string("(none)") : loggable(host)) + " is not this stand-in's");
        jsonError(res, 421, "host_error", "this stand-in answers only at its own origin");
        return httplib::Server::HandlerResponse::Handled;
    }
    const std::string path = pathBelowBase(req.path);
    bool open = false, browser = false;
    {
        std::lock_guard lock(mutex_);
        open = openPaths_.count(path) != 0;
        browser = browserPaths_.count(path) != 0;
    }
    if (!local && !browser && !options_.socketPath.empty()) {
        logRefusal(req, "not a page of the browser's");
        jsonError(res, 403, "permission_error", "this port serves only the browser's sign-in pages");
        return httplib::Server::HandlerResponse::Handled;
    }
    // Each body within its route's bound, and of a length known before it is read.
    const std::size_t bound = bodyBound(req, path, browser);
    const std::string length = req.get_header_value("Content-Length");
    if ((req.has_header("Transfer-Encoding") && bound < options_.maxRequestBody) ||
        (!length.empty() && (length.size() > 18 || std::strtoull(length.c_str(), nullptr, 10) > bound))) {
        logRefusal(req, "a body over " + std::to_string(bound) + " bytes, or of no stated length");
        jsonError(res, 413, "request_too_large", "the body is larger than this endpoint takes");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (!browser && !carriesSecret(req)) {
        logRefusal(req, req.has_header(kSecretHeader) ? "a wrong secret" : "no secret");
        // Its own type: the program must not read this as a token the service forgot.
        jsonError(res, 401, "proxy_secret_error", "the request did not carry this stand-in's secret");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (!open) {
        const std::string token = bearer(req);
        if (token.empty() || !knowsToken(token)) {
            record(req, false);  // the body is not read for a refused call
            jsonError(res, 401, "authentication_error", "unknown or missing install token");
            return httplib::Server::HandlerResponse::Handled;
        }
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

void StandIn::serve(const Reply& reply, httplib::Response& res) { serveReply(reply, res, options_.gateLimit); }

void serveReply(const Reply& reply, httplib::Response& res, std::chrono::milliseconds gateLimit) {
    if (reply.gateBeforeHead) reply.gateBeforeHead->pass(gateLimit);
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (!reply.cut && reply.contentType != "text/event-stream") {
        std::string body;
        for (const auto& s : reply.steps) body += s.bytes;
        res.set_content(body, reply.contentType);
        return;
    }
    struct Progress {
        std::vector<Step> steps;
        std::size_t next = 0;
        bool cut = false;
    };
    auto progress = std::make_shared<Progress>(Progress{reply.steps, 0, reply.cut});
    const auto limit = gateLimit;
    res.set_chunked_content_provider(reply.contentType, [progress, limit](std::size_t, httplib::DataSink& sink) {
        if (progress->next == progress->steps.size()) {
            if (progress->cut) return false;  // drops the connection mid-body
            sink.done();
            return true;
        }
        const Step& step = progress->steps[progress->next++];
        if (step.delay.count() > 0) std::this_thread::sleep_for(step.delay);
        if (step.gate) step.gate->pass(limit);
        if (step.bytes.empty()) return true;
        return sink.write(step.bytes.data(), step.bytes.size());
    });
}

void StandIn::handleInstall(const httplib::Request& req, httplib::Response& res) {
    std::optional<InstallReply> scripted;
    {
        std::lock_guard lock(mutex_);
        if (!installReplies_.empty()) {
            scripted = std::move(installReplies_.front());
            installReplies_.pop_front();
        }
    }
    if (scripted && scripted->gate) scripted->gate->pass(options_.gateLimit);
    if (scripted && (scripted->status != 200 || scripted->body)) {
        res.status = scripted->status;
        res.set_content(scripted->body.value_or(""), "application/json");
        return;
    }
    const std::string token =
        registerInstall(req.get_header_value("X-Lumeno-Device"), req.get_header_value("X-Scrivlet-OS"));
    if (token.empty()) return notSaved(res, options_.store.get());
    res.set_content(json{{"token", token}}.dump(), "application/json");
}

void StandIn::handleRewrite(const httplib::Request& req, httplib::Response& res) {
    const json body = scrivlet::platform::parseJson(req.body);
    if (body.is_discarded() || !body.is_object()) {
        jsonError(res, 400, "invalid_request_error", "the body is not a JSON object");
        return;
    }
    const auto system = body.find("system");
    const auto messages = body.find("messages");
    if (!body.contains("model") || !body["model"].is_string() || system == body.end() || !system->is_array() ||
        messages == body.end() || !messages->is_array() || messages->empty()) {
        jsonError(res, 400, "invalid_request_error", "model, system and messages are required");
        return;
    }
    std::string prompt;
    json expandedSystem = json::array();
    for (const auto& block : *system) {
        if (!block.is_object() || !block.contains("text") || !block["text"].is_string()) {
            jsonError(res, 400, "invalid_request_error", "every system block needs a text");
            return;
        }
        const auto expansion = options_.blocks.expand(block["text"].get<std::string>());
        if (expansion.unknownBlock) {
            jsonError(res, 400, "invalid_request_error", "unknown prompt block \u27E6" + *expansion.unknownBlock + "\u27E7");
            return;
        }
        if (!prompt.empty()) prompt += "\n\n";
        prompt += expansion.text;
        json expanded = {{"type", "text"}, {"text", expansion.text}};
        if (block.contains("cache_control")) expanded["cache_control"] = block["cache_control"];
        expandedSystem.push_back(std::move(expanded));
    }
    std::string user;
    const auto& message = messages->back();
    if (message.is_object() && message.contains("content") && message["content"].is_array()) {
        for (const auto& part : message["content"]) {
            if (part.is_object() && part.value("type", "") == "text" && part.contains("text") && part["text"].is_string()) {
                user = part["text"].get<std::string>();
            }
        }
    }

    std::optional<Reply> scripted;
    {
        std::lock_guard lock(mutex_);
        if (options_.keepBodies && prompt.size() <= options_.keptBodyBytes) {
            keptBytes_ += prompt.size();
            expanded_.push_back(prompt);
            trimKept();
        }
        if (!rewrites_.empty()) {
            scripted = std::move(rewrites_.front());
            rewrites_.pop_front();
        }
    }
    if (!scripted && model_.configured()) {
        model_.rewrite(req, body, expandedSystem, res);
        return;
    }
    serve(scripted ? *scripted : Reply::answer(wordPieces(echoAnswer(user))), res);
}

}  // namespace scrivlet::proxy
