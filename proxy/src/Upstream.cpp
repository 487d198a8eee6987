/*
 * Sends one request to a model server through libcurl and hands the answer back piece by piece,
 * giving up when the program that asked for it hangs up. A call is built first, then head() takes
 * a slot shared with other calls and drives the transfer until status and headers are in, then
 * more() is called until it returns false. Both drive the transfer through pump(), while libcurl's
 * callbacks fill the Transfer that they read from. Failure, normal end and destruction all pass
 * through cancel(), which drops the transfer and gives the slot back. EventCutter and eventData
 * work on plain bytes and know nothing of the transfer.
 */
#include "Upstream.h"

#include <curl/curl.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/account/ServiceOrigin.h"

namespace scrivlet::proxy {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting transfer looks at the stand-in's stop flag even when nothing moves.
constexpr auto kTick = std::chrono::milliseconds(100);

void globalInit() {
    // Calls can be constructed on several threads at once; the flag lets one of them initialise
    // the library while the others wait for it to finish.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Answers the port in host byte order, or -1 for other address families, which can never equal the
// positive ports it is compared with.
int portOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

}  // namespace

std::string UpstreamOptions::mapped(const std::string& model) const {
    const auto it = modelMap.find(model);
    // A name without an entry goes through unchanged, so the map needs to list only the names that
    // differ.
    return it == modelMap.end() ? model : it->second;
}

bool UpstreamSlots::tryAcquire() {
    std::lock_guard lock(mutex_);
    if (free_ == 0) return false;
    --free_;
    return true;
}

// A free slot is taken even when the deadline has passed, since the count is looked at first.
// giveUp runs with mutex_ held, so it must not call back into the slots.
bool UpstreamSlots::acquire(Clock::time_point deadline, const std::function<bool()>& giveUp) {
    std::unique_lock lock(mutex_);
    while (free_ == 0) {
        if (Clock::now() >= deadline || (giveUp && giveUp())) return false;
        // Wakes at least every 50 ms, because nothing notifies freed_ when giveUp starts to answer
        // true.
        freed_.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(50)));
    }
    --free_;
    return true;
}

void UpstreamSlots::release() {
    {
        std::lock_guard lock(mutex_);
        ++free_;
    }
    freed_.notify_one();
}

// Finds the descriptor of a request's TCP connection by trying every open descriptor of the
// process for the same pair of ports. The result is borrowed: the caller may look at it but must
// not close it. -1 means that there is nothing to watch.
int connectionSocket(const httplib::Request& req) {
    if (req.local_port <= 0 || req.remote_port <= 0) return -1;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor that this very listing has
        // open.
        if (!end || *end || fd < 0 || fd == dirfd(dir)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
        if (portOf(local) != req.local_port) continue;
        // A listening socket has the same local port but no peer, so this call fails for it and it
        // is passed over.
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        if (portOf(peer) == req.remote_port) {
            found = static_cast<int>(fd);
            break;
        }
    }
    closedir(dir);
    return found;
}

// --- The transfer -------------------------------------------------------------------------------

struct UpstreamCall::Transfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {0};
    // libcurl keeps a pointer to these bytes rather than a copy, so they have to live as long as
    // the easy handle.
    std::string body;

    Http::Head head;
    bool headDone = false;
    std::string received;  // body bytes not yet taken
    bool ended = false;
    CURLcode result = CURLE_OK;

    // The easy handle leaves the multi handle before either is cleaned up, and the header list
    // goes last because the easy handle refers to it until then.
    ~Transfer() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        if (t->headDone) return n;  // trailers of a chunked body
        if (Http::takeHeadLine(t->head, std::string_view(data, n))) {
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            // An interim answer does not end the head: with status 103 headDone stays false and
            // later header lines are still taken, until a status of 200 or more arrives.
            if (status >= 200) {
                t->head.status = static_cast<int>(status);
                t->headDone = true;
            }
        }
        return n;
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        t->received.append(data, n);
        // Any count other than the one received would make libcurl abort the transfer.
        return n;
    }
};

// Only prepares the transfer; nothing is sent before head(). The options, slots and request that
// the setup points to must outlive the call.
UpstreamCall::UpstreamCall(Setup setup, Http::Headers headers, std::string body)
    : setup_(setup), transfer_(std::make_unique<Transfer>()) {
    globalInit();
    Transfer& t = *transfer_;
    t.body = std::move(body);
    for (const auto& h : headers) t.headers = curl_slist_append(t.headers, (h.name + ": " + h.value).c_str());
    // Without this the library would wait for a "100 Continue" before sending a larger body.
    t.headers = curl_slist_append(t.headers, "Expect:");

    const std::string url = setup_.options->origin + "/v1/messages";
    t.multi = curl_multi_init();
    t.easy = curl_easy_init();
    // head() finds the missing handle and reports the call as unreachable.
    if (!t.multi || !t.easy) return;
    CURL* c = t.easy;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which would be unsound in a process with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, t.body.c_str());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, Transfer::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Transfer::onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
    // Only the connection has a limit of its own; the first byte and every silence after it are
    // watched here. A total limit would cut long answers.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(setup_.options->connectLimit.count()));
    // A model server on this machine is never reached through a proxy from the environment.
    if (const auto parsed = Account::parseServiceUrl(setup_.options->origin); parsed && Account::isLoopbackHost(parsed->host))
        curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
}

