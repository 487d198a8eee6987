#pragma once
// The small HTTP listener on 127.0.0.1 that catches the one-time code of a browser sign-in: the
// service's page sends the browser to "GET /done?code=…" on its port; the listener hands the code
// to `onCode` (which redeems it with the service) and sends the browser on to the confirmation
// page of the web site. It serves requests until one carries a code that is accepted, or until it
// is stopped.
//
// Any local program can connect, so no connection may hold the listener: connections are served
// side by side in one poll loop, each must deliver its request line and headers (at most 4096
// bytes) within 2 s of being accepted, and a code is handed off on a thread of its own, so a
// silent, trickling or slow-to-redeem client never delays the browser's redirect.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace scrivlet::Account {

class LoopbackCatcher {
public:
    using OnCode = std::function<bool(const std::string& code)>;

    // Opens the listener and starts its thread; an inert listener (no port) when the socket fails.
    LoopbackCatcher();
    ~LoopbackCatcher();
    LoopbackCatcher(const LoopbackCatcher&) = delete;
    LoopbackCatcher& operator=(const LoopbackCatcher&) = delete;

    std::optional<int> port() const { return port_; }
    // Set from any thread; read by the listener thread under the same lock.
    void setOnCode(OnCode onCode);
    // Closes the socket; running it again does nothing. Safe from any thread, the listener's too.
    void stop();
    // The sign-in finished without the listener (the service reported it done first). The browser
    // may still be on its way here with the code: it is sent to the confirmation page of a
    // completed sign-in without handing the code off, and the listener stops once it has answered
    // it, or `graceSeconds` from now when no browser comes. False when it had stopped already.
    bool finishSignedIn(double graceSeconds);

    // The sign-in code of a raw HTTP request, or none.
    static std::optional<std::string> code(std::string_view request);

    // The web site's confirmation page the browser is sent to.
    static std::string confirmationPage(bool accepted);

    // Bounds for tests: how long one connection may take to send its request, and how long the
    // code's hand-off may take.
    static void setTimeoutsForTesting(double receiveSeconds, double handOffSeconds);

private:
    void loop();
    // Answers one complete request on its own thread; closes the connection.
    void answer(int fd, std::string request);

    std::optional<int> port_;
    mutable std::mutex mutex_;  // guards onCode_, stopped_, stopAt_, sock_ and handOffs_
    OnCode onCode_;
    std::optional<std::chrono::steady_clock::time_point> stopAt_;
    int sock_ = -1;
    int wake_ = -1;  // an eventfd that ends the loop's wait when stopped
    bool stopped_ = false;
    int handOffs_ = 0;  // answers running on their own threads
    std::condition_variable handOffDone_;
    std::thread thread_;
};

}  // namespace scrivlet::Account
