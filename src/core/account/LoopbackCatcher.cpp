#include "core/account/LoopbackCatcher.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <vector>

#include "core/account/ServiceOrigin.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::Account {
namespace {

constexpr std::size_t kMaxRequest = 4096;
// Connections read at once; a further one waits in the backlog until a place is free (at the
// latest when the oldest reaches its deadline).
constexpr std::size_t kMaxConnections = 64;
// Hand-offs running at once; a request with a code beyond that is turned away.
constexpr int kMaxHandOffs = 8;
std::atomic<double> receiveTimeout{2.0};
std::atomic<double> handOffTimeout{20.0};

void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of a query value; none for a broken escape.
std::optional<std::string> percentDecoded(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (i + 2 >= value.size()) return std::nullopt;
        const int hi = hexValue(value[i + 1]);
        const int lo = hexValue(value[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

bool allowedCodeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Runs the hand-off and waits a bounded time for its answer; a late answer is not used.
bool handOff(const LoopbackCatcher::OnCode& onCode, const std::string& code) {
    if (!onCode) return false;
    auto promise = std::make_shared<std::promise<bool>>();
    auto result = promise->get_future();
    std::thread([promise, onCode, code] { promise->set_value(onCode(code)); }).detach();
    const auto limit = std::chrono::duration<double>(handOffTimeout.load());
    if (result.wait_for(limit) != std::future_status::ready) return false;
    return result.get();
}

}  // namespace

LoopbackCatcher::LoopbackCatcher() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (wake >= 0) ::close(wake);
        ::close(fd);
        return;
    }
    port_ = ntohs(address.sin_port);
    sock_ = fd;
    wake_ = wake;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "Lumeno sign-in");  // thread names hold 15 bytes
        loop();
    });
}

LoopbackCatcher::~LoopbackCatcher() {
    stop();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
}

void LoopbackCatcher::setOnCode(OnCode onCode) {
    std::lock_guard lock(mutex_);
    onCode_ = std::move(onCode);
}

void LoopbackCatcher::stop() {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    if (sock_ != -1) {
        // Refuses new connections now; the loop closes the socket when it wakes.
        ::shutdown(sock_, SHUT_RDWR);
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    }
}

bool LoopbackCatcher::finishSignedIn(double graceSeconds) {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    onCode_ = [](const std::string&) { return true; };
    stopAt_ = std::chrono::steady_clock::now() +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(graceSeconds));
    // The loop's wait is shortened to the new deadline.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    return true;
}

void LoopbackCatcher::loop() {
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int fd;
        Clock::time_point deadline;
        std::string request;
    };
    std::vector<Connection> open;
    const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(receiveTimeout.load()));
    auto close = [](int fd) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    };

    for (;;) {
        std::optional<Clock::time_point> stopAt;
        {
            std::lock_guard lock(mutex_);
            if (stopped_) break;
            stopAt = stopAt_;
        }
        if (stopAt && Clock::now() >= *stopAt) {
            stop();
            break;
        }
        std::vector<pollfd> watched;
        watched.push_back({wake_, POLLIN, 0});
        // A full table leaves new connections in the backlog rather than dropping them.
        watched.push_back({sock_, static_cast<short>(open.size() < kMaxConnections ? POLLIN : 0), 0});
        auto now = Clock::now();
        auto wait = std::chrono::milliseconds(1000);
        if (stopAt) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(*stopAt - now, Clock::duration::zero())));
        for (const auto& c : open) {
            watched.push_back({c.fd, POLLIN, 0});
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(c.deadline - now, Clock::duration::zero())));
        }
        if (::poll(watched.data(), watched.size(), static_cast<int>(wait.count())) < 0 && errno != EINTR) break;
        now = Clock::now();
        if (watched[0].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto n = ::read(wake_, &count, sizeof count);
        }

        std::vector<Connection> still;
        for (std::size_t i = 0; i < open.size(); ++i) {
            auto& c = open[i];
            bool finished = false;
            if (watched[i + 2].revents != 0) {
                char buffer[1024];
                const ssize_t n = ::recv(c.fd, buffer, std::min(sizeof buffer, kMaxRequest - c.request.size()), 0);
                if (n > 0) c.request.append(buffer, static_cast<std::size_t>(n));
                finished = (n == 0) || (n < 0 && errno != EAGAIN && errno != EINTR) || c.request.size() >= kMaxRequest ||
                           c.request.find("\r\n\r\n") != std::string::npos;
            }
            if (!finished && now >= c.deadline) finished = true;  // what came in time is all there is
            if (!finished) {
                still.push_back(std::move(c));
                continue;
            }
            if (c.request.empty()) {
                close(c.fd);
                continue;
            }
            answer(c.fd, std::move(c.request));
        }
        open = std::move(still);

        if (watched[1].revents != 0) {
            for (;;) {
                const int fd = ::accept4(sock_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0) break;
                open.push_back({fd, Clock::now() + limit, {}});
                if (open.size() >= kMaxConnections) break;
            }
        }
    }
    for (const auto& c : open) close(c.fd);
    // Answers still handing off hold no reference to the socket; wait for them, as they use this.
    std::unique_lock lock(mutex_);
    ::close(sock_);
    sock_ = -1;
    handOffDone_.wait(lock, [this] { return handOffs_ == 0; });
    ::close(wake_);
    wake_ = -1;
}

