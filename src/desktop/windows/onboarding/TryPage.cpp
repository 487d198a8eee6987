/*
 * Lets the user try a rewrite on a real text field, with a picker that swaps the example and a
 * mascot that reacts. While the page plays in a visible window, its field is installed as the
 * process's practice field, and practiceFrame() describes the field, caret and surrounding labels
 * in screen terms. A finished rewrite arrives as a notification, makes the mascot cheer and
 * records the text that landed; the user's next edit sends the mascot back to pointing. Permission
 * decides whether the field is enabled or a warning shows. Showing, hiding, play() and pause() all
 * pass through connectField(), which keeps installing and withdrawing in one place.
 */
#include "desktop/windows/onboarding/TryPage.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/session/Rewriter.h"
#include "desktop/fields/CaretBounds.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/CheckBox.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/Workspace.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/shell/Install.h"
#include "desktop/windows/onboarding/DemoSteps.h"
#include "desktop/windows/onboarding/PracticeTextEdit.h"
#include "platform/PracticeField.h"

namespace scrivlet::onboarding {

namespace {

constexpr double kFieldHeight = 110;
constexpr double kCharacterSize = 102;
constexpr double kCharacterBeyond = 22;  // past the field's trailing edge
constexpr double kCharacterGap = 4;      // between the field's bottom and the mascot's top
// The lines under the field stop short of the mascot, which stands under the field's corner.
constexpr double kBesideCharacter = StagePage::kStageWidth - (kCharacterSize - kCharacterBeyond) - 8;

Rect toRect(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }

}  // namespace

// The picker is filled in this order, so its index is also the index into these rows. The static
// array lets callers keep references to it.
const std::array<TryPage::Destination, 4>& TryPage::standIns() {
    static const std::array<Destination, 4> rows{{
        {"Claude", "com.anthropic.claudefordesktop", "bubble.left.and.text.bubble.right",
         "my api call keeps timing out sometimes, how do i fix it"},
        {"Slack", "com.tinyspeck.slackmacgap", "message.fill",
         "hey sorry to bother, is the build still on for thursday, also we need the art"},
        {"Apple Mail", "com.apple.mail", "envelope.fill",
         "hi, checking in on the invoice from last month, has it been processed"},
        {"Notion", "notion.id", "doc.text.fill",
         "notes from the sync: ship date moved, needs design review, ping legal"},
    }};
    return rows;
}

std::string TryPage::body(HotkeyMonitor::Trigger trigger) {
    // fn is not offered on this desktop; a setting that still names it shows the default key.
    if (trigger == HotkeyMonitor::Trigger::doubleFn) trigger = HotkeyMonitor::Trigger::doubleRightCommand;
    return "Here is a prompt, typed the way people actually type one. It is already selected: double-tap " +
           std::string(HotkeyMonitor::keyName(trigger)) +
           " without leaving this window.\n\nThe note underneath says what changed. Chose means it decided something "
           "the draft left open; Guessed means it guessed something about you. Press Esc if a guess is wrong.";
}

kit::Mascot::Pose TryPage::neutralPose() { return kit::Mascot::Pose::neutral(true); }

kit::Mascot::Pose TryPage::pointingPose() {
    auto pose = neutralPose();
    pose.left = kit::Mascot::Arm::point;
    pose.lookX = -4;
    pose.lookY = -1;
    return pose;
}

kit::Mascot::Pose TryPage::happyPose() {
    auto pose = neutralPose();
    pose.eyes = kit::Mascot::Eyes::happy;
    pose.mouth = kit::Mascot::Mouth::open;
    return pose;
}

TryPage::TryPage(HotkeyMonitor::Trigger trigger, bool everCompleted, QWidget* parent)
    : StagePage(kHeadline, body(trigger), nullptr, parent) {
    field_ = new PracticeTextEdit;
    // The first row's example, matching the picker's initial index of 0.
    field_->setText(standIns()[0].example);
    field_->setAccessibleName(kFieldName);
    field_->setMinimumHeight(int(kFieldHeight));
    field_->setFixedWidth(int(kStageWidth));

    // Wraps at 382: the stage's 470 less the 80 that the mascot covers inside it and 8 of space.
    hint_ = new kit::WrappingLabel("", kBesideCharacter);
    hint_->setFont(kit::Fonts::system(11.5));
    kit::Theme::bindTextColor(hint_, kit::SystemColor::secondaryLabel());

    picker_ = new QComboBox;
    kit::Accessibility::nameComboBox(picker_, QString::fromUtf8(kRowLabel));
    picker_->setFont(kit::Fonts::system(12));
    picker_->setIconSize(QSize(16, 16));
    for (const auto& row : standIns()) picker_->addItem(row.title);
    picker_->setCurrentIndex(0);
    // Icons are set on existing items, so this has to follow the filling of the picker.
    refreshIcons();
    // This signal comes only from a choice by the user, so setting the index in code does not
    // replace the field's text.
    connect(picker_, &QComboBox::activated, this, [this](int) { destinationChanged(); });

    rowLabel_ = new QLabel(kRowLabel);
    rowLabel_->setFont(kit::Fonts::system(12));
    kit::Theme::bindTextColor(rowLabel_, kit::SystemColor::secondaryLabel());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(rowLabel_, 0, Qt::AlignVCenter);
    row->addWidget(picker_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // A first onboarding turns starting at login on; a later opening keeps what the user chose. A
    // copy run from its build folder is not offered it: the box stays off and says why.
    const bool offered = Install::offersLoginItem();
    // Only remembered here; the setting itself is written at the first play(), so building the
    // page does not change it.
    applyAtFirstPlay_ = !everCompleted && offered;
    // A first onboarding of an installed copy starts ticked; in the other cases the box shows the
    // present setting.
    const bool on = everCompleted || !offered ? Install::launchesAtLogin() : true;
    startAtLogin_ = new kit::CheckBox(kStartAtLogin, on, offered, [this](kit::CheckBox&) { startAtLoginChanged(); });
    startAtLogin_->caption().setFont(kit::Fonts::system(12.5));
    if (!offered) {
        // Created only in this case, so later uses test the pointer for null.
        loginNote_ = new kit::WrappingLabel(Install::kLoginItemFromInstalledCopy, kBesideCharacter);
        loginNote_->setFont(kit::Fonts::system(11.5));
        kit::Theme::bindTextColor(loginNote_, kit::SystemColor::secondaryLabel());
    }

    auto* column = new QVBoxLayout(&stage());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(row);
    column->addWidget(field_);
    column->addWidget(hint_, 0, Qt::AlignLeft);
    column->addWidget(startAtLogin_, 0, Qt::AlignLeft);
    if (loginNote_) column->addWidget(loginNote_, 0, Qt::AlignLeft);

    // The mascot stands under the field's trailing corner, beyond the stage: it belongs to the page.
    // It keeps off the field, whose corner holds the text's end and the pill.
    character_ = new kit::MascotView(kCharacterSize, std::nullopt, neutralPose(), this);
    // The mascot overlaps the area under the field, so clicks pass through it to the controls
    // below.
    character_->setAttribute(Qt::WA_TransparentForMouseEvents);
    character_->raise();
    character_->play(kit::Mascot::Motion::pointing, pointingPose());

    field_->onUserEdit = [this] { userEdited(); };
    field_->labels = [this] { return labelFrames(); };
    // The notification may be delivered after the page is gone; the guarded pointer is null by
    // then and the callback does nothing.
    QPointer<TryPage> self(this);
    finished_ = platform::NotificationCenter::standard().observe(
        Rewriter::didFinish, platform::Delivery::mainQueue, [self](const platform::Notification&) {
            if (self) self->rewriteFinished();
        });
    placeCharacter();
}

TryPage::~TryPage() {
    if (breathing_) breathing_->cancel();
    // Withdraws the practice field if it is still this page's, so that it does not outlast the
    // page.
    connectField(false);
}

// A picker with no selection reports -1, which becomes row 0, so callers can index the rows
// without a check.
int TryPage::selectedRow() const { return std::clamp(picker_->currentIndex(), 0, int(standIns().size()) - 1); }

AppProfile TryPage::standIn() const {
    const auto& profiles = AppProfiles::byBundle();
    // A bundle that has no profile of its own gets the generic one.
    if (auto it = profiles.find(std::string_view(standIns()[std::size_t(selectedRow())].bundleID)); it != profiles.end()) return it->second;
    return AppProfile::generic();
}

std::optional<pill::LocalField> TryPage::practiceFrame() const {
    const QWidget* w = window();
    // There is nothing to point at unless both the window and the field show.
    if (!w || !w->isVisible() || !field_->isVisible()) return std::nullopt;
    const auto frame = field_->screenFrame();
    if (!frame) return std::nullopt;
    pill::LocalField out;
    // Every rectangle handed out goes through the same conversion, so field, mark, window and
    // labels share one coordinate system.
    out.frame = CaretBounds::cocoa(*frame);
    // Without editing, neither caret nor selection is filled in, but the frame is still returned.
    if (field_->isEditing()) {
        const Range16 selected = field_->selectedRange();
        // Looks up the line where the selection starts; a height of 1 or less does not count as a
        // usable line.
        if (auto line = field_->lineRectAt(selected.location); line && line->height > 1) {
            // A mark 1 wide at the left of that line's rectangle. It is reported as the selection
            // if text is selected, else as the caret.
            const Rect mark = CaretBounds::cocoa({line->x, line->y, 1, line->height});
            if (selected.length > 0) out.selection = mark;
            else out.caret = mark;
        }
    }
    out.window = CaretBounds::cocoa(toRect(w->frameGeometry()));
    out.appName = standIns()[std::size_t(selectedRow())].title;
    out.mode = standIn().mode;
    for (const auto& label : labelFrames()) out.labels.push_back(CaretBounds::cocoa(label));
    return out;
}

std::vector<Rect> TryPage::labelFrames() const {
    std::vector<Rect> out;
    // An empty hint may still occupy a place in the layout, so it is left out by its text; null
    // entries are skipped in the loop.
    const bool hintSays = !hint_->fullText().isEmpty();
    for (const QWidget* w : {static_cast<const QWidget*>(&headlineLabel()), static_cast<const QWidget*>(&bodyLabel()),
                             static_cast<const QWidget*>(rowLabel_), static_cast<const QWidget*>(picker_),
                             hintSays ? static_cast<const QWidget*>(hint_) : nullptr,
                             static_cast<const QWidget*>(startAtLogin_), static_cast<const QWidget*>(loginNote_)})
        if (w && w->isVisible() && !w->size().isEmpty()) out.push_back(toRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())));
    return out;
}

