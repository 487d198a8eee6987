#pragma once
// The mascot's model: the value that describes one drawable frame (a pose), its thirteen named
// motions, and the pure functions that turn a motion and an elapsed time into a pose. How a pose is
// drawn is MascotDrawing; how a view plays a motion is MascotView.
//
// Lengths are in units of the 120 × 120 design box (y pointing down), angles in degrees, positive
// turning clockwise on screen.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/Enums.h"

class QPainter;
class QRectF;
class QColor;

namespace scrivlet::kit::Mascot {

enum class Eyes { chevrons, focus, happy, sleep };
enum class Mouth { smile, open, flat, none };
enum class Arm { down, wave, up, hold, out, point, pointDown };
enum class Outfit { none, cap, bowtie };
enum class Motion { none, breathe, wave, think, nodWave, cheer, hopLight, run, waveHello, pointing, celebrate, raisePoint, nudge };

struct Pose {
    Eyes eyes = Eyes::chevrons;
    Mouth mouth = Mouth::smile;
    Arm left = Arm::down;   // the arm on the left of the picture
    Arm right = Arm::down;  // the arm on the right of the picture
    Outfit outfit = Outfit::none;
    double tilt = 0;     // rotation of the whole body about its centre
    double swing = 0;    // extra rotation of the right arm
    double lift = 0;     // how far the body is raised above the ground
    double squash = 0;   // positive: wider and lower; negative: taller and narrower
    double twinkle = 0;  // strength of the two stars, none at 0 or below
    std::optional<std::vector<double>> dots;  // phases of the typing dots beside the mascot
    bool shadow = false;
    bool limbs = false;
    double armReach = 1;  // length factor of the right arm; hidden at 0.02 or less
    double lookX = 0;     // offset of the face
    double lookY = 0;
    std::optional<double> run;  // running phase 0…1: feet and arms swing, sweat flies
    double leftFoot = 0;   // lift of the left foot
    double rightFoot = 0;  // lift of the right foot
    double leftSwing = 0;  // extra rotation of the left arm

    bool operator==(const Pose&) const = default;

    // The neutral pose with or without shadow and limbs.
    static Pose neutral(bool shadowAndLimbs);
};

// The length in seconds of a one-shot motion; none for looping motions.
std::optional<double> oneShotDuration(Motion m);

// The pose that stands for a register in the register cells and the tone picker.
Pose pose(Formality f);
// The pose a motion settles into, given the pose the caller wants at rest.
Pose rest(Motion m, const Pose& resting);
// The pose `at` seconds (0 or more) after the motion started.
Pose frame(Motion m, double at, const Pose& resting);

struct DailyNote {
    std::string line;
    Pose pose;
    Motion motion;
};
// The sidebar card's sentence for today's count of rewrites, with its pose and looping motion.
DailyNote dailyNote(int today);

// The period after which a lively loop (the busy days' run, celebration and hop) draws the same
// again; none for the others, which change little between frames.
std::optional<double> loopPeriod(Motion m);

// Names for test output and logs.
const char* name(Motion m);

// --- Drawing ---------------------------------------------------------------------------------

// Paints the pose scaled into `rect` (a square in the views) of a painter whose y axis points
// down. The painter's state is saved and restored.
void draw(const Pose& pose, const QRectF& rect, QPainter& p);

// The two sweat drops of a run at its phase: each one's centre in the 120-unit drawing box and its
// opacity.
struct SweatDrop {
    double x = 0, y = 0, alpha = 0;
};
std::array<SweatDrop, 2> sweatDrops(double run);

// The mascot's palette (each opaque sRGB).
namespace Colors {
const QColor& body();
const QColor& limb();
const QColor& peach();
const QColor& ink();
const QColor& band();
const QColor& spark();
}  // namespace Colors

}  // namespace scrivlet::kit::Mascot
