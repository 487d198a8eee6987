#include "core/account/LoopbackCatcher.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>

#include "core/account/ServiceOrigin.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::Account {
namespace {

constexpr std::size_t kMaxRequest = 4096;
std::atomic<double> receiveTimeout{5.0};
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
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        return;
    }
    port_ = ntohs(address.sin_port);
    sock_ = fd;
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
        ::shutdown(sock_, SHUT_RDWR);
        ::close(sock_);
        sock_ = -1;
    }
}

void LoopbackCatcher::loop() {
    for (;;) {
        int listening = -1;
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            listening = sock_;
        }
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            continue;
        }
        const bool accepted = answer(fd);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        if (accepted) {
            stop();
            return;
        }
    }
}

bool LoopbackCatcher::answer(int fd) {
    timeval timeout{};
    const double seconds = receiveTimeout.load();
    timeout.tv_sec = static_cast<time_t>(seconds);
    timeout.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(timeout.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    // Read until the head is complete, the bound is reached, or the time-out ends the wait.
    std::string request;
    char buffer[1024];
    while (request.size() < kMaxRequest && request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, kMaxRequest - request.size()), 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    if (request.empty()) return false;

    const auto caught = code(text::sanitizeUtf8(request));
    if (!caught) {
        sendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return false;
    }
    OnCode onCode;
    {
        std::lock_guard lock(mutex_);
        onCode = onCode_;
    }
    const bool accepted = handOff(onCode, *caught);
    sendAll(fd, "HTTP/1.1 302 Found\r\nLocation: " + confirmationPage(accepted) +
                    "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return accepted;
}

std::string LoopbackCatcher::confirmationPage(bool accepted) {
    return webPage("signin/app") + (accepted ? "?done=1" : "?failed=1");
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
