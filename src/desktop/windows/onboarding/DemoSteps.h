#pragma once
// The main-queue steps and timers the demos are scripted with. Each holds its view weakly: once
// the view is gone the step does nothing (and a repeating timer is cancelled by its owner).
#include <QPointer>

#include "platform/MainQueue.h"

namespace scrivlet::onboarding {

// Runs action(view) `delay` seconds from now while the view exists.
template <class View, class Action>
platform::CancelHandle after(View* view, double delay, Action action) {
    QPointer<View> self(view);
    return platform::MainQueue::current().postAfter(platform::Seconds(delay), [self, action] {
        if (self) action(*self);
    });
}

// Runs action(view) every `interval` seconds, first one interval from now, while the view exists.
template <class View, class Action>
platform::CancelHandle every(View* view, double interval, Action action) {
    QPointer<View> self(view);
    return platform::MainQueue::current().repeating(platform::Seconds(interval), [self, action] {
        if (self) action(*self);
    });
}

}  // namespace scrivlet::onboarding
