/*
 * Reads requests on one watching thread and hands each finished one, as bytes in memory, to a pool
 * of serving threads. An accepted descriptor goes into incoming_, and the eventfd rouses watch(),
 * which gathers bytes until requestLength() finds a whole request. serve() then replays those
 * bytes to httplib through a HeldStream. mutex_ guards incoming_ and stopping_, while the waiting
 * list belongs to the watcher alone. A descriptor has one owner at a time, and whoever holds it
 * last closes it.
 */
#include "PageServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace scrivlet::proxy {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for a socket to be ready for `events`, at most the given time.
bool ready(int fd, short events, time_t seconds, time_t microseconds) {
    pollfd p{fd, events, 0};
    const int ms = static_cast<int>(seconds * 1000 + microseconds / 1000);
    int n;
    do {
        n = ::poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    // A hang-up or an error counts as ready too, so the recv or send that follows reports it at
    // once instead of the wait running to its limit.
    return n > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

// When the address can't be read, ip and port keep what the caller put in them.
void addressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    if ((peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &length)
              : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length)) != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

// A connection whose request was read whole before a serving thread took it: that request is
// read from memory, anything after it from the socket, each read within the server's limit.
class HeldStream : public httplib::Stream {
public:
    // Borrows the descriptor: serve() closes it after the stream's last use.
    HeldStream(int fd, std::string request, time_t readSeconds, time_t readMicroseconds, time_t writeSeconds,
               time_t writeMicroseconds)
        : fd_(fd), held_(std::move(request)), readSeconds_(readSeconds), readMicroseconds_(readMicroseconds),
          writeSeconds_(writeSeconds), writeMicroseconds_(writeMicroseconds) {}

    bool is_readable() const override { return at_ < held_.size() || ready(fd_, POLLIN, readSeconds_, readMicroseconds_); }
    bool is_writable() const override { return ready(fd_, POLLOUT, writeSeconds_, writeMicroseconds_); }
    ssize_t read(char* ptr, size_t size) override {
        // A read never mixes the two sources: with 10 bytes held and room for 4096 it returns 10,
        // and the next call goes to the socket.
        if (at_ < held_.size()) {
            const std::size_t n = std::min(size, held_.size() - at_);
            std::memcpy(ptr, held_.data() + at_, n);
            at_ += n;
            return static_cast<ssize_t>(n);
        }
        if (!ready(fd_, POLLIN, readSeconds_, readMicroseconds_)) return -1;
        // Doesn't block even if the readiness proved false, so the limit waited out above stays
        // the only wait.
        return ::recv(fd_, ptr, size, MSG_DONTWAIT);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE, which by
        // default ends the process.
        return ::send(fd_, ptr, size, MSG_NOSIGNAL);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    int fd_;
    std::string held_;
    std::size_t at_ = 0;
    time_t readSeconds_, readMicroseconds_, writeSeconds_, writeMicroseconds_;
};

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

constexpr std::size_t kRefuse = static_cast<std::size_t>(-1);

// How many bytes of what came make the whole request: 0 while more must come, kRefuse for one
// that is never served (a head past its limit, a body without a length).
std::size_t requestLength(const std::string& got, const PageServer::Limits& limits) {
    // With a head of 100 bytes and a length of 20, the result is 0 at 110 bytes received and 120
    // once all have come.
    std::size_t headEnd = got.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
        headEnd += 4;
    } else if ((headEnd = got.find("\n\n")) != std::string::npos) {
        headEnd += 2;
    } else {
        return got.size() > limits.head ? kRefuse : 0;
    }
    // One receive can bring the head's end along with bytes past the limit, so a finished head is
    // measured as well.
    if (headEnd > limits.head) return kRefuse;
    // Header names match in any case, and the "\n" searched before each name ties it to the start
    // of a line.
    const std::string head = lowerAscii(got.substr(0, headEnd));
    // The sign-in form is sent with its length; a body in chunks could be sent for ever.
    if (head.find("\ntransfer-encoding:") != std::string::npos) return kRefuse;
    std::size_t length = 0;
    // 16 is the length of "\ncontent-length:"; strtoull skips the blanks after it and stops at the
    // line's end. A number too big for it comes back as the largest value, and so lands in the
    // refusal below before it can enter the sum.
    if (const auto at = head.find("\ncontent-length:"); at != std::string::npos)
        length = std::strtoull(head.c_str() + at + 16, nullptr, 10);
    // A larger body is refused from the head by the serving thread, unread.
    if (length > limits.body) return headEnd;
    return got.size() >= headEnd + length ? headEnd + length : 0;
}

}  // namespace

// An fd of -1 marks an entry as closed or handed over, to be erased at the next sweep.
struct PageServer::Waiting {
    int fd;
    Clock::time_point accepted;
    std::string got;
};

