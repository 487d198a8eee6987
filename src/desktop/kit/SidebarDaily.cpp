#include "desktop/kit/SidebarDaily.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>
#include <mutex>
#include <random>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "core/account/Stats.h"
#include "platform/Clock.h"

namespace scrivlet::kit {

namespace {
std::mutex gProviderMutex;
SidebarDaily::TodayCount& provider() {
    static SidebarDaily::TodayCount p;
    return p;
}

// The account's figures: the synced snapshot plus the rewrites still waiting to go up.
std::optional<int> accountTodayCount() { return Stats::todayCount(); }

// Seconds from now to the next local midnight.
double secondsToNextDay() {
    const auto now = platform::Clock::current().now();
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    const QDateTime next = local.date().addDays(1).startOfDay();
    return std::max(0.001, static_cast<double>(local.msecsTo(next)) / 1000.0);
}
}  // namespace

void SidebarDaily::setTodayCount(TodayCount p) {
    std::lock_guard lock(gProviderMutex);
    provider() = std::move(p);
}

int SidebarDaily::todayCount() {
    TodayCount p;
    {
        std::lock_guard lock(gProviderMutex);
        p = provider();
    }
    const std::optional<int> n = p ? p() : accountTodayCount();
    return n.value_or(0);
}

SidebarDaily::SidebarDaily(QWidget* parent)
    : QWidget(parent),
      character_(new MascotView(40, std::nullopt, Mascot::Pose::neutral(true))),
      line_(new WrappingLabel(QString(), 110, 2)),
      loop_{"", Mascot::Pose::neutral(true), Mascot::Motion::breathe} {
    line_->setFont(Fonts::system(11.5));
    Theme::bindTextColor(line_, SystemColor::secondaryLabel());
    character_->setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 8, 4);
    row->setSpacing(6);
    row->addWidget(character_, 0, Qt::AlignVCenter);
    row->addWidget(line_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto& center = platform::NotificationCenter::standard();
    QPointer<SidebarDaily> self(this);
    for (const char* name : {kRewriteDidFinish, kAccountDataChanged})
        observers_.push_back(center.observe(name, platform::Delivery::mainQueue, [self](const platform::Notification&) {
            if (self) self->refresh();
        }));
    watchDay();
    refresh();
}

SidebarDaily::~SidebarDaily() {
    stopIdle();
    if (dayWatch_) dayWatch_->cancel();
}

void SidebarDaily::watchDay() {
    QPointer<SidebarDaily> self(this);
    dayWatch_ = platform::MainQueue::current().postAfter(platform::Seconds(secondsToNextDay()), [self] {
        if (!self) return;
        self->refresh();
        self->watchDay();
    });
}

void SidebarDaily::refresh() {
    loop_ = Mascot::dailyNote(todayCount());
    line_->setFullText(QString::fromStdString(loop_.line));
    character_->play(loop_.motion, loop_.pose);
}

void SidebarDaily::stopIdle() {
    if (idle_) idle_->cancel();
    idle_.reset();
}

void SidebarDaily::startIdle() {
    stopIdle();
    QPointer<SidebarDaily> self(this);
    idle_ = platform::MainQueue::current().repeating(platform::Seconds(kFidgetInterval), [self] {
        if (self) self->fidget();
    });
}

void SidebarDaily::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    stopIdle();
    refresh();
    once(Mascot::Motion::nodWave);
    if (!away_) startIdle();
}

void SidebarDaily::setAway(bool away) {
    if (away == away_) return;
    away_ = away;
    character_->setPaused(away);
    if (away) stopIdle();
    else if (isVisible()) startIdle();
}

void SidebarDaily::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    stopIdle();
}

void SidebarDaily::fidget() {
    const int n = todayCount();
    if (n <= 0) once(Mascot::Motion::nudge);
    else if (n <= 2) once(Mascot::Motion::nodWave);
    else {
        static std::mt19937 coin{std::random_device{}()};
        once(std::bernoulli_distribution(0.5)(coin) ? Mascot::Motion::cheer : Mascot::Motion::nodWave);
    }
}

void SidebarDaily::once(Mascot::Motion motion) {
    const auto length = Mascot::oneShotDuration(motion);
    if (Motion::reduced() || !length) return;
    character_->play(motion, loop_.pose);
    // An interlude always ends by replaying the daily loop; a later interlude does not cancel an
    // earlier return.
    QPointer<SidebarDaily> self(this);
    platform::MainQueue::current().postAfter(platform::Seconds(*length + 0.05), [self] {
        if (self) self->character_->play(self->loop_.motion, self->loop_.pose);
    });
}

void SidebarDaily::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    once(Mascot::Motion::nodWave);
}

void SidebarDaily::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    once(Mascot::Motion::cheer);
}

void SidebarDaily::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(e);
}

bool SidebarDaily::event(QEvent* e) {
    // A window in the background (behind another, or left for another application) shows its
    // card without the loop: the loop's frames would wake the program for a picture nobody
    // watches. The window hands its activation and deactivation down to its visible widgets.
    if (e->type() == QEvent::WindowActivate) setAway(false);
    else if (e->type() == QEvent::WindowDeactivate) setAway(true);
    return QWidget::event(e);
}

void SidebarDaily::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(card, withAlpha(SystemColor::controlBackground().resolve(this), 0.7));
}

}  // namespace scrivlet::kit
