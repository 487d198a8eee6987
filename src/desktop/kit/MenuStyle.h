#pragma once
// Menus the toolkit draws (the tray item's, the pull-downs of the windows) with their disabled
// items plainly fainter than the enabled ones in both appearances: the desktop's style draws a
// disabled item in the text colour of the menu's palette with a light emboss under it, which on a
// dark menu made the items that do nothing the brightest in the list.
//
// A menu may also carry status lines: disabled items that say something (why rewrites do nothing,
// which keys call the panel). They are drawn in the secondary label colour, readable rather than
// faint, and the arrow keys stop on every item, disabled or not, so a keyboard or screen-reader
// user reaches and hears them like the rest.
class QAction;
class QMenu;
class QWidget;
class QColor;

namespace scrivlet::kit::MenuStyle {

// Gives the menu the style that draws its disabled items in the tertiary label colour of the
// appearance the menu is drawn in, without an emboss, and its status lines in the secondary one.
// The style belongs to the menu.
void apply(QMenu& menu);

// Marks a (disabled) item as a status line.
void markStatusLine(QAction& action);
bool isStatusLine(const QAction* action);

// The ink of a disabled item, and of a status line, in the appearance the widget is drawn in.
QColor disabledInk(const QWidget* menu);
QColor statusInk(const QWidget* menu);

}  // namespace scrivlet::kit::MenuStyle
