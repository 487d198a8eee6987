#pragma once
// The base of every onboarding page. The onboarding window keeps exactly one page playing: it
// calls play() on the page that becomes current (or is current when the window comes forward),
// pause() on every other page and on all of them when it closes or a still picture is made, and
// poseForReview() before such a picture. All three do nothing here.
#include <QString>
#include <QWidget>

namespace scrivlet::onboarding {

class OnboardingPage : public QWidget {
public:
    explicit OnboardingPage(QWidget* parent = nullptr) : QWidget(parent) {}

    // Starts the page's animations, timers and checks.
    virtual void play() {}
    // Stops what play() started.
    virtual void pause() {}
    // Puts the page into a fixed, representative state for a still picture.
    virtual void poseForReview() {}
    // What a screen reader is told of the page as it turns to it, after where it is: its
    // headline and body. Empty here.
    virtual QString spokenOnArrival() const { return {}; }
};

}  // namespace scrivlet::onboarding
