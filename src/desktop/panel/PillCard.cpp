// The pill's menu card: its layout, its texts as the owner gives them, and its rise, sink and
// following moves.
#include "desktop/panel/PillCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/KeycapView.h"
#include "desktop/panel/CardButton.h"

namespace scrivlet::panel {
namespace {

constexpr double kTextWidth = 236;
// The buttons' titles sit 7 points inside them; the column stands that much further left so the
// titles line up with the text above.
constexpr int kButtonInset = 7;
constexpr int kLeft = 14 - kButtonInset;
constexpr kit::CubicTiming kRiseTiming{0.2, 0.9, 0.3, 1.0};
constexpr double kRiseDistance = 6;
constexpr double kSinkDistance = 4;

QString q(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

QLabel* secondaryLabel(const QString& text, double size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(kit::Fonts::system(size));
    label->setTextFormat(Qt::PlainText);
    kit::Theme::bindTextColor(label, kit::SystemColor::secondaryLabel());
    return label;
}

// The hairline between the texts and the buttons.
class CardDivider final : public QWidget {
public:
    explicit CardDivider(QWidget* parent) : QWidget(parent) { setFixedSize(int(kTextWidth) + kButtonInset, 1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRectF(kButtonInset, 0, kTextWidth, 1),
                                kit::withAlpha(kit::SystemColor::label().resolve(this), 0.1));
    }
};

}  // namespace

PillCard::PillCard() : FloatingPanel(Size{kWidth, 150}, 16) {
    stack_ = new QWidget(&content());
    auto* column = new QVBoxLayout(stack_);
    column->setSpacing(0);
    column->setContentsMargins(kLeft, 13, 14, 11);
    column->setSizeConstraint(QLayout::SetNoConstraint);

    heading_ = new QLabel(stack_);
    heading_->setFont(kit::Fonts::system(13, kit::Weight::semibold));
    heading_->setTextFormat(Qt::PlainText);
    heading_->setContentsMargins(kButtonInset, 0, 0, 0);
    kit::Theme::bindTextColor(heading_, kit::SystemColor::label());

    detail_ = secondaryLabel({}, 12, stack_);
    detail_->setWordWrap(true);
    detail_->setContentsMargins(kButtonInset, 0, 0, 0);
    detail_->setFixedWidth(int(kTextWidth) + kButtonInset);

    how_ = new QWidget(stack_);
    howLayout_ = new QHBoxLayout(how_);
    howLayout_->setSpacing(0);
    howLayout_->setContentsMargins(kButtonInset, 0, 0, 0);

    auto* divider = new CardDivider(stack_);

    QPointer<PillCard> self(this);
    auto run = [self](std::function<void()> PillCard::* callback) {
        return [self, callback] {
            if (self && (self.data()->*callback)) (self.data()->*callback)();
        };
    };
    hideHere_ = new CardButton({}, run(&PillCard::onHideHere), stack_);
    turnOff_ = new CardButton(QStringLiteral("Turn off the pill"), run(&PillCard::onTurnOff), stack_);
    move_ = new CardButton({}, run(&PillCard::onMove), stack_);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(4);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(hideHere_);
    buttonRow->addWidget(turnOff_);
    buttonRow->addStretch(1);

    column->addWidget(heading_, 0, Qt::AlignLeft);
    column->addSpacing(5);
    column->addWidget(detail_, 0, Qt::AlignLeft);
    column->addSpacing(9);
    column->addWidget(how_, 0, Qt::AlignLeft);
    column->addSpacing(10);
    column->addWidget(divider, 0, Qt::AlignLeft);
    column->addSpacing(8);
    column->addLayout(buttonRow);
    column->addWidget(move_, 0, Qt::AlignLeft);

    slide_.setFrameCallback([this] {
        const double t = slide_.value("slide.progress", 1);
        const Rect f = frame();
        setFrame({slideFrom_.x + (slideTo_.x - slideFrom_.x) * t, slideFrom_.y + (slideTo_.y - slideFrom_.y) * t,
                  f.width, f.height});
    });

    setTrigger(std::string("right"), "Ctrl");
    setMoveTitle("Move to top right");
    configure("Rewrite this message", "Rewrites for this app: keeps your voice, tidies the rest.", "Hide in this app");
}

PillCard::~PillCard() = default;

void PillCard::configure(const std::string& heading, const std::string& detail, const std::string& hideHereTitle) {
    heading_->setText(q(heading));
    detail_->setText(q(detail));
    hideHere_->setText(q(hideHereTitle));
    hideHere_->updateGeometry();
    stack_->layout()->invalidate();
    stack_->layout()->activate();
    const double h = std::ceil(double(stack_->layout()->totalHeightForWidth(int(kWidth))));
    resizeTo(Size{kWidth, h});
    stack_->setGeometry(0, 0, int(kWidth), int(h));
}

void PillCard::setMoveTitle(const std::string& title) {
    move_->setText(q(title));
    move_->updateGeometry();
    stack_->layout()->activate();
}

void PillCard::setTrigger(const std::optional<std::string>& side, const std::string& glyph) {
    while (QLayoutItem* item = howLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater(), w->hide();
        delete item;
    }
    howLayout_->addWidget(secondaryLabel(QStringLiteral("Double-tap"), 12, how_));
    if (side) {
        howLayout_->addSpacing(3);
        howLayout_->addWidget(secondaryLabel(q(*side), 12, how_));
    }
    howLayout_->addSpacing(3);
    howLayout_->addWidget(new kit::KeycapView(q(glyph), how_), 0, Qt::AlignVCenter);
    howLayout_->addSpacing(6);
    howLayout_->addWidget(secondaryLabel(QStringLiteral("or click"), 12, how_));
    stack_->layout()->activate();
}

std::vector<std::string> PillCard::howLine() const {
    std::vector<std::string> parts;
    for (int i = 0; i < howLayout_->count(); ++i) {
        QWidget* w = howLayout_->itemAt(i)->widget();
        if (auto* label = qobject_cast<QLabel*>(w)) parts.push_back(label->text().toStdString());
        else if (auto* cap = dynamic_cast<kit::KeycapView*>(w)) parts.push_back("[" + cap->text().toStdString() + "]");
    }
    return parts;
}

bool PillCard::showing() const { return QWidget::isVisible() && alpha() > 0.01 && !leaving_; }

void PillCard::slideTo(Point windowOrigin, double duration, kit::CubicTiming timing) {
    slideFrom_ = {frame().x, frame().y};
    slideTo_ = windowOrigin;
    slide_.add("slide", kit::Animation::basic("slide.progress", 0, 1, duration, timing));
}

void PillCard::open(const std::string& heading, const std::string& detail, const std::string& hideHereTitle,
                    Point bodyOrigin) {
    const bool wasShowing = showing();
    leaving_ = false;
    configure(heading, detail, hideHereTitle);
    if (wasShowing) {
        follow(bodyOrigin);
        return;
    }
    ++generation_;
    slide_.removeAll();
    place(bodyOrigin);
    if (kit::Motion::reduced()) {
        arriving_ = false;
        showNow();
        return;
    }
    // Without a compositor the card rises by its position alone.
    const Point target{frame().x, frame().y};
    setFrame({target.x, target.y - kRiseDistance, frame().width, frame().height});
    fadeAlpha(0, 0, kit::kLinear);
    QWidget::show();
    raise();
    arriving_ = true;
    slideTo(target, kRise, kRiseTiming);
    fadeAlpha(1, kRise, kRiseTiming);
    QPointer<PillCard> self(this);
    const int generation = generation_;
    platform::MainQueue::current().postAfter(platform::Seconds(kRise), [self, generation] {
        if (self && self->generation_ == generation) self->arriving_ = false;
    });
}

void PillCard::dismiss() {
    if (!QWidget::isVisible() || leaving_) return;
    ++generation_;
    arriving_ = false;
    slide_.removeAll();
    if (kit::Motion::reduced() || !compositing()) {
        orderOut();
        return;
    }
    leaving_ = true;
    slideTo({frame().x, frame().y - kSinkDistance}, kSink, kit::kEaseIn);
    fadeAlpha(0, kSink, kit::kEaseIn);
    QPointer<PillCard> self(this);
    const int generation = generation_;
    platform::MainQueue::current().postAfter(platform::Seconds(kSink), [self, generation] {
        if (!self || self->generation_ != generation || !self->leaving_) return;
        self->leaving_ = false;
        self->orderOut();
    });
}

void PillCard::follow(Point bodyOrigin) {
    if (leaving_ || arriving_) return;
    const Rect body = bodyFrame();
    if (std::abs(body.x - bodyOrigin.x) <= 0.5 && std::abs(body.y - bodyOrigin.y) <= 0.5) return;
    const Point target{bodyOrigin.x - (body.x - frame().x), bodyOrigin.y - (body.y - frame().y)};
    if (kit::Motion::reduced()) {
        slide_.removeAll();
        setFrame({target.x, target.y, frame().width, frame().height});
        return;
    }
    slideTo(target, kFollow, kit::kEaseOut);
}

}  // namespace scrivlet::panel
