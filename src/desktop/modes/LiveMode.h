#pragma once
// What the modes that put real windows on the desktop share: the application on the display with
// the main queue on its loop, the anchor they show the caret panel at, the program's own windows
// as the desktop shows them, and the level each window of the program declares.
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

#include "core/foundation/Models.h"
#include "platform/MainQueue.h"

class QApplication;
class QWidget;

namespace scrivlet::modes::LiveMode {

// The main queue on Qt's loop is the desktop backend's, which this library does not include: the
// entry point hands over its maker before dispatching.
void setQueueMaker(std::function<std::shared_ptr<platform::MainQueue>()> make);

// Makes the application on the X display (closing or hiding the last window does not end its loop)
// and installs the main queue on its loop. One per process. None, with a line on standard error,
// when there is no display to open.
std::unique_ptr<QApplication> start();

// The levels the program's windows float at: the caret panel above the backdrop the shots lay
// under it. Ordinary windows are at 0.
inline constexpr int kPanelLevel = 101;
inline constexpr int kBackdropLevel = 100;
void declareLevel(QWidget& window, int level);

// The main screen's visible frame in the desktop's bottom-left points; 1440 x 900 at the origin
// when there is no screen.
Rect visibleFrame();
// A rectangle of the desktop's bottom-left points in Qt's top-left ones.
QRect topLeft(const Rect& r);
// No caret, and a field of 2 x 1 points at the centre of the main screen's visible frame.
PanelAnchor anchor();

// A window of this program, as the desktop shows it.
struct OwnWindow {
    unsigned long number = 0;  // the X window
    QRect bounds;              // top-left points
    bool onScreen = false;     // shown, and on one of the screens
    double alpha = 1;
    int level = 0;
};
// Every top-level window of this program that has a window on the display, shown or not, front
// first as far as the levels tell.
std::vector<OwnWindow> ownWindows();

}  // namespace scrivlet::modes::LiveMode
