#pragma once
// The small HTTP listener on 127.0.0.1 that catches the one-time code of a browser sign-in: the
// service's page sends the browser to "GET /done?code=…" on its port; the listener hands the code
// to `onCode` (which redeems it with the service) and sends the browser on to the confirmation
// page of the web site. It serves requests until one carries a code that is accepted, or until it
// is stopped.
//
// A connection that sends nothing, or sends slowly, cannot hold the listener: each connection
// gets a receive time-out and at most 4096 bytes are read from it.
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

    // The sign-in code of a raw HTTP request, or none.
    static std::optional<std::string> code(std::string_view request);

    // The web site's confirmation page the browser is sent to.
    static std::string confirmationPage(bool accepted);

    // Bounds for tests: how long one connection may take to send its request, and how long the
    // code's hand-off may take.
    static void setTimeoutsForTesting(double receiveSeconds, double handOffSeconds);

private:
    void loop();
    bool answer(int fd);

    std::optional<int> port_;
    mutable std::mutex mutex_;  // guards onCode_, stopped_ and the closing of sock_
    OnCode onCode_;
    int sock_ = -1;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace scrivlet::Account
