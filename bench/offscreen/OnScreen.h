#pragma once
// The off-screen benches on a real display (QT_QPA_PLATFORM=xcb inside live_desktop): the surface is
// shown as a window, each frame painted into its backing store and flushed to the X server, and the
// time taken until the server has it; and the Qt event loop's own wake-ups over real time.
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <ctime>

namespace scrivlet::bench {

inline bool onScreen() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

inline double wallMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Shows a surface as a window and lets it be mapped and exposed.
inline void showOnScreen(QWidget& w) {
    w.show();
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

// One whole frame of a shown window: painted, flushed, and waited for by the X server.
inline void paintShown(QWidget& w) {
    w.repaint();
    QGuiApplication::sync();
}

// How often the event loop wakes over `ms` of real time, after what is pending has settled; the
// wake that ends the wait not counted.
inline std::size_t loopWakeUps(int ms) {
    std::size_t wakes = 0;
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    QEventLoop loop;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    auto counting = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakes; });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(counting);
    return wakes > 0 ? wakes - 1 : 0;
}

}  // namespace scrivlet::bench
