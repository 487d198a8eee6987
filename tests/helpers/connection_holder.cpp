// Another process's crowd on the stand-in's TCP port: `idle` connections that send nothing and
// `slow` ones that send a request's head one line a second and never end it. Prints "held N" once
// all are connected, and holds them until its standard input closes.
//
//   connection_holder <port> <idle> <slow>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int startConnection(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The connections waiting in the port's accept queue, as /proc/net/tcp shows every account: a
// connection made while the queue is full is dropped by the stand-in's kernel, though this side
// may take it for made.
int waitingToBeAccepted(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, ":%04X ", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (state == "0A" && (local + " ").ends_with(std::string(wanted)) && local.starts_with("0100007F"))
            return static_cast<int>(std::strtol(queues.substr(queues.find(':') + 1).c_str(), nullptr, 16));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int port = std::atoi(argv[1]);
    const int idle = std::atoi(argv[2]);
    const int slow = std::atoi(argv[3]);
    // The usual soft limit of 1,024 descriptors is below the crowd.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // A few at a time, never more than the stand-in's backlog waiting to be accepted.
    std::vector<int> held;
    std::vector<int> underway;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (held.size() < static_cast<std::size_t>(idle + slow) && std::chrono::steady_clock::now() < deadline) {
        const std::size_t wanted = static_cast<std::size_t>(idle + slow) - held.size();
        if (underway.size() < std::min<std::size_t>(wanted, 3) && waitingToBeAccepted(port) + underway.size() < 3) {
            const int fd = startConnection(port);
            if (fd < 0) return 1;
            underway.push_back(fd);
            continue;
        }
        std::vector<pollfd> waiting;
        for (int fd : underway) waiting.push_back({fd, POLLOUT, 0});
        ::poll(waiting.data(), waiting.size(), 5);
        std::vector<int> still;
        for (const auto& w : waiting) {
            if (!w.revents) {
                still.push_back(w.fd);
                continue;
            }
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(w.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0) {
                held.push_back(w.fd);
            } else {
                ::close(w.fd);  // tried again
            }
        }
        underway = std::move(still);
    }
    const std::size_t done = held.size();
    if (done < static_cast<std::size_t>(idle + slow)) {
        std::fprintf(stderr, "%zu of %d connected\n", done, idle + slow);
        return 1;
    }
    const std::vector<int> slowOnes(held.begin() + idle, held.end());
    const std::string head = "POST /v1/rewrite HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (int fd : slowOnes) (void)!::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    std::printf("held %zu\n", held.size());
    std::fflush(stdout);
    for (;;) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, 1000) > 0) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0) break;
        }
        for (int fd : slowOnes) (void)!::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
    }
    for (int fd : held) ::close(fd);
    return 0;
}
