#include "desktop/windows/ProfileNotice.h"

#include <mutex>
#include <thread>

#include "core/memory/Memory.h"
#include "platform/DesktopNotices.h"
#include "platform/MainQueue.h"
#include "platform/ThreadStarter.h"

namespace scrivlet::windows {

namespace {
// The key of a click on the notice itself.
constexpr const char* kDefaultAction = "default";
}  // namespace

ProfileNotice::Texts ProfileNotice::texts(std::int64_t samplesSeen) {
    if (samplesSeen < kGrownFrom)
        return {"Your writing profile is ready", "Lumeno now writes in your style. See what it noticed."};
    return {"Lumeno learned more about how you write", "Your writing profile just updated. See what changed."};
}

ProfileNotice::ProfileNotice() = default;
ProfileNotice::~ProfileNotice() = default;

std::shared_ptr<ProfileNotice> ProfileNotice::create() { return std::shared_ptr<ProfileNotice>(new ProfileNotice); }

void ProfileNotice::start() {
    if (observer_) return;
    std::weak_ptr<ProfileNotice> weak = weak_from_this();
    // The service hands on only clicks on notices this process posted, and this is their one poster.
    platform::DesktopNotices::current()->setActionHandler([weak](std::uint32_t, const std::string& action) {
        if (auto self = weak.lock()) self->clicked(action);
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
               [notices](std::stop_token) {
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
                   notices->post(notice);
               })
        .detach();
}

void ProfileNotice::clicked(const std::string& action) {
    if (action != kDefaultAction) return;
    // Opened on a later turn of the main queue, outside the delivery of the click.
    platform::MainQueue::current().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && self->open) self->open();
    });
}

}  // namespace scrivlet::windows
