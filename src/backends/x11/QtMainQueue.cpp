#include "backends/x11/QtMainQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

#include "platform/Clock.h"

namespace scrivlet::x11 {

using platform::CancelHandle;
using platform::Seconds;
using platform::Task;

struct QtMainQueue::State {
    QObject* host = nullptr;  // lives on the main thread; deleted with the queue
    QThread* thread = nullptr;
};

namespace {

// A timer's cancel flag, shared between the handle (any thread) and the timer (main thread).
struct TimerState final : platform::Cancellable, std::enable_shared_from_this<TimerState> {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    QPointer<QTimer> timer;  // set on the main thread once the timer exists
    QObject* host = nullptr;

    void cancel() override {
        cancelled = true;
        // The timer itself is stopped and deleted on its own thread.
        QMetaObject::invokeMethod(host, [self = shared_from_this()] {
            std::lock_guard lock(self->mutex);
            if (self->timer) {
                self->timer->stop();
                self->timer->deleteLater();
            }
        }, Qt::QueuedConnection);
    }
};

int toMilliseconds(Seconds s) {
    if (!(s.count() > 0)) return 0;
    double ms = s.count() * 1000.0;
    if (ms > 2e9) ms = 2e9;
    return static_cast<int>(std::ceil(ms));
}

}  // namespace

QtMainQueue::QtMainQueue() : state_(std::make_shared<State>()) {
    state_->host = new QObject;
    state_->thread = QThread::currentThread();
}

QtMainQueue::~QtMainQueue() {
    // Queued calls aimed at the host die with it.
    if (state_->host) state_->host->deleteLater();
}

void QtMainQueue::post(Task task) {
    QMetaObject::invokeMethod(state_->host, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

static CancelHandle startTimer(QObject* host, Seconds delay, Task task, bool repeats) {
    auto st = std::make_shared<TimerState>();
    st->host = host;
    auto due = platform::Clock::current().monotonic() +
               std::chrono::duration_cast<platform::MonoTime::duration>(std::chrono::milliseconds(toMilliseconds(delay)));
    QMetaObject::invokeMethod(host, [st, host, due, delay, task = std::move(task), repeats]() mutable {
        if (st->cancelled) return;
        auto* timer = new QTimer(host);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(!repeats);
        {
            std::lock_guard lock(st->mutex);
            st->timer = timer;
        }
        QObject::connect(timer, &QTimer::timeout, timer, [st, timer, task, repeats] {
            if (st->cancelled) return;
            if (!repeats) timer->deleteLater();
            task();
        });
        if (repeats) {
            timer->start(std::max(1, toMilliseconds(delay)));
        } else {
            // The delay counts from the post, not from when the main thread got to it.
            auto left = due - platform::Clock::current().monotonic();
            timer->start(std::max(0, toMilliseconds(std::chrono::duration_cast<Seconds>(left))));
        }
    }, Qt::QueuedConnection);
    return st;
}

CancelHandle QtMainQueue::postAfter(Seconds delay, Task task) { return startTimer(state_->host, delay, std::move(task), false); }

CancelHandle QtMainQueue::repeating(Seconds interval, Task task) {
    return startTimer(state_->host, interval, std::move(task), true);
}

bool QtMainQueue::isMainThread() const { return QThread::currentThread() == state_->thread; }

void QtMainQueue::runFor(Seconds interval) {
    if (!isMainThread()) {
        platform::Clock::current().sleep(interval);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(toMilliseconds(interval), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void QtMainQueue::postAndWait(Task task) {
    if (isMainThread()) {
        task();
        return;
    }
    postAndBlock(task);
}

}  // namespace scrivlet::x11
