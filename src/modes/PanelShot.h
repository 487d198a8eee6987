#pragma once
// "--shoot-panel <path>": the real caret panel on the desktop, in a chosen phase and layout over a
// plain grey backdrop, photographed after 1.4 s with what lies below it (the root window's pixels
// over the panel's rectangle: what the X server shows) into a PNG. Every outcome prints one line
// (or three) to standard output and ends with status 0.
//
// The capture, `frame`, also takes the entry shot's frames.
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/CommandLine.h"
#include "core/session/RewritePanel.h"
#include "desktop/kit/Appearance.h"
#include "modes/LiveRun.h"

namespace scrivlet::modes {

// A frameless tool window of 1200 x 600 points centred on the main screen's visible frame, in the
// grey of a white level (0 black, 1 white), one level below the caret panel.
class Backdrop final : public QWidget {
public:
    explicit Backdrop(double white);
    static QColor grey(double white);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor grey_;
};

namespace PanelShot {

// The note lines "--added" (first) or "--added-typical" ask for; none without either.
std::vector<std::string> notes(const CommandLine::Args& args);
inline const std::vector<std::string> kTypicalNotes{"named the subject", "set the aspect ratio", "added lighting"};

// What the shot shows: "--working" beats "--asking", which beats "--failed", then "--notice", then
// done with the notes. The prompt layout with "--prompt", a failure, a notice or any note;
// otherwise the register layout.
struct Pose {
    PanelPhase phase;
    PanelLayout layout = PanelLayout::register_;
};
Pose pose(const CommandLine::Args& args);

// "--backdrop" as a decimal number; 1 when absent, last or not a number.
double backdrop(const CommandLine::Args& args);
// The shortest decimal that reads back as the number, whole numbers with ".0".
std::string decimal(double value);
// The kit's name of an appearance: "light" or "dark".
std::string appearanceName(kit::Appearance appearance);

// A capture: the picture, or the line that says why there is none.
struct Capture {
    QImage image;
    std::string failure;
};
// The smallest of the windows on screen (the earlier on equal areas), photographed by `grab`
// over its bounds; a null picture from `grab` means it could not be photographed.
Capture capture(const std::vector<OwnWindow>& windows, const std::function<QImage(const QRect&)>& grab);
// The same over this program's windows and the root window's pixels.
Capture frame();

int run(const CommandLine::Args& args);

}  // namespace PanelShot
}  // namespace scrivlet::modes
