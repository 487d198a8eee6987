#include "desktop/windows/onboarding/TypingLabel.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "core/text/Unicode.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/windows/onboarding/DemoSteps.h"

namespace scrivlet::onboarding {

namespace {
constexpr std::size_t kPerTick = 2;
constexpr int kFullTicks = 10;   // the highlight holds at full strength this long
constexpr int kFadeTicks = 20;   // then fades out over this many
constexpr double kWashStrength = 0.34;

QString q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }
}  // namespace

TypingLabel::TypingLabel(const QFont& font, QWidget* parent) : QWidget(parent), font_(font) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    drawPlain("");
}

TypingLabel::~TypingLabel() {
    cancelTimer();
    cancelFlash();
}

void TypingLabel::cancelTimer() {
    if (timer_) timer_->cancel(), timer_.reset();
}

void TypingLabel::cancelFlash() {
    if (flash_) flash_->cancel(), flash_.reset();
}

void TypingLabel::setWrapWidth(double width) {
    wrapWidth_ = width;
    hint_ = {};
    updateGeometry();
    update();
}

QColor TypingLabel::highlightColor() const { return kit::withAlpha(kit::Brand::marigold(), wash_ * kWashStrength); }

void TypingLabel::drawPlain(const std::string& text) {
    displayed_ = kit::AttributedText(q(text), font_, kit::SystemColor::label().resolve(this));
    highlight_ = {0, 0};
    // The size is laid out again when the layout asks for it, once per pass, not on every tick.
    hint_ = {};
    updateGeometry();
    update();
}

// The first `clusters` grapheme clusters of the source (the markup's plain text, else the wanted
// text), with the caret after them when asked; bold and heading spans and the highlight reach no
// further than the typed prefix.
void TypingLabel::draw(std::size_t clusters, bool caret) {
    const std::string_view prefix = prefixOf(clusters);
    const std::string shownText = std::string(prefix) + (caret ? kCaret : "");
    if (!markup_ && wash_ <= 0) {
        drawPlain(shownText);
        return;
    }
    const QColor ink = kit::SystemColor::label().resolve(this);
    kit::AttributedText out(q(shownText), font_, ink);
    const std::size_t prefix16 = text::utf16Length(prefix);
    highlight_ = wash_ > 0 && prefix16 > 0 ? Range16{0, prefix16} : Range16{0, 0};
    if (markup_) {
        const QFont bold = kit::Fonts::bold(font_);
        QFont heading = kit::Fonts::system(kit::Fonts::size(font_) + 1.5, kit::Weight::bold);
        auto isHeading = [&](std::size_t location) {
            return std::any_of(markup_->heading.begin(), markup_->heading.end(),
                               [&](const Range16& h) { return h.location == location; });
        };
        for (const auto* list : {&markup_->bold, &markup_->heading}) {
            for (const Range16& r : *list) {
                if (r.location >= prefix16) continue;
                const std::size_t length = std::min(r.length, prefix16 - r.location);
                if (length < 1) continue;
                out.setFont({r.location, length}, isHeading(r.location) ? heading : bold);
            }
        }
    }
    displayed_ = std::move(out);
    // The size is laid out again when the layout asks for it, once per pass, not on every tick.
    hint_ = {};
    updateGeometry();
    update();
}

// The first n grapheme clusters of the text (the markup's plain text when it has markup).
std::string_view TypingLabel::prefixOf(std::size_t clusters) const {
    if (bounds_.empty()) return {};
    return std::string_view(wanted_).substr(0, bounds_[std::min(clusters, bounds_.size() - 1)]);
}

void TypingLabel::setInstantly(const std::string& text) {
    cancelTimer();
    markup_ = kit::Markup::parse(text);
    wanted_ = markup_ ? markup_->plain : text;
    shown_ = wanted_;
    bounds_ = wanted_.empty() ? std::vector<std::size_t>{0} : text::graphemeBoundaries(wanted_);
    wantedClusters_ = shownClusters_ = bounds_.size() - 1;
    if (!markup_) {
        drawPlain(wanted_);
        if (wash_ > 0) draw(shownClusters_, false);
    } else {
        draw(shownClusters_, false);
    }
}

void TypingLabel::type(const std::string& text) {
    cancelTimer();
    markup_ = kit::Markup::parse(text);
    wanted_ = markup_ ? markup_->plain : text;
    bounds_ = wanted_.empty() ? std::vector<std::size_t>{0} : text::graphemeBoundaries(wanted_);
    wantedClusters_ = bounds_.size() - 1;
    shown_.clear();
    shownClusters_ = 0;
    drawPlain("");
    timer_ = every(this, kTypeInterval, [](TypingLabel& label) { label.tick(); });
}

void TypingLabel::tick() {
    if (shownClusters_ >= wantedClusters_) {
        cancelTimer();
        shown_ = wanted_;
        if (markup_ || wash_ > 0) draw(wantedClusters_, false);
        else drawPlain(wanted_);
        if (onFinish) {
            // The owner may start the next run from here.
            auto finish = onFinish;
            finish();
        }
        return;
    }
    shownClusters_ += std::min(kPerTick, wantedClusters_ - shownClusters_);
    shown_ = std::string(prefixOf(shownClusters_));
    if (markup_ || wash_ > 0) draw(shownClusters_, true);
    else drawPlain(shown_ + kCaret);
}

void TypingLabel::stop() {
    cancelTimer();
    cancelFlash();
    wash_ = 0;
}

void TypingLabel::flashHighlight() {
    if (kit::Motion::reduced()) return;
    cancelFlash();
    wash_ = 1;
    flashTicks_ = 0;
    draw(shownClusters_, false);
    flash_ = every(this, kFlashInterval, [](TypingLabel& label) { label.flashTick(); });
}

void TypingLabel::flashTick() {
    ++flashTicks_;
    if (flashTicks_ <= kFullTicks) return;
    wash_ = std::max(0.0, 1.0 - double(flashTicks_ - kFullTicks) / kFadeTicks);
    draw(shownClusters_, false);
    if (wash_ <= 0) cancelFlash();
}

QSize TypingLabel::sizeHint() const {
    if (!hint_.isValid()) {
        const double width = wrapWidth_ > 0 ? wrapWidth_ : 0;
        // An empty label keeps the height of one line, so the box does not jump as typing starts.
        const QSizeF laid = displayed_.isEmpty() ? QSizeF(0, kit::Fonts::lineHeight(font_)) : displayed_.size(width);
        const_cast<TypingLabel*>(this)->hint_ =
            QSize(int(std::ceil(wrapWidth_ > 0 ? wrapWidth_ : laid.width())), int(std::ceil(laid.height())));
    }
    return hint_;
}

void TypingLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The ink follows the appearance the label is drawn in; the highlight sits behind the typed
    // text only.
    kit::AttributedText drawn = displayed_;
    const QColor ink = kit::SystemColor::label().resolve(this);
    if (!drawn.isEmpty() && drawn.colorAt(0) != ink) drawn.setColor({0, std::size_t(drawn.text().size())}, ink);
    if (highlight_.length > 0 && wash_ > 0) drawn.setBackground(highlight_, highlightColor());
    drawn.draw(p, QPointF(0, 0), wrapWidth_);
}

}  // namespace scrivlet::onboarding
