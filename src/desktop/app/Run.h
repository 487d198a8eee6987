#pragma once
// The interactive program: the application object, the delegate and the event loop. The desktop
// backend's pieces come in as functions, so nothing here includes the backend.
#include <functional>
#include <memory>

#include "platform/MainQueue.h"
#include "platform/SecretStore.h"

namespace scrivlet::app {

struct Backend {
    // The main queue on Qt's loop; called after the application object exists.
    std::function<std::shared_ptr<platform::MainQueue>()> makeMainQueue;
    // Follows the screens and activations through Qt; with true also the machine's sleep.
    std::function<void(bool watchSleep)> connectToQt;
    std::function<std::shared_ptr<platform::SecretStore>()> makeSecretStore;
    // Stops the key source and hands over the clipboard; the program's last step.
    std::function<void()> stopDesktop;
};

// Runs the program until it quits; its exit status.
int run(int& argc, char** argv, Backend backend);

}  // namespace scrivlet::app
