#pragma once
// The root view of a pane of the main window: one column of the pane's views, top to bottom.
#include <QMargins>

class QVBoxLayout;
class QWidget;

namespace scrivlet::kit {

// Makes `root` `width` wide and gives it the column that lays its views out inside `margins`,
// `spacing` apart; the column sizes the root to what it holds, so the window's scroll area shows
// all of it rather than squeezing it.
QVBoxLayout* paneColumn(QWidget* root, double width, const QMargins& margins, int spacing);

}  // namespace scrivlet::kit
