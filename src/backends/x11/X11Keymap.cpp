#include "backends/x11/X11Keymap.h"

#include <X11/XKBlib.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

#include "platform/Keys.h"
#include "backends/x11/KeyNames.h"

namespace scrivlet::x11 {

X11Keymap::X11Keymap(Display* d) : d_(d) { reload(); }

X11Keymap::~X11Keymap() {
    if (desc_) XkbFreeKeyboard(static_cast<XkbDescPtr>(desc_), XkbAllComponentsMask, True);
}

void X11Keymap::reload() {
    if (desc_) XkbFreeKeyboard(static_cast<XkbDescPtr>(desc_), XkbAllComponentsMask, True);
    names_.fill({});
    modifierFlags_.fill(0);
    chordModifier_.fill(false);
    auto* desc = XkbGetMap(d_, XkbKeySymsMask | XkbKeyTypesMask | XkbModifierMapMask, XkbUseCoreKbd);
    desc_ = desc;
    if (!desc) return;
    XkbGetNames(d_, XkbKeyNamesMask, desc);
    for (int kc = desc->min_key_code; kc <= desc->max_key_code && kc < 256; ++kc) {
        if (desc->names && desc->names->keys)
            names_[kc] = std::string(desc->names->keys[kc].name, strnlen(desc->names->keys[kc].name, XkbKeyNameLength));
        unsigned mods = desc->map && desc->map->modmap ? desc->map->modmap[kc] : 0;
        // The third level counts as the program's Option: on many layouts the right Alt key is it.
        std::uint64_t flags = keyFlagsOfModifierState(mods);
        if (mods & Mod5Mask) flags |= platform::KeyFlag::option;
        modifierFlags_[kc] = flags;
        chordModifier_[kc] = (mods & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask | Mod5Mask)) != 0;
    }
}

std::optional<std::uint16_t> X11Keymap::programCode(unsigned keycode, bool iso) const {
    if (keycode >= 256 || names_[keycode].empty()) return std::nullopt;
    return keyCodeOfKeyName(names_[keycode], iso);
}

std::optional<unsigned> X11Keymap::keycodeAt(std::uint16_t programCode, bool iso) const {
    auto name = keyNameOfKeyCode(programCode, iso);
    if (!name) return std::nullopt;
    for (unsigned kc = 0; kc < 256; ++kc)
        if (names_[kc] == *name) return kc;
    return std::nullopt;
}

std::optional<unsigned> X11Keymap::keycodeTyping(unsigned long sym, int group) const {
    auto* desc = static_cast<XkbDescPtr>(desc_);
    if (!desc || !desc->map) return std::nullopt;
    auto typesAt = [&](int g) -> std::optional<unsigned> {
        for (int kc = desc->min_key_code; kc <= desc->max_key_code; ++kc) {
            if (g >= XkbKeyNumGroups(desc, kc) || XkbKeyGroupWidth(desc, kc, g) < 1) continue;
            if (XkbKeySymEntry(desc, kc, 0, g) == sym) return unsigned(kc);
        }
        return std::nullopt;
    };
    if (auto kc = typesAt(group)) return kc;
    for (int g = 0; g < XkbNumKbdGroups; ++g)
        if (g != group)
            if (auto kc = typesAt(g)) return kc;
    return std::nullopt;
}

std::string X11Keymap::text(unsigned keycode, unsigned mods, int group) const {
    unsigned consumed = 0;
    KeySym sym = NoSymbol;
    if (!XkbLookupKeySym(d_, KeyCode(keycode), XkbBuildCoreState(mods, group), &consumed, &sym) || sym == NoSymbol)
        return {};
    char buffer[16] = {};
    int n = xkb_keysym_to_utf8(xkb_keysym_t(sym), buffer, sizeof buffer);
    if (n <= 1) return {};  // nothing, or only the terminating NUL
    std::string out(buffer);
    // A key that types a control character types no text; Tab types its tab.
    if (out.size() == 1 && out[0] != '\t' && (static_cast<unsigned char>(out[0]) < 0x20 || out[0] == 0x7F)) return {};
    return out;
}

int X11Keymap::currentGroup() const {
    XkbStateRec state{};
    if (XkbGetState(d_, XkbUseCoreKbd, &state) != Success) return 0;
    return state.locked_group;
}

}  // namespace scrivlet::x11