void LoopbackCatcher::answer(int fd, std::string request) {
    const auto caught = code(text::sanitizeUtf8(request));
    if (!caught) {
        sendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        return;
    }
    OnCode onCode;
    {
        std::lock_guard lock(mutex_);
        if (handOffs_ >= kMaxHandOffs) {
            sendAll(fd, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            return;
        }
        ++handOffs_;
        onCode = onCode_;
    }
    // The redemption may take seconds; the loop goes on serving other connections meanwhile.
    std::thread([this, fd, onCode = std::move(onCode), code = *caught] {
        const bool accepted = handOff(onCode, code);
        // Signed in: no one is let in any more, before the browser is told and can go on.
        if (accepted) stop();
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        sendAll(fd, "HTTP/1.1 302 Found\r\nLocation: " + confirmationPage(accepted) +
                        "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        std::lock_guard lock(mutex_);
        --handOffs_;
        handOffDone_.notify_all();
    }).detach();
}

std::string LoopbackCatcher::confirmationPage(bool accepted) {
    // A service on this machine has no web site: its own page says how the sign-in went.
    const auto service = origin();
    const bool local = service && isLoopbackHost(service->host);
    ServiceUrl page = local ? *service : parseServiceUrl(webSite()).value_or(ServiceUrl{});
    page.query = accepted ? "done=1" : "failed=1";
    return page.appending("signin/app");
}

std::optional<std::string> LoopbackCatcher::code(std::string_view request) {
    // The request line: the first non-empty line.
    std::string_view line;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = request.find("\r\n", at);
        line = request.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!line.empty() || end == std::string_view::npos) break;
        at = end + 2;
    }
    const auto pieces = textops::splitAt(line, ' ');
    if (pieces.size() < 2 || pieces[0] != "GET") return std::nullopt;

    std::string_view target = pieces[1];
    for (char c : target) {
        // What a URL cannot hold unescaped makes the whole target unreadable.
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '"' || c == '<' ||
            c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' || c == '}') {
            return std::nullopt;
        }
    }
    if (const auto hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
    const auto question = target.find('?');
    if (target.substr(0, question) != "/done" || question == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(question + 1);
    for (;;) {
        const auto amp = query.find('&');
        const auto item = query.substr(0, amp);
        const auto equals = item.find('=');
        if (item.substr(0, equals) == "code") {
            if (equals == std::string_view::npos) return std::nullopt;
            auto value = percentDecoded(item.substr(equals + 1));
            if (!value || value->size() < 16 || value->size() > 128) return std::nullopt;
            for (char c : *value) {
                if (!allowedCodeCharacter(c)) return std::nullopt;
            }
            return value;
        }
        if (amp == std::string_view::npos) return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

void LoopbackCatcher::setTimeoutsForTesting(double receiveSeconds, double handOffSeconds) {
    receiveTimeout = receiveSeconds;
    handOffTimeout = handOffSeconds;
}

}  // namespace scrivlet::Account
