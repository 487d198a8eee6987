#pragma once
// The greeting a second copy hands to the running one: a signal on the session bus (interface
// io.harborkit.scrivlet, member "relaunched"). Without a session bus nothing is sent or heard.
#include <QObject>
#include <functional>

namespace scrivlet::app {

inline constexpr const char* kRelaunchInterface = "io.harborkit.scrivlet";
inline constexpr const char* kRelaunchMember = "relaunched";
inline constexpr const char* kRelaunchPath = "/io/harborkit/scrivlet";

// Sends the signal and waits (bounded) until the bus has it; false without a session bus.
bool sendRelaunchSignal();

class RelaunchListener final : public QObject {
    Q_OBJECT
public:
    explicit RelaunchListener(std::function<void()> onRelaunch, QObject* parent = nullptr);
    // False without a session bus.
    bool listen();

private slots:
    void relaunched();

private:
    std::function<void()> onRelaunch_;
};

}  // namespace scrivlet::app
