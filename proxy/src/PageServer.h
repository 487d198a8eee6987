#pragma once
// The TCP port once it serves only the browser's pages. Any account on the machine can open
// connections to it and send a request as slowly as it likes; with a serving thread held by each,
// a few such connections (or a thousand silent ones) would keep the user's own browser from the
// sign-in page for as long as they stayed. So a connection reaches a serving thread only once its
// whole request is in hand (the head, and a body of a page's size): until then one thread watches
// every waiting connection, each with one deadline from its acceptance and a shorter one while it
// has sent nothing, and when too many wait the one that waited longest is closed.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace scrivlet::proxy {

class PageServer : public httplib::Server {
public:
    struct Limits {
        std::chrono::milliseconds whole{10000};  // from acceptance to the request's last byte
        std::chrono::milliseconds silent{3000};  // from acceptance to its first byte
        std::size_t waiting = 1024;              // connections waiting at once
        std::size_t head = 16u << 10;            // a longer head is refused
        std::size_t body = 16u << 10;            // a longer body is left to the serving thread's refusal
        std::size_t threads = 4;                 // serving threads
    };
    PageServer();
    explicit PageServer(Limits limits);
    ~PageServer() override;
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Closes every waiting connection and waits for the requests being served (after stop()).
    void stopServing();

private:
    bool process_and_close_socket(socket_t sock) override;
    void watch();
    void serve(int fd, std::string request);

    struct Waiting;
    Limits limits_;
    std::mutex mutex_;
    std::deque<int> incoming_;  // accepted, not yet watched
    bool stopping_ = false;
    int wake_ = -1;  // an eventfd that rouses the watcher
    std::unique_ptr<httplib::ThreadPool> serving_;
    std::thread watcher_;
};

}  // namespace scrivlet::proxy
