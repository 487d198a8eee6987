#pragma once
// The wide banner at the top of a pane: a softly blurred colour picture in one of three moods, a
// serif title in which words between asterisks are set in italics, a line or two of body text, a
// row of action pills, and up to six round bubbles holding the icons of apps the user writes in.
// The first time the banner is shown its bubbles fade in one after another and rise into place on
// a spring.
#include <QAbstractButton>
#include <array>
#include <QImage>
#include <QLabel>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/kit/Animation.h"
#include "desktop/kit/AttributedText.h"
#include "desktop/kit/ButtonHandler.h"

namespace scrivlet::kit {

class HeroBanner final : public QWidget {
public:
    enum class Mood { marigold, amber, honey };

    struct Action {
        std::string title;
        bool primary = false;
        std::function<void()> run;
    };

    // An action pill: white and dark-titled when primary, clear and white-titled otherwise.
    class Pill final : public QAbstractButton {
    public:
        Pill(const QString& title, bool primary, QWidget* parent = nullptr);
        bool isPrimary() const { return primary_; }
        // Retitles the pill in place; its natural size follows the new title.
        void rename(const QString& title);
        QColor background() const;
        QColor titleColor() const;
        QSize sizeHint() const override;

    protected:
        void paintEvent(QPaintEvent*) override;

    private:
        bool primary_ = true;
    };

    // One round bubble holding an app's icon.
    class Bubble final : public QWidget {
    public:
        Bubble(QImage icon, double side, QWidget* parent);
        double alpha() const;  // now, animations included
        double rise() const;   // points below its place now (the spring brings it to 0)
        AnimationLayer& animations() { return animations_; }
        void setModelAlpha(double a);

    protected:
        void paintEvent(QPaintEvent*) override;

    private:
        QImage icon_;
        double modelAlpha_ = 0;
        AnimationLayer animations_;
    };

    struct Place {
        double x;         // from the banner's right edge to the bubble's centre
        double y;         // from the banner's top to the bubble's top
        double diameter;
    };
    static const std::array<Place, 6>& places();

    HeroBanner(const std::string& title, const std::string& body, std::vector<Action> actions,
               const std::vector<std::string>& apps, Mood mood, double width, double height, QWidget* parent = nullptr);
    // Waits for its picture when it is still being made: no worker draws past the application.
    ~HeroBanner() override;

    const std::vector<Bubble*>& bubbles() const { return bubbles_; }
    const std::vector<Pill*>& pills() const { return pills_; }
    bool played() const { return played_; }
    // The bubble's circle where it stands at rest.
    QRect restingFrame(std::size_t index) const;

    // The finished picture of a mood at a size (cached by mood and whole-point size).
    static QImage picture(Mood mood, QSizeF size);
    // The same, made on a worker thread when it is not made or being made yet.
    static std::shared_future<QImage> pictureOf(Mood mood, QSizeF size);
    // The title with its emphasis: "*" toggles the italic face; the asterisks are never shown.
    static AttributedText serif(const std::string& title, double size);
    // The installed icon of a named app, or none.
    static std::optional<QImage> appIcon(const std::string& name);
    // The critically damped spring of a 0.45 s response.
    static Animation spring(const std::string& keyPath, double from, double to);
    static const std::map<std::string, std::string, std::less<>>& knownBundles();
    static const char* name(Mood mood);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void playEntrance();
    void placeBubble(std::size_t index);
    static QImage drawPicture(Mood mood, QSizeF size);

    std::vector<Bubble*> bubbles_;
    std::vector<Pill*> pills_;
    ButtonHandlers actions_;
    bool played_ = false;
    Mood mood_{};
    QSizeF pictureSize_;
    std::shared_future<QImage> picturePending_;  // asked for when the banner is built
    QImage picture_;  // taken on the first paint
};

}  // namespace scrivlet::kit
