#pragma once
// The service stand-in in test mode with an in-memory settings store, a fresh profile and a
// record of the account-changed notifications.
#include <mutex>
#include <vector>

#include "core/account/AccountProfile.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/MainQueue.h"
#include "platform/fixture/FixtureClock.h"
#include "platform/fixture/FixtureQueue.h"
#include "platform/Notifications.h"
#include "proxy/ServiceFixture.h"

namespace scrivlet::testing {

class AccountFixture : public ServiceFixture {
protected:
    void SetUp() override {
        platform::Defaults::installStore(std::make_shared<platform::MemoryDefaultsStore>());
        ServiceFixture::SetUp();
        Account::testing::resetProfile();
        observer = platform::NotificationCenter::standard().observe(
            Account::kAccountChanged, platform::Delivery::postingThread, [this](const platform::Notification&) {
                std::lock_guard lock(mutex);
                ++changes;
            });
    }
    void TearDown() override {
        observer.reset();
        Account::testing::resetProfile();
        ServiceFixture::TearDown();
        platform::Defaults::installStore(nullptr);
    }
    proxy::Options standInOptions() override {
        proxy::Options options;
        options.accounts.testMode = true;
        return options;
    }
    int changeCount() {
        std::lock_guard lock(mutex);
        return changes;
    }
    // A registered install signed into this address at the stand-in.
    std::string signedIn(const std::string& email) {
        const std::string token = registered();
        standIn->accounts().signIn(token, email);
        return token;
    }

    std::mutex mutex;
    int changes = 0;
    platform::Observer observer;
};

// The same with the fixture clock and main queue installed, for timers and main-queue posts.
class TimedAccountFixture : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        clock = std::make_shared<platform::fixture::FixtureClock>();
        platform::Clock::install(clock);
        queue = std::make_shared<platform::fixture::FixtureQueue>(clock);
        platform::MainQueue::install(queue);
    }
    void TearDown() override {
        platform::MainQueue::install(nullptr);
        platform::Clock::install(nullptr);
        AccountFixture::TearDown();
    }

    std::shared_ptr<platform::fixture::FixtureClock> clock;
    std::shared_ptr<platform::fixture::FixtureQueue> queue;
};

}  // namespace scrivlet::testing
