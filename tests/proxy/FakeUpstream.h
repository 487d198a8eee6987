#pragma once
// A Messages-API model server on 127.0.0.1 for the tests of the stand-in's model: it records every
// request it gets (headers lower-cased, body) and answers with the replies a test queued, else
// with a short answer. An endless answer streams a piece every 20 ms until its reader goes away,
// and notes when it saw that. Like a model server, it waits a minute for a reader that is slow to
// take what it writes (the stand-in reads only as fast as its own client does), not the five
// seconds its server library would.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "StandIn.h"
#include "core/text/Strings.h"

namespace scrivlet::testing {

class FakeUpstream {
public:
    static constexpr const char* kDefaultAnswer = "The model's answer.";

    FakeUpstream() {
        server_.set_tcp_nodelay(true);
        server_.set_write_timeout(std::chrono::seconds(60));
        server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        server_.Post("/v1/messages", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the fake upstream could not listen");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeUpstream() { stop(); }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            for (auto& gate : gates_) gate->open();
        }
        stopping_ = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void script(proxy::Reply reply) {
        std::lock_guard lock(mutex_);
        if (reply.gateBeforeHead) gates_.push_back(reply.gateBeforeHead);
        for (const auto& step : reply.steps)
            if (step.gate) gates_.push_back(step.gate);
        replies_.push_back(std::move(reply));
    }
    // The next answer streams until its reader hangs up.
    void scriptEndless() {
        std::lock_guard lock(mutex_);
        endless_ = true;
    }

    std::vector<proxy::RecordedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // When the reader of an endless answer was seen gone; none within `timeout`.
    std::optional<std::chrono::steady_clock::time_point> waitHungUp(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [&] { return hungUp_.has_value(); })) return std::nullopt;
        return hungUp_;
    }

private:
    void answer(const httplib::Request& req, httplib::Response& res) {
        proxy::RecordedRequest r{req.method, "v1/messages", {}, req.body, std::chrono::steady_clock::now()};
        for (const auto& [name, value] : req.headers) r.headers.emplace_back(text::asciiLower(name), value);
        std::optional<proxy::Reply> reply;
        bool endless = false;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(r));
            endless = std::exchange(endless_, false);
            if (!endless && !replies_.empty()) {
                reply = std::move(replies_.front());
                replies_.pop_front();
            }
        }
        if (endless) {
            res.set_chunked_content_provider("text/event-stream", [this](std::size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const std::string event = proxy::events::delta("more ");
                if (!stopping_ && sink.write(event.data(), event.size())) return true;
                std::lock_guard lock(mutex_);
                hungUp_ = std::chrono::steady_clock::now();
                changed_.notify_all();
                return false;
            });
            return;
        }
        proxy::serveReply(reply ? *reply : proxy::Reply::answer({kDefaultAnswer}), res, std::chrono::seconds(30));
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<proxy::Reply> replies_;
    std::vector<std::shared_ptr<proxy::Gate>> gates_;
    std::vector<proxy::RecordedRequest> requests_;
    bool endless_ = false;
    std::optional<std::chrono::steady_clock::time_point> hungUp_;
};

}  // namespace scrivlet::testing
