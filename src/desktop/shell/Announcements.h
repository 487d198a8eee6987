#pragma once
// Service announcements: the service publishes at most one short announcement at a time (an id
// and a sentence). The program asks for it 60 s after start() and every 6 hours after that, shows
// one it has not shown before once, and remembers its id. An install that has not rewritten
// anything yet takes the announcement current at its first check as seen, without showing it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "platform/MainQueue.h"

namespace scrivlet {

class Announcements : public std::enable_shared_from_this<Announcements> {
public:
    // The id of the last announcement shown (or absorbed by a fresh install, or 0 after a first
    // check that found none); absent until a check got an answer.
    static constexpr const char* kSeenKey = "announcementSeenID";
    static constexpr double kFirstCheckSeconds = 60;
    static constexpr double kIntervalSeconds = 21'600;

    // Shows the text as a notice when it can; true when it was shown.
    using Show = std::function<bool(const std::string& message)>;

    static std::shared_ptr<Announcements> create(Show show);
    ~Announcements();
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;

    // Schedules the checks on the main queue (the first after 60 s, then every 6 hours). Main thread.
    void start();
    // One check: the request runs on a thread of its own and the answer is applied on the main
    // queue. A check that comes while one is in flight does nothing. Main thread.
    void check();
    // Whether a check is in flight.
    bool checking() const { return inFlight_; }

    // What one request found.
    struct Nothing {};      // the service answered, but announces nothing usable
    struct Unavailable {};  // no usable answer
    struct Announcement {
        std::int64_t id = 0;
        std::string message;
    };
    using Answer = std::variant<Nothing, Unavailable, Announcement>;
    // The reading of one answer of the service (status and body).
    static Answer answerOf(int status, const std::string& body);

private:
    explicit Announcements(Show show);
    void apply(const Answer& answer);

    Show show_;
    platform::CancelHandle first_;
    platform::CancelHandle timer_;
    bool inFlight_ = false;
    std::jthread worker_;
};

}  // namespace scrivlet
