#pragma once
// Menus the toolkit draws (the tray item's, the pull-downs of the windows) with their disabled
// items plainly fainter than the enabled ones in both appearances: the desktop's style draws a
// disabled item in the text colour of the menu's palette with a light emboss under it, which on a
// dark menu made the items that do nothing the brightest in the list.
class QMenu;
class QWidget;
class QColor;

namespace scrivlet::kit::MenuStyle {

// Gives the menu the style that draws its disabled items in the tertiary label colour of the
// appearance the menu is drawn in, without an emboss. The style belongs to the menu.
void apply(QMenu& menu);

// The ink of a disabled item in the appearance the widget is drawn in.
QColor disabledInk(const QWidget* menu);

}  // namespace scrivlet::kit::MenuStyle