void TryPage::startAtLoginChanged() { Install::setLaunchesAtLogin(startAtLogin_->isOn()); }

void TryPage::destinationChanged() {
    const std::string text = field_->value();
    const bool anExample = std::ranges::any_of(standIns(), [&](const Destination& d) { return text == d.example; });
    // Replaces only text the user did not write: an empty field, an untouched example or a rewrite
    // that landed here. Switching from the first example to Slack swaps the text, while the user's
    // own sentence stays.
    if (text.empty() || anExample || landed_.contains(text)) field_->setText(standIns()[std::size_t(selectedRow())].example);
    field_->setFocus(Qt::OtherFocusReason);
    // The new text is selected at once, ready for the hotkey as the body text promises.
    field_->selectEverything();
}

void TryPage::play() {
    // Happens once in the page's life, so coming back to the page does not write the setting
    // again. It writes the box's present state, not a fixed "on".
    if (!appliedStartAtLogin_) {
        appliedStartAtLogin_ = true;
        if (applyAtFirstPlay_) Install::setLaunchesAtLogin(startAtLogin_->isOn());
    }
    applyPermission(true);
    // Remembered because connectField() installs nothing while the window is hidden; showEvent()
    // then makes up for it.
    playing_ = true;
    connectField(true);
}

void TryPage::pause() {
    playing_ = false;
    connectField(false);
}

