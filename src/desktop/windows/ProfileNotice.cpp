#include "desktop/windows/ProfileNotice.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>

#include "core/memory/Memory.h"
#include "platform/DesktopNotices.h"
#include "platform/MainQueue.h"
#include "platform/ThreadStarter.h"

namespace scrivlet::windows {

// The ids of the notices this object posted, newest last; a click on any other is not ours.
struct ProfileNotice::Posted {
    static constexpr std::size_t kKept = 32;
    std::mutex mutex;
    std::deque<std::uint32_t> ids;

    void add(std::uint32_t id) {
        std::lock_guard lock(mutex);
        ids.push_back(id);
        if (ids.size() > kKept) ids.pop_front();
    }
    bool contains(std::uint32_t id) {
        std::lock_guard lock(mutex);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
};

namespace {
// The key of a click on the notice itself.
constexpr const char* kDefaultAction = "default";
}  // namespace

ProfileNotice::Texts ProfileNotice::texts(std::int64_t samplesSeen) {
    if (samplesSeen < kGrownFrom)
        return {"Your writing profile is ready", "Lumeno now writes in your style. See what it noticed."};
    return {"Lumeno learned more about how you write", "Your writing profile just updated. See what changed."};
}

ProfileNotice::ProfileNotice() : posted_(std::make_shared<Posted>()) {}
ProfileNotice::~ProfileNotice() = default;

std::shared_ptr<ProfileNotice> ProfileNotice::create() { return std::shared_ptr<ProfileNotice>(new ProfileNotice); }

void ProfileNotice::start() {
    if (observer_) return;
    std::weak_ptr<ProfileNotice> weak = weak_from_this();
    platform::DesktopNotices::current()->setActionHandler([weak](std::uint32_t id, const std::string& action) {
        if (auto self = weak.lock()) self->clicked(id, action);
    });
    observer_ = platform::NotificationCenter::standard().observe(
        Memory::profileUpdated, platform::Delivery::mainQueue, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->profileUpdated();
        });
}

void ProfileNotice::profileUpdated() {
    // The service may take up to its time-out to answer, and the memory's lock may be held by a
    // distillation: neither is waited for on the main thread.
    auto notices = platform::DesktopNotices::current();
    platform::ThreadStarter::current()
        .start("profile notice",
               [notices, posted = posted_](std::stop_token) {
                   // Without a service that answers there is no notice, and nothing is said.
                   if (!notices->available(platform::Seconds(kServiceTimeout))) return;
                   std::int64_t samples = 0;
                   {
                       std::lock_guard lock(Memory::lock());
                       samples = Memory::loadedStore().profile.samplesSeen;
                   }
                   const Texts words = texts(samples);
                   platform::DesktopNotice notice;
                   notice.appName = kAppName;
                   notice.title = words.title;
                   notice.body = words.body;
                   notice.silent = true;
                   notice.actions = {{kDefaultAction, "Open"}};
                   notice.replacesId = 0;  // every update is a notice of its own
                   if (auto id = notices->post(notice)) posted->add(*id);
               })
        .detach();
}

void ProfileNotice::clicked(std::uint32_t id, const std::string& action) {
    if (action != kDefaultAction || !posted_->contains(id)) return;
    platform::MainQueue::current().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && self->open) self->open();
    });
}

}  // namespace scrivlet::windows
