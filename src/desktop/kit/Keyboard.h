#pragma once
// Keyboard use of every window: a ring around the control that has the keyboard focus, drawn by
// the kit for every control (the desktop's style draws none, and a drawn control has no frame of
// its own to light), and Return pressing the focused button as Space does.
#include <QColor>

#include "desktop/kit/Appearance.h"

class QKeyEvent;
class QWidget;

namespace scrivlet::kit::Keyboard {

// Starts following the focus in every window of the application (again after a new application).
void install();

// The ring's colour: 3:1 or more against the windows' backgrounds and cards in each appearance.
const DynamicColor& ringColor();
// How far the ring lies outside the control, and its width.
inline constexpr int kRingMargin = 4;
inline constexpr double kRingWidth = 2.5;

// The control the ring is drawn around now, or none.
QWidget* ringTarget();

// Space, Return or Enter without a modifier: the keys that press a focused control.
bool isPressKey(const QKeyEvent* e);

}  // namespace scrivlet::kit::Keyboard