void TryPage::poseForReview() {
    // Applies the permission state without taking the focus; the selection is made separately
    // below, even in a disabled field.
    applyPermission(false);
    field_->selectEverything();
    character_->play(kit::Mascot::Motion::none, pointingPose());
}

void TryPage::applyPermission(bool select) {
    // The callback may be unset, which counts as not granted.
    const bool granted = isGranted && isGranted();
    if (granted) {
        hint_->setFullText("");
        // Undoes the alert colour that an earlier call without permission may have left.
        kit::Theme::bindTextColor(hint_, kit::SystemColor::secondaryLabel());
        field_->setEnabled(true);
        if (select) {
            field_->setFocus(Qt::OtherFocusReason);
            field_->selectEverything();
        }
    } else {
        hint_->setFullText(kWarning);
        kit::Theme::bindTextColor(hint_, {kit::Brand::alert(), kit::Brand::alert()});
        field_->setEnabled(false);
    }
}

// The field is reachable by the field reader while the page plays in a window that shows.
void TryPage::connectField(bool on) {
    // Serves as the identity check below: only this page's own field is withdrawn, so one
    // installed by someone else stays.
    const auto& mine = field_->practiceField();
    if (on && window()->isVisible()) {
        platform::PracticeField::install(mine);
    } else if (!on && platform::PracticeField::current() == mine) {
        platform::PracticeField::install(nullptr);
    }
}

