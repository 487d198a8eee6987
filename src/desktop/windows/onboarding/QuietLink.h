#pragma once
// A borderless button that is only its title in the secondary label colour (following light and
// dark), optionally underlined: the onboarding bar's "Set up later" and the permission page's
// link under its button.
#include <QAbstractButton>

namespace scrivlet::onboarding {

class QuietLink final : public QAbstractButton {
public:
    QuietLink(const QString& title, double pointSize, bool underlined, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
};

}  // namespace scrivlet::onboarding