PageServer::PageServer() : PageServer(Limits{}) {}

PageServer::PageServer(Limits limits)
    : limits_(limits), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      serving_(std::make_unique<httplib::ThreadPool>(limits.threads)) {
    // The thread that accepts only hands each connection over.
    new_task_queue = [] { return new httplib::ThreadPool(1); };
    // Started last, because watch() uses the eventfd, the mutex and the pool from its first round.
    watcher_ = std::thread([this] { watch(); });
}

PageServer::~PageServer() {
    stopServing();
    if (wake_ >= 0) ::close(wake_);
}

// The order matters: the flag turns new sockets away, the watcher is joined before the pool shuts
// down because it still enqueues work, and only then is the rest closed. A second call returns at
// once.
void PageServer::stopServing() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    if (watcher_.joinable()) watcher_.join();
    serving_->shutdown();
    std::lock_guard lock(mutex_);
    // The watcher leaves its loop before collecting these, so they are still open here.
    for (int fd : incoming_) ::close(fd);
    incoming_.clear();
}

bool PageServer::process_and_close_socket(socket_t sock) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            incoming_.push_back(sock);
            // From here the watcher owns the socket; one still held after the lock came too late
            // and is closed below.
            sock = -1;
        }
    }
    if (sock >= 0) {
        ::close(sock);
        return false;
    }
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    return true;
}

void PageServer::watch() {
    std::vector<Waiting> waiting;
    std::vector<pollfd> polled;
    char buffer[4096];
    const auto close = [](Waiting& w) {
        ::close(w.fd);
        w.fd = -1;
    };
    for (;;) {
        auto now = Clock::now();
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            for (int fd : incoming_) waiting.push_back({fd, now, {}});
            incoming_.clear();
        }
        // Too many: the one that waited longest goes.
        if (waiting.size() > limits_.waiting) {
            // New entries join at the back, so the oldest are in front: with 1030 waiting and a
            // limit of 1024, the first 6 go.
            const auto over = static_cast<std::ptrdiff_t>(waiting.size() - limits_.waiting);
            std::for_each(waiting.begin(), waiting.begin() + over, close);
            waiting.erase(waiting.begin(), waiting.begin() + over);
        }
        auto next = now + std::chrono::seconds(1);
        for (Waiting& w : waiting) {
            // Both limits count from the moment the watcher took the connection, and later bytes
            // don't extend them: by default, a client sending a byte a second is still cut off
            // after 10 seconds.
            const auto deadline = w.accepted + (w.got.empty() ? limits_.silent : limits_.whole);
            if (deadline <= now) close(w);
            else next = std::min(next, deadline);
        }
        std::erase_if(waiting, [](const Waiting& w) { return w.fd < 0; });

        // Slot 0 is the eventfd, so waiting[i] answers to polled[i + 1]; entries must not be
        // erased until the results have been read.
        polled.assign(1, pollfd{wake_, POLLIN, 0});
        for (const Waiting& w : waiting) polled.push_back({w.fd, POLLIN, 0});
        // The cast rounds down, so the extra millisecond keeps poll from returning just before a
        // deadline and spinning: 2.7 ms left becomes 3.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
        if (::poll(polled.data(), polled.size(), static_cast<int>(wait)) <= 0) continue;
        if (polled[0].revents) {
            // Reading sets the counter back to zero; left alone, it would make every later poll
            // return at once.
            std::uint64_t count;
            (void)!::read(wake_, &count, sizeof count);
        }
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (!polled[i + 1].revents) continue;
            Waiting& w = waiting[i];
            const ssize_t n = ::recv(w.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) {
                // Zero means the client closed its side; EAGAIN and EINTR only mean nothing was
                // read this time.
                if (n == 0 || (errno != EAGAIN && errno != EINTR)) close(w);
                continue;
            }
            w.got.append(buffer, static_cast<std::size_t>(n));
            const std::size_t length = requestLength(w.got, limits_);
            if (length == kRefuse) {
                close(w);
            } else if (length > 0) {
                // The descriptor passes to the job, so the entry is marked without being closed.
                serving_->enqueue([this, fd = w.fd, request = std::move(w.got)]() mutable { serve(fd, std::move(request)); });
                w.fd = -1;
            }
        }
        std::erase_if(waiting, [](const Waiting& w) { return w.fd < 0; });
    }
    for (Waiting& w : waiting) close(w);
}

void PageServer::serve(int fd, std::string request) {
    HeldStream stream(fd, std::move(request), read_timeout_sec_, read_timeout_usec_, write_timeout_sec_,
                      write_timeout_usec_);
    bool closed = false;
    // The true asks httplib to close after this response, so a connection carries one request.
    process_request(stream, true, closed, nullptr);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace scrivlet::proxy
