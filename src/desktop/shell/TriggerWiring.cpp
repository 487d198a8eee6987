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
    // While text is captured the keyboard is held on the panel's window, which the follow-up
    // field stands in: a screen reader follows it there, and the application is left alone.
    const std::function<void(bool)> capturesText = [self, session](bool on) {
        const auto m = self.lock();
        if (!m) return;
        const auto s = on ? session.lock() : nullptr;
        m->setCapturesText(on, s ? s->panelWindow() : std::nullopt);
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
