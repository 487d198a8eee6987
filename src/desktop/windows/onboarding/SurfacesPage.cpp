/*
 * Cycles through a fixed table of examples, typing a rough text and then its polished form under a
 * chip that names the app. The page keeps one index into the table, and each step reads its texts
 * through it. A round is a chain: the end of typing schedules the panel, the panel schedules the
 * second typing, and the end of that shows the verdict. A repeating handle advances the index and
 * starts the next round, while another handle holds the waiting step. The chip paints itself and
 * takes its opacity from an animation layer.
 */
#include "desktop/windows/onboarding/SurfacesPage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/Workspace.h"
#include "desktop/windows/onboarding/DemoSteps.h"
#include "desktop/windows/onboarding/DraftBox.h"
#include "desktop/windows/onboarding/MiniHUD.h"
#include "desktop/windows/onboarding/TypingLabel.h"

namespace scrivlet::onboarding {

namespace {
constexpr double kChipHeight = 23;
constexpr double kIconSize = 15;
constexpr double kChipFade = 0.25;  // the default length of a view's implicit animation
}  // namespace

// The mail example names no particular program: a Linux user's mail client is whatever the alias
// table maps to the mail surface, and its icon shows when one is installed.
const SurfacesPage::Case SurfacesPage::kCases[3] = {
    {"Slack", "message.fill", "com.tinyspeck.slackmacgap",
     "hey quick q sorry to bother, is the build still on for thursday? also we still need the art assets, and does QA "
     "have bandwidth this sprint",
     "hey, three things:\n1. is the build still on for thursday?\n2. we still need the art assets, any idea when those "
     "land?\n3. does QA have bandwidth this sprint?",
     "Casual"},
    {"Mail", "envelope.fill", "com.apple.mail",
     "hi ana, hope all is well, we've been working through the publishing terms and there were a few things "
     "internally, anyway is the rev share still 70/30",
     "Hi Ana,\n\nA quick question on the publishing terms: is the revenue share still 70/30?\n\nWe have been working "
     "through the details internally and would like to confirm before we go further.\n\nBest regards,\nBruno",
     "Formal"},
    {"Notion", "doc.text.fill", "notion.id",
     "notes from the publishing call, sign off on the 70/30 split is done and legal cleared termination, marketing "
     "budget still open, next call the 14th",
     "## Publishing call notes\n\n**70/30 split** - signed off, legal has cleared termination\n\n**Marketing budget** - "
     "still open\n\n**Next call** - the 14th",
     "Neutral"},
};

// ---------------------------------------------------------------------------------------------
// The app chip

AppChip::AppChip(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The layer only computes values; each of its frames has to ask for a repaint to become
    // visible.
    layer_.setFrameCallback([this] { update(); });
}

void AppChip::set(const std::string& name, const std::string& symbol, const std::optional<std::string>& bundleID,
                  bool animated) {
    name_ = name;
    symbol_ = symbol;
    // Cleared first, so an app without an installed icon falls back to its symbol instead of
    // keeping the previous app's icon.
    icon_ = QImage();
    if (bundleID) {
        const auto lookups = kit::Workspace::current();
        // The lookup is a callback that may be unset, and it may also find nothing; both leave the
        // image null.
        if (lookups.applicationIconForBundleID) {
            if (auto icon = lookups.applicationIconForBundleID(*bundleID)) icon_ = *icon;
        }
    }
    // Without animation a fade still under way is removed, and presentedOpacity() falls back to
    // its default of 1.
    if (animated && !kit::Motion::reduced()) layer_.add("fade", kit::Animation::basic("opacity", 0.2, 1, kChipFade));
    else layer_.remove("fade");
    // The width follows the name, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
}

QSize AppChip::sizeHint() const {
    const double text = kit::Fonts::textWidth(kit::Fonts::system(11.5, kit::Weight::semibold), QString::fromStdString(name_));
    // Left margin, icon, gap, text and right margin: a name 40.3 wide gives 75.3, rounded up to
    // 76. The font must match the one in paintEvent(), or the name would be cut or leave a gap.
    return {int(std::ceil(7 + kIconSize + 5 + text + 8)), int(kChipHeight)};
}

void AppChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(presentedOpacity());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, kit::withAlpha(kit::SystemColor::label().resolve(this), 0.06));
    const QColor secondary = kit::SystemColor::secondaryLabel().resolve(this);
    // Centres the icon in the height: 4 above and below at the chip's 23.
    const QRectF iconBox(7, (height() - kIconSize) / 2, kIconSize, kIconSize);
    if (!icon_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits the icon without distorting it: an image of 32 by 16 becomes 15 by 7.5, centred in
        // the square box.
        QSizeF s = QSizeF(icon_.size()).scaled(iconBox.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(iconBox.center() - QPointF(s.width() / 2, s.height() / 2), s), icon_);
    } else {
        kit::Symbols::drawCentered(p, symbol_, iconBox.center(), 11, secondary, kit::Weight::semibold);
    }
    p.setFont(kit::Fonts::system(11.5, kit::Weight::semibold));
    p.setPen(secondary);
    p.drawText(QRectF(iconBox.right() + 5, 0, width() - iconBox.right() - 5, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromStdString(name_));
}

