#include "desktop/shell/TriggerWiring.h"

namespace scrivlet {

std::shared_ptr<HotkeyMonitor> makeTriggerMonitor(const std::shared_ptr<Rewriter>& rewriter) {
    std::weak_ptr<Rewriter> weak = rewriter;
    auto monitor = HotkeyMonitor::create(HotkeyMonitor::Trigger::doubleRightCommand, [weak] {
        if (auto session = weak.lock()) session->fire();
    });
    connectKeys(*monitor, rewriter);
    return monitor;
}

void connectKeys(HotkeyMonitor& monitor, const std::shared_ptr<Rewriter>& rewriter) {
    std::weak_ptr<Rewriter> session = rewriter;
    std::weak_ptr<HotkeyMonitor> self = monitor.weak_from_this();
    // The switch may outlive a key: the session keeps it for the follow-up it opens.
    const std::function<void(bool)> capturesText = [self](bool on) {
        if (auto m = self.lock()) m->setCapturesText(on);
    };
    monitor.setCaptureHandler([session, capturesText](const TriggerKey& key) {
        const auto s = session.lock();
        return s && s->handleKey(key, capturesText);
    });
    rewriter->setKeyInterest([self](const WantedKeys& keys) {
        if (auto m = self.lock()) m->setListening(keys);
    });
}

}  // namespace scrivlet