void TryPage::rewriteFinished() {
    // Only a page that shows hears it: a rewrite elsewhere while the window is hidden is not ours.
    if (!window()->isVisible() || !isVisible()) return;
    // destinationChanged() looks in this set to tell a rewrite from the user's own words.
    landed_.insert(field_->value());
    // The field may still be settling: what it holds a moment later landed too.
    after(this, 0.6, [](TryPage& page) { page.landed_.insert(page.field_->value()); });
    // Arms userEdited(), which ignores edits until a rewrite has finished.
    celebrated_ = true;
    character_->play(kit::Mascot::Motion::cheer, happyPose());
    // The cheer gets 1.5 s, then gives way to quiet breathing with the same happy face.
    breatheAgain(1.5, happyPose(), kit::Mascot::Motion::breathe);
}

void TryPage::userEdited() {
    if (!celebrated_) return;
    // Cleared at the first edit, so further keystrokes do not restart the mascot's movement.
    celebrated_ = false;
    character_->play(kit::Mascot::Motion::raisePoint, pointingPose());
    breatheAgain(0.45, pointingPose(), kit::Mascot::Motion::pointing);
}

void TryPage::breatheAgain(double delay, const kit::Mascot::Pose& resting, kit::Mascot::Motion motion) {
    // A newer movement replaces the follow-up still waiting; otherwise an old breathe could
    // interrupt the pointing.
    if (breathing_) breathing_->cancel();
    // The pose is captured by copy: callers pass a temporary, which is gone when the delay ends.
    breathing_ = after(this, delay, [resting, motion](TryPage& page) { page.character_->play(motion, resting); });
}

void TryPage::refreshIcons() {
    const auto lookups = kit::Workspace::current();
    // The colour is baked into the symbol images, which is why a palette change has to build them
    // again.
    const QColor tint = kit::SystemColor::label().resolve(this);
    for (std::size_t i = 0; i < standIns().size(); ++i) {
        const auto& row = standIns()[i];
        QIcon icon;
        std::optional<QImage> own;
        if (lookups.applicationIconForBundleID) own = lookups.applicationIconForBundleID(row.bundleID);
        // The app's own icon comes first, then the tinted symbol; if neither is available the item
        // gets an empty icon.
        if (own && !own->isNull()) {
            icon = QIcon(QPixmap::fromImage(own->scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        } else if (auto symbol = kit::Symbols::image(row.fallback, 15, kit::Weight::regular, tint)) {
            QImage image = *symbol;
            // Marks the image as drawn at a higher scale, so it shows at its size in points
            // instead of pixels.
            image.setDevicePixelRatio(kit::kImageScale);
            icon = QIcon(QPixmap::fromImage(image));
        }
        picker_->setItemIcon(int(i), icon);
    }
}

void TryPage::placeCharacter() {
    // Pending layouts are carried out first, or the field's position read below could be out of
    // date.
    if (auto* l = stage().layout()) l->activate();
    if (auto* l = column().layout()) l->activate();
    const QRect f(field_->mapTo(this, QPoint(0, 0)), field_->size());
    // QRect's right() and bottom() name the last pixel inside, hence the + 1. With the field from
    // 48 to 518, the mascot starts at 518 + 22 - 102 = 438 and ends at 540.
    character_->move(int(f.right() + 1 + kCharacterBeyond - kCharacterSize), int(f.bottom() + 1 + kCharacterGap));
    character_->raise();
}

bool TryPage::event(QEvent* e) {
    // The base class moves the column first; the mascot is then placed from the field's new
    // position.
    const bool handled = StagePage::event(e);
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Resize) placeCharacter();
    return handled;
}

void TryPage::showEvent(QShowEvent* e) {
    StagePage::showEvent(e);
    placeCharacter();
    // Covers a play() that came while the window was hidden, and a return after hideEvent().
    if (playing_) connectField(true);
}

void TryPage::hideEvent(QHideEvent* e) {
    StagePage::hideEvent(e);
    // Leaves playing_ as it is, so the next show can install the field again.
    connectField(false);
}

void TryPage::changeEvent(QEvent* e) {
    StagePage::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) {
        // The icons and the field hold on to colours, so a repaint alone would not bring them up
        // to date.
        refreshIcons();
        field_->restyle();
    }
}

}  // namespace scrivlet::onboarding
