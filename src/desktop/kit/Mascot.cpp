#include "desktop/kit/Mascot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace scrivlet::kit::Mascot {

namespace {
constexpr double pi = std::numbers::pi;

double frac(double x) { return x - std::floor(x); }

// Quadratic ease-in-out of x clamped to [0, 1].
double ease(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x < 0.5 ? 2 * x * x : 1 - (2 - 2 * x) * (2 - 2 * x) / 2;
}
}  // namespace

Pose Pose::neutral(bool shadowAndLimbs) {
    Pose p;
    p.shadow = shadowAndLimbs;
    p.limbs = shadowAndLimbs;
    return p;
}

std::optional<double> oneShotDuration(Motion m) {
    switch (m) {
        case Motion::nodWave: return 1.6;
        case Motion::cheer: return 1.5;
        case Motion::raisePoint: return 0.45;
        case Motion::nudge: return 0.4;
        default: return std::nullopt;
    }
}

std::optional<double> loopPeriod(Motion m) {
    switch (m) {
        case Motion::run: return 0.42;
        case Motion::celebrate: return 0.9;
        case Motion::hopLight: return 0.62;
        default: return std::nullopt;
    }
}

Pose pose(Formality f) {
    Pose p = Pose::neutral(false);
    switch (f) {
        case Formality::casual: p.outfit = Outfit::cap; break;
        case Formality::neutral: p.outfit = Outfit::none; break;
        case Formality::formal: p.outfit = Outfit::bowtie; break;
    }
    return p;
}

Pose rest(Motion m, const Pose& P) {
    Pose r = P;
    switch (m) {
        case Motion::none:
        case Motion::breathe:
        case Motion::hopLight:
        case Motion::pointing:
        case Motion::raisePoint:
        case Motion::nudge: break;
        case Motion::wave:
        case Motion::waveHello: r.right = Arm::wave; break;
        case Motion::think:
            r.eyes = Eyes::focus;
            r.mouth = Mouth::flat;
            r.left = r.right = Arm::hold;
            break;
        case Motion::nodWave:
            if (P.limbs) r.right = Arm::wave;
            else r.armReach = 0;
            break;
        case Motion::cheer:
            r.eyes = Eyes::happy;
            r.mouth = Mouth::open;
            break;
        case Motion::run:
            r.eyes = Eyes::focus;
            r.mouth = Mouth::open;
            r.left = r.right = Arm::out;
            r.run = 0.25;
            break;
        case Motion::celebrate:
            r.eyes = Eyes::happy;
            r.mouth = Mouth::open;
            r.left = r.right = Arm::up;
            break;
    }
    return r;
}

