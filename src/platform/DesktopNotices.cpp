#include "platform/DesktopNotices.h"

#include "platform/InterfaceSlot.h"

namespace scrivlet::platform {
namespace {

using detail::InterfaceSlot;
using detail::NothingInstalled;

class AbsentNotices final : public DesktopNotices {
public:
    NothingInstalled nothing{"desktop notices"};
    bool available(Seconds) override { return nothing.note(), false; }
    std::optional<std::uint32_t> post(const DesktopNotice&) override { return nothing.note(), std::nullopt; }
    void setActionHandler(ActionHandler) override {}
};

struct Installed {
    // Declared before slot, which is built from it; its own type gives install() access to
    // `nothing`.
    std::shared_ptr<AbsentNotices> absent = std::make_shared<AbsentNotices>();
    InterfaceSlot<DesktopNotices> slot{absent};
    static Installed& get() {
        static auto* instance = new Installed;  // never destroyed: used during exit
        return *instance;
    }
};

}  // namespace

std::shared_ptr<DesktopNotices> DesktopNotices::current() { return Installed::get().slot.current(); }
void DesktopNotices::install(std::shared_ptr<DesktopNotices> notices) {
    Installed::get().slot.install(std::move(notices), Installed::get().absent->nothing);
}

}  // namespace scrivlet::platform