// ---------------------------------------------------------------------------------------------
// The page

SurfacesPage::SurfacesPage(const std::string& headline, const std::string& body, QWidget* parent)
    : StagePage(headline, body, nullptr, parent) {
    chip_ = new AppChip;
    draft_ = new TypingLabel(kit::Fonts::system(12.5));
    hud_ = new MiniHUD(PanelLayout::register_, Formality::neutral);

    auto* box = new DraftBox(150);
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(13, 12, 14, 14);
    inside->setSpacing(10);
    inside->addWidget(chip_, 0, Qt::AlignLeft);
    inside->addWidget(draft_);
    // Takes up the spare height, so chip and text stay at the top of the box while the text grows.
    inside->addStretch(1);
    // The box's side margins come off the stage's width: 470 - 13 - 14 leaves 443 for the text.
    draft_->setWrapWidth(kStageWidth - 13 - 14);
    draft_->setInstantly("");

    hud_->hideNow();

    auto* column = new QVBoxLayout(&stage());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(box);
    column->addWidget(hud_, 0, Qt::AlignLeft);
}

SurfacesPage::~SurfacesPage() {
    // Both callbacks work on this page, so they are withdrawn with it; a handle that is empty is
    // skipped.
    for (auto* h : {&loop_, &opening_})
        if (*h) (*h)->cancel();
}

void SurfacesPage::play() {
    pause();
    // Each start begins with the first example, wherever the last showing stopped.
    index_ = 0;
    schedule(kFirstDelay, &SurfacesPage::run);
    loop_ = every(this, kPeriod, [](SurfacesPage& page) {
        // Advances before run(), which reads the index: 0, 1, 2, then 0 again.
        page.index_ = (page.index_ + 1) % 3;
        page.run();
    });
}

void SurfacesPage::pause() {
    // Cancelling the step and the loop is not enough: the typing has a follow-up of its own, so
    // the label is stopped too.
    if (opening_) opening_->cancel(), opening_.reset();
    if (loop_) loop_->cancel(), loop_.reset();
    draft_->stop();
    hud_->hideNow();
}

void SurfacesPage::poseForReview() {
    const Case& c = kCases[0];
    // Goes straight to the end state of the first example, with no fade on the chip and no timer
    // started here.
    chip_->set(c.app, c.symbol, std::string(c.bundleID), false);
    draft_->setInstantly(c.polished);
    hud_->showNow();
    hud_->done(c.verdict, {});
    hud_->settle();
}

// The one pending step: a new one replaces it.
void SurfacesPage::schedule(double delay, void (SurfacesPage::*step)()) {
    if (opening_) opening_->cancel();
    opening_ = after(this, delay, [step](SurfacesPage& page) {
        // The handle is emptied first, because the step may schedule the next one and store it in
        // the same place.
        page.opening_.reset();
        (page.*step)();
    });
}

void SurfacesPage::run() {
    const Case& c = kCases[index_];
    hud_->hideNow();
    chip_->set(c.app, c.symbol, std::string(c.bundleID));
    draft_->stop();
    draft_->setInstantly("");
    // Replaces the follow-up that typePolished() set in the round before; otherwise the end of the
    // rough text would show the verdict.
    draft_->onFinish = [this] { draftTyped(); };
    draft_->type(c.rough);
}

// Counted from the end of the typing, so a longer draft moves the rest of its round back.
void SurfacesPage::draftTyped() { schedule(0.5, &SurfacesPage::startWorking); }

void SurfacesPage::startWorking() {
    hud_->working();
    hud_->appear();
    schedule(0.6, &SurfacesPage::typePolished);
}

void SurfacesPage::typePolished() {
    draft_->onFinish = [this] { polishedTyped(); };
    // Still the example run() began with, as the index changes only in play() and at a loop tick.
    draft_->type(kCases[index_].polished);
}

void SurfacesPage::polishedTyped() {
    hud_->done(kCases[index_].verdict, {});
    draft_->flashHighlight();
}

}  // namespace scrivlet::onboarding
