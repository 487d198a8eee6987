#pragma once
// Stand-in for the accessibility guide until the real one lands: the operations the permission
// page calls, doing nothing, and the switch picture as an empty 200 × 40 view.
#include <QWidget>

namespace scrivlet::onboarding {

// The looping picture of the accessibility switch; frozen on when it does not loop.
class SwitchDemo : public QWidget {
public:
    explicit SwitchDemo(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(200, 40); }
    bool loops() const { return loops_; }
    void setLoops(bool loops) { loops_ = loops; }

private:
    bool loops_ = true;
};

class AccessibilityGuide {
public:
    enum class Variant { turnOn, remove };

    void show(Variant variant);
    void close();
    bool isShown() const { return false; }
};

}  // namespace scrivlet::onboarding