Pose frame(Motion m, double t, const Pose& P) {
    Pose R = rest(m, P);
    switch (m) {
        case Motion::none: break;

        case Motion::breathe: R.squash = 0.022 * std::sin(2 * pi * t / 3.2); break;

        case Motion::wave: R.swing = -22 * (1 - std::cos(2 * pi * t / 1.4)) / 2; break;

        case Motion::think: {
            const double c = t / 1.3;
            const int k = static_cast<int>(std::floor(c)) % 3;
            const double u = frac(c);
            const double base = 1.5 * k - 1.5;
            double bump = 0;
            if (u < 0.78) {
                const double g = ease(u / 0.78);
                R.lookX = 10 * g - 5;
                R.lookY = base;
            } else {
                const double v = (u - 0.78) / 0.22;
                const double d = k == 2 ? -2 : 1;
                R.lookX = 10 * (1 - ease(v)) - 5;
                R.lookY = base + d * 1.5 * ease(v);
                bump = 0.03 * std::sin(pi * v);
            }
            R.squash = 0.015 * std::sin(2 * pi * t / 3.9) + bump;
            R.tilt = -3;
            break;
        }

        case Motion::nodWave: {
            const double a = ease(4 * t), b = ease((t - 1.25) / 0.32);
            R.tilt = -6 * a * (1 - b);
            R.right = Arm::wave;
            R.swing = t < 1.25 ? -22 * (1 - std::cos(2 * pi * std::max(t - 0.2, 0.0) / 0.52)) / 2 : 0;
            R.armReach = P.limbs ? 1 : ease(t / 0.28) * (1 - b);
            break;
        }

        case Motion::cheer: {
            const double h = t < 0.55 ? std::sin(pi * t / 0.55) : 0;
            R.lift = 12 * h;
            if (t < 0.08) R.squash = 0.08;
            else if (t > 0.55 && t < 0.75) R.squash = 0.07 * std::sin(pi * (t - 0.55) / 0.2);
            else R.squash = -0.04 * h;
            R.twinkle = t < 0.25 ? 0 : std::min((t - 0.25) / 0.2, 1.0) * std::max(1 - std::max(t - 0.8, 0.0) / 0.3, 0.0);
            R.right = Arm::up;
            const double e = ease((t - 1.1) / 0.38);
            R.swing = 112.5 * e;
            R.armReach = 1 - 0.15 * e;
            break;
        }

        case Motion::hopLight: {
            const double u = frac(t / 0.62);
            if (u < 0.6) {
                const double s = std::sin(pi * u / 0.6);
                R.lift = 7 * s;
                R.squash = -0.03 * s;
            } else {
                R.lift = 0;
                R.squash = 0.07 * std::sin(pi * (u - 0.6) / 0.4);
            }
            break;
        }

        case Motion::run: {
            const double p = frac(t / 0.42);
            R.run = p;
            R.lift = 4 * std::abs(std::sin(2 * pi * p));
            R.tilt = 5;
            break;
        }

        case Motion::waveHello: {
            const double e = ease(2 * t);
            const double w = e * std::sin(2 * pi * t / 1.4);
            R.tilt = P.tilt + 4.5 * w;
            R.leftFoot = 6 * std::max(w, 0.0);
            R.rightFoot = 6 * std::max(-w, 0.0);
            R.swing = -28 * e * (1 - std::cos(2 * pi * t / 0.7)) / 2 * (0.82 + 0.18 * std::cos(2 * pi * t / 4.2));
            R.squash = e * (0.03 * std::cos(2 * pi * t / 0.7) + 0.012 * std::sin(2 * pi * t / 4.2));
            R.lookX = P.lookX - 2.2 * e * std::sin(2 * pi * t / 1.4 - 0.7);
            R.lookY = P.lookY - 0.8 * std::abs(w);
            R.twinkle = (t >= 0.35 && t <= 1.6) ? 0.8 * std::sin(pi * (t - 0.35) / 1.25) : 0;
            const double blink = std::fmod(t, 4.2);
            if (P.eyes == Eyes::chevrons && blink > 3.0 && blink < 3.13) R.eyes = Eyes::focus;
            break;
        }

        case Motion::pointing: {
            const double s = std::sin(2 * pi * t / 0.9);
            R.leftSwing = 9 * s;
            R.tilt = P.tilt - 2 - 2 * std::max(s, 0.0) + 1.5 * std::sin(2 * pi * t / 2.4);
            R.lookX = P.lookX + 1.5 * s;
            break;
        }

        case Motion::celebrate: {
            const double u = frac(t / 0.9);
            double h = 0;
            if (u < 0.55) {
                h = std::sin(pi * u / 0.55);
                R.squash = -0.04 * h;
            } else {
                R.squash = 0.08 * std::sin(pi * (u - 0.55) / 0.45);
            }
            R.lift = 10 * h;
            const double s = std::sin(2 * pi * t / 0.45);
            R.swing = -14 * s;
            R.leftSwing = 14 * s;
            R.twinkle = 0.6 + 0.4 * std::sin(2 * pi * t / 0.9);
            break;
        }

        case Motion::raisePoint: R.leftSwing = -87 * (1 - ease(t / 0.45)); break;

        case Motion::nudge: R.tilt = P.tilt - 4 * std::sin(pi * std::min(t / 0.4, 1.0)); break;
    }
    return R;
}

DailyNote dailyNote(int n) {
    Pose p = Pose::neutral(true);
    const std::string count = std::to_string(n);
    if (n <= 0) {
        p.eyes = Eyes::sleep;
        return {"Nothing rewritten yet today.", p, Motion::breathe};
    }
    if (n == 1) return {"1 rewrite today.", p, Motion::breathe};
    if (n == 2) return {"2 rewrites today.", p, Motion::breathe};
    if (n <= 5) return {count + " rewrites today.", p, Motion::waveHello};
    if (n <= 9) {
        p.eyes = Eyes::happy;
        return {count + " rewrites today. Nice.", p, Motion::hopLight};
    }
    if (n <= 19) {
        p.eyes = Eyes::happy;
        p.mouth = Mouth::open;
        return {count + " rewrites today. On a roll!", p, Motion::celebrate};
    }
    return {count + " rewrites today. Unstoppable.", p, Motion::run};
}

const char* name(Motion m) {
    switch (m) {
        case Motion::none: return "none";
        case Motion::breathe: return "breathe";
        case Motion::wave: return "wave";
        case Motion::think: return "think";
        case Motion::nodWave: return "nodWave";
        case Motion::cheer: return "cheer";
        case Motion::hopLight: return "hopLight";
        case Motion::run: return "run";
        case Motion::waveHello: return "waveHello";
        case Motion::pointing: return "pointing";
        case Motion::celebrate: return "celebrate";
        case Motion::raisePoint: return "raisePoint";
        case Motion::nudge: return "nudge";
    }
    return "?";
}

}  // namespace scrivlet::kit::Mascot
