#include "desktop/windows/onboarding/KeyboardCloseUp.h"

#include <QLabel>
#include <algorithm>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/KeyboardLabels.h"
#include "desktop/windows/onboarding/KeyCapView.h"

namespace scrivlet::onboarding {

namespace {

using Trigger = HotkeyMonitor::Trigger;

// Key codes of the PC bottom row.
constexpr std::uint16_t kSpace = 49;
constexpr std::uint16_t kRightCtrl = 54;
constexpr std::uint16_t kLeftCtrl = 55;
constexpr std::uint16_t kLeftAlt = 58;
constexpr std::uint16_t kLeftSuper = 59;
constexpr std::uint16_t kRightAlt = 61;
constexpr std::uint16_t kRightSuper = 62;

constexpr double kSpaceWidth = 100;
constexpr double kModifierWidth = 64;
constexpr double kArrowWidth = 40;
constexpr double kCaptionGap = 14;

// fn is not offered on this desktop: a setting that still names it shows the default key.
Trigger shown(Trigger trigger) { return trigger == Trigger::doubleFn ? Trigger::doubleRightCommand : trigger; }

// What a PC keyboard prints at a modifier when the keymap has nothing there.
std::string fallbackLabel(std::uint16_t code) {
    switch (code) {
        case kRightCtrl:
        case kLeftCtrl: return "Ctrl";
        case kLeftAlt:
        case kRightAlt: return "Alt";
        default: return "Super";
    }
}

KeyboardCloseUp::Cap keyCap(std::uint16_t code, std::uint16_t subject) {
    if (code == kSpace) return {"", kSpaceWidth, code == subject};
    return {kit::KeyboardLabels::keyLabel(code).value_or(fallbackLabel(code)), kModifierWidth, code == subject};
}

}  // namespace

std::vector<KeyboardCloseUp::Cap> KeyboardCloseUp::caps(Trigger trigger) {
    const std::uint16_t subject = HotkeyMonitor::keyCode(shown(trigger));
    std::vector<Cap> out;
    if (subject == kLeftCtrl) {
        for (std::uint16_t code : {kLeftCtrl, kLeftSuper, kLeftAlt, kSpace}) out.push_back(keyCap(code, subject));
        return out;
    }
    for (std::uint16_t code : {kSpace, kRightAlt, kRightSuper, kRightCtrl}) out.push_back(keyCap(code, subject));
    out.push_back({"\u25C0", kArrowWidth, false});
    out.push_back({"\u25B2\n\u25BC", kArrowWidth, false});
    out.push_back({"\u25B6", kArrowWidth, false});
    return out;
}

std::string KeyboardCloseUp::caption(Trigger trigger) {
    const Trigger t = shown(trigger);
    std::string where;
    switch (HotkeyMonitor::keyCode(t)) {
        case kRightAlt: where = "just right of the space bar"; break;
        case kLeftCtrl: where = "at the left end of the bottom row"; break;
        default: where = "at the right end of the bottom row"; break;
    }
    return "Tap it twice, quickly: the " + std::string(HotkeyMonitor::keyName(t)) + " key, " + where + ".";
}

KeyboardCloseUp::KeyboardCloseUp(Trigger trigger, QWidget* parent) : QWidget(parent), caption_(caption(trigger)) {
    // The caps' views reach kMargin beyond each key for its glow: the first key starts at the
    // left edge (its glow is cut there), and the row starts a margin down so the glow above shows.
    const double m = KeyCapView::kMargin;
    double x = 0;
    for (const Cap& cap : caps(trigger)) {
        auto* key = new KeyCapView(cap.label, cap.width, kKeyHeight, this);
        key->move(int(x - m), 0);
        if (cap.isSubject) subject_ = key;
        else key->setAlpha(0.3);
        keys_.push_back(key);
        x += cap.width + kSpacing;
    }
    auto* label = new QLabel(QString::fromStdString(caption_), this);
    label->setFont(kit::Fonts::system(12, kit::Weight::medium));
    kit::Theme::bindTextColor(label, kit::SystemColor::secondaryLabel());
    label->adjustSize();
    label->move(0, int(m + kKeyHeight + kCaptionGap));
    if (subject_) subject_->raise(), subject_->setEmphasised(true);
    const double rowWidth = x - kSpacing;
    setFixedSize(int(std::max<double>(rowWidth, label->width())), label->y() + label->height());
}

}  // namespace scrivlet::onboarding
