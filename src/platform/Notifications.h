#pragma once
// Named notifications between subsystems. An observer runs either on the posting thread,
// synchronously inside post(), or later on the main queue. Observers are removed when their
// token goes away, so an owner that keeps the token never hears a notification after teardown.
#include <any>
#include <functional>
#include <memory>
#include <string>

namespace scrivlet::platform {

struct Notification {
    std::string name;
    std::any payload;  // whatever the poster documents for the name; often empty
};

enum class Delivery { postingThread, mainQueue };

class ObserverToken {
public:
    virtual ~ObserverToken() = default;
};
using Observer = std::unique_ptr<ObserverToken>;

class NotificationCenter {
public:
    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    [[nodiscard]] Observer observe(std::string name, Delivery delivery,
                                   std::function<void(const Notification&)> fn);
    // Calls posting-thread observers now, in the order they were added, and queues the
    // main-queue ones. An observer added or removed during a post takes effect from the next post.
    // (Removal is also immediate in one way: once a token is destroyed its function is never
    // called again, not even by a post already under way or a main-queue delivery already queued.
    // Destroying a token waits for a call in progress on another thread to return, so do not
    // destroy a token while holding a lock that the observer's function takes.)
    void post(const std::string& name, std::any payload = {});

    // The process-wide default center.
    static NotificationCenter& standard();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace scrivlet::platform
