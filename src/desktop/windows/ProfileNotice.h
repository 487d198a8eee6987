#pragma once
// The desktop notice that the learnt writing profile is ready, or grew: posted after every
// "ScrivletProfileUpdated" when the desktop's notification service answers, and a click on it
// opens the main window on "Your writing". The notice neither sounds nor takes the place of an
// earlier one. Whether the service answers is asked off the main thread, where the memory is read
// under its lock and the notice posted; the click comes back on the main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Notifications.h"

namespace scrivlet::windows {

class ProfileNotice : public std::enable_shared_from_this<ProfileNotice> {
public:
    // How long the notification service has to answer before no notice is posted.
    static constexpr double kServiceTimeout = 2.0;
    // From this many drafts on, a profile update is a growth rather than the first profile.
    static constexpr std::int64_t kGrownFrom = 25;
    static constexpr const char* kAppName = "Lumeno";

    struct Texts {
        std::string title;
        std::string body;
        bool operator==(const Texts&) const = default;
    };
    static Texts texts(std::int64_t samplesSeen);

    static std::shared_ptr<ProfileNotice> create();
    ~ProfileNotice();
    ProfileNotice(const ProfileNotice&) = delete;
    ProfileNotice& operator=(const ProfileNotice&) = delete;

    // Shows the main window on "Your writing"; set before start().
    std::function<void()> open;

    // Takes the clicks on the desktop's notices and observes the profile's updates. Once.
    void start();

private:
    ProfileNotice();
    void profileUpdated();
    void clicked(const std::string& action);

    platform::Observer observer_;
};

}  // namespace scrivlet::windows