UpstreamCall::~UpstreamCall() { cancel(); }

// May be called repeatedly: holdsSlot_ lets the slot go back only once. The transfer is destroyed
// first, so its connection is closed before another call can take the slot.
void UpstreamCall::cancel() {
    transfer_.reset();
    if (holdsSlot_) {
        holdsSlot_ = false;
        setup_.allowed->release();
    }
}

// The first failure is the one kept. The text is taken by value because cancel() destroys the
// Transfer, and with it the error buffer the text may have come from.
void UpstreamCall::fail(Failure failure, std::string text) {
    if (!failure_) {
        failure_ = failure;
        failureText_ = std::move(text);
    }
    cancel();
}

void UpstreamCall::watchProgram() {
    // The search through the descriptors is made once per call, even when it found nothing.
    if (looked_) return;
    looked_ = true;
    downstream_ = setup_.request ? connectionSocket(*setup_.request) : -1;
    watching_ = downstream_ >= 0;
}

bool UpstreamCall::programGone() {
    if (setup_.stopping && setup_.stopping->load()) return true;
    if (!watching_) return false;
    pollfd p{downstream_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c = 0;
    // Peeking leaves the byte in place for the server that owns the connection. A result of 0
    // means the other side has closed.
    const ssize_t n = recv(downstream_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    // Unread bytes would also make every later curl_multi_poll return at once, so the socket is no
    // longer watched.
    watching_ = false;  // the program sent more (a next request): its closing shows on the next write
    return false;
}

// Drives the transfer until ready() holds, it ends, or the call fails. Since ready() is asked
// before ended, bytes that came with the end are handed out before the end is reported. After
// fail() the Transfer is gone, so each such branch returns without touching t.
UpstreamCall::Pumped UpstreamCall::pump(const std::function<bool()>& ready, Clock::time_point deadline) {
    Transfer* t = transfer_.get();
    while (true) {
        if (!t) return Pumped::failed;
        if (ready()) return Pumped::ready;
        if (t->ended) return Pumped::ended;
        if (programGone()) {
            fail(Failure::cancelled, "the program hung up");
            return Pumped::failed;
        }
        const auto now = Clock::now();
        if (setup_.keepAlive && now - keptAlive_ >= setup_.keepAliveEvery) {
            keptAlive_ = now;
            if (!setup_.keepAlive()) {
                fail(Failure::cancelled, "the program hung up");
                return Pumped::failed;
            }
        }
        if (now >= deadline) {
            fail(Failure::timedOut, "nothing arrived within the limit");
            return Pumped::failed;
        }
        int running = 0;
        curl_multi_perform(t->multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(t->multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                t->ended = true;
                t->result = msg->data.result;
            }
        }
        // What was just received may already satisfy the caller, so the loop goes round without
        // waiting.
        if (ready() || t->ended) continue;
        auto wait = std::min<Clock::duration>(deadline - Clock::now(), kTick);
        if (setup_.keepAlive) wait = std::min<Clock::duration>(wait, keptAlive_ + setup_.keepAliveEvery - Clock::now());
        // Rounded up, so that 0.4 ms left becomes a wait of 1 ms instead of a busy loop of zero
        // waits; a time already past becomes 0.
        const int waitMs = static_cast<int>(std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        // The program's socket is waited on together with the transfer, so a hang-up ends the wait
        // early.
        curl_waitfd program{downstream_, CURL_WAIT_POLLIN, 0};
        curl_multi_poll(t->multi, watching_ ? &program : nullptr, watching_ ? 1 : 0, waitMs, nullptr);
    }
}

// On success the slot stays held, because the body is still to be read through more().
std::variant<Http::Head, UpstreamCall::Failure> UpstreamCall::head() {
    if (!transfer_ || !transfer_->easy || !transfer_->multi) {
        fail(Failure::unreachable, "the HTTP client could not start");
        return *failure_;
    }
    // Counted from the request's arrival, so time spent waiting for a slot is part of the limit:
    // with 60 s allowed and 20 s spent waiting, 40 s remain for the first byte.
    const auto deadline = setup_.arrived + setup_.options->firstByteLimit;
    holdsSlot_ = setup_.allowed->tryAcquire();
    if (!holdsSlot_) {
        watchProgram();
        holdsSlot_ = setup_.allowed->acquire(deadline, [this] { return programGone(); });
    }
    if (!holdsSlot_) {
        fail(programGone() ? Failure::cancelled : Failure::timedOut,
             "all " + std::to_string(setup_.options->maxConcurrent) + " model requests stayed busy");
        return *failure_;
    }
    curl_multi_add_handle(transfer_->multi, transfer_->easy);
    int running = 0;
    // Gets the request under way before watchProgram() spends time going through the descriptors.
    curl_multi_perform(transfer_->multi, &running);
    watchProgram();
    Transfer* t = transfer_.get();
    const Pumped pumped = pump([t] { return t->headDone; }, deadline);
    if (pumped == Pumped::ready) return t->head;
    if (pumped == Pumped::ended) {
        const bool timedOut = t->result == CURLE_OPERATION_TIMEDOUT;
        // Copied out here, since fail() destroys the buffer it comes from.
        std::string why = t->errorText[0] ? t->errorText : curl_easy_strerror(t->result);
        // The library runs out of room for a head it will not hold (past its header limit).
        if (t->result == CURLE_OUT_OF_MEMORY) why = "its head was too large to read";
        fail(timedOut ? Failure::timedOut : Failure::unreachable, t->result == CURLE_OK ? "the answer had no head" : why);
    }
    return *failure_;
}

// Appends whatever has arrived and returns true, or returns false at the end. A normal end and a
// failure both answer false; only the latter sets failure_. Later calls keep answering false, as
// the transfer is gone.
bool UpstreamCall::more(std::string& into, Clock::time_point deadline) {
    Transfer* t = transfer_.get();
    if (!t) return false;
    while (true) {
        const Pumped pumped = pump([t] { return !t->received.empty(); }, deadline);
        if (pumped == Pumped::failed) {
            if (failure_ == Failure::timedOut) failureText_ = "no new text came within the limit";
            return false;
        }
        if (!t->received.empty()) {
            into.append(t->received);
            t->received.clear();
            return true;
        }
        if (pumped == Pumped::ended) {
            if (t->result != CURLE_OK) {
                const std::string why = t->errorText[0] ? t->errorText : curl_easy_strerror(t->result);
                fail(t->result == CURLE_OPERATION_TIMEDOUT ? Failure::timedOut : Failure::cut, why);
            } else {
                cancel();
            }
            return false;
        }
    }
}

// --- Events -------------------------------------------------------------------------------------

// A line ends in CR LF, LF or CR alone: each end is kept as one LF, including a CR LF split
// between two reads.
void EventCutter::append(std::string_view bytes) {
    // Example: "a\r" and then "\n\n" leave "a\n\n" in the buffer. The CR is stored as LF, the LF
    // opening the second read is dropped as its other half, and the last LF is the blank line.
    buffer_.reserve(buffer_.size() + bytes.size());
    for (const char c : bytes) {
        if (c == '\n' && afterCr_) {
            afterCr_ = false;
            continue;
        }
        afterCr_ = c == '\r';
        buffer_ += afterCr_ ? '\n' : c;
    }
}

// Returns the next whole event with its closing blank line, or nothing until more bytes come.
// start_ is where the pending event begins, line_ where its current line begins, and scan_ how far
// line ends were searched for, so an unfinished line is not searched again.
std::optional<std::string> EventCutter::next() {
    while (scan_ < buffer_.size()) {
        const auto end = buffer_.find('\n', scan_);
        if (end == std::string::npos) {
            scan_ = buffer_.size();
            break;
        }
        const std::size_t lineStart = line_;
        scan_ = line_ = end + 1;
        std::size_t length = end - lineStart;
        if (length > 0 && buffer_[end - 1] == '\r') --length;
        if (length != 0) continue;
        if (lineStart == start_) {
            start_ = end + 1;  // blank lines between events carry nothing
            continue;
        }
        std::string event = buffer_.substr(start_, end + 1 - start_);
        start_ = end + 1;
        // What was handed out is dropped once it is most of the buffer, so the buffer stays
        // near the size of one event and each byte is moved a bounded number of times.
        if (start_ > 4096 && start_ * 2 > buffer_.size()) {
            buffer_.erase(0, start_);
            scan_ -= start_;
            line_ -= start_;
            start_ = 0;
        }
        return event;
    }
    return std::nullopt;
}

// Joins the values of an event's "data:" lines with LF and skips its other lines: "event: x\ndata:
// a\ndata:b\n\n" gives "a\nb". Just one space after the colon is dropped, so further spaces belong
// to the value.
std::string eventData(std::string_view event) {
    std::string data;
    bool first = true;
    while (!event.empty()) {
        const auto end = event.find('\n');
        std::string_view line = event.substr(0, end);
        event.remove_prefix(end == std::string_view::npos ? event.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.starts_with("data:")) continue;
        line.remove_prefix(5);
        if (line.starts_with(' ')) line.remove_prefix(1);
        // Decided by a flag and not by data being empty, so that an empty first "data:" line still
        // counts as a line.
        if (!first) data += '\n';
        data.append(line);
        first = false;
    }
    return data;
}

}  // namespace scrivlet::proxy
