/*
 * Builds the pane's widget tree and refills it from a new Reading whenever something changes.
 * pane() builds, fills and lays out the view, then subscribes to the memory's change notice; from
 * then on that notice, the controls and palette changes lead to refresh(), which pushes one Shown
 * into the parts. Closures that call back into the window hold self_ weakly, and QPointers tell
 * when the view or the alert was deleted elsewhere. refresh() writes through the raw pointers in
 * parts_, so it does nothing unless the root from build() is alive.
 */
#include "desktop/windows/MemoryWindow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "desktop/kit/AttributedText.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/ToggleSwitch.h"
#include "desktop/kit/UsageBar.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/ChipRow.h"

namespace scrivlet::windows {

using namespace kit;
namespace Profile = LearntProfile;

namespace {

using PaneViews::column;

constexpr int kInset = 28;      // the column's edges
constexpr int kStretched = 26;  // the bar and the forget row reach 2 further out
constexpr double kTextWidth = 490;
constexpr double kFixWidth = 470;
// The page takes the pane's column (1020 points with its margins in the design): the card 54 and
// the bar 52 narrower than the page.
int pageWidth() { return static_cast<int>(PaneViews::rootWidth()); }
// For a page 900 wide the card is 900 - 56 - 54 = 790, its bullets 746, and the bar 900 - 52 =
// 848.
double cardWidth() { return pageWidth() - 2 * kInset - 54; }
double bulletWidth() { return cardWidth() - 44; }
int barWidth() { return pageWidth() - 2 * kStretched; }

QString q(const std::string& s) { return QString::fromStdString(s); }

// The root: it refills its appearance-dependent runs when the appearance changes.
class PaneRoot final : public QWidget {
public:
    std::function<void()> onAppearance;

protected:
    // The base class handles the event first. The hook is empty until build() assigns it, and
    // calling an empty std::function throws, hence the check.
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::PaletteChange && onAppearance) onAppearance();
    }
};

// The label is returned without a parent. Each caller hands it to place() or adds it to a layout,
// which gives it one.
WrappingLabel* label(const QString& text, double size, Weight weight, const DynamicColor& color, double width) {
    auto* l = new WrappingLabel(text, width);
    l->setFont(Fonts::system(size, weight));
    Theme::bindTextColor(l, color);
    return l;
}

// One item of the page with the gap after it: hiding the item's slot takes the gap away too.
void place(QVBoxLayout* page, QWidget* item, int after, bool stretched = false) {
    // Adding the item to this slot's layout makes the slot its parent, which is how setShown()
    // finds it later. An item moved under another parent would break that link.
    auto* slot = new QWidget;
    auto* layout = column(slot, 0);
    const int inset = stretched ? kStretched : kInset;
    layout->setContentsMargins(inset, 0, inset, after);
    if (stretched) layout->addWidget(item);
    else layout->addWidget(item, 0, Qt::AlignLeft);
    page->addWidget(slot);
}

// Acts on the parent, not on the item, so it suits only widgets that went through place(). For one
// nested deeper it would hide everything around it as well. A null item or one without a parent is
// ignored.
void setShown(QWidget* item, bool shown) {
    if (item && item->parentWidget()) item->parentWidget()->setVisible(shown);
}

// "●  Text   12 times" in three runs.
AttributedLabel* fixLine(const Profile::Fix& fix, Appearance a) {
    // The text colours are resolved for one appearance and stay fixed in the runs, so a line has
    // to be made anew when the appearance changes.
    AttributedText text(QStringLiteral("\u25CF  "), Fonts::system(8), Brand::marigold());
    text.append(q(fix.text), Fonts::system(12.5), SystemColor::label().resolve(a));
    text.append(QStringLiteral("   ") + q(fix.count), Fonts::system(11.5, Weight::medium),
                SystemColor::secondaryLabel().resolve(a));
    auto* line = new AttributedLabel(std::move(text));
    line->setPreferredMaxLayoutWidth(kFixWidth);
    line->setMaximumNumberOfLines(2);
    // Leaves the bullet out and separates the two parts with a comma, so a screen reader gets
    // "text, 12 times".
    line->setAccessibleName(q(fix.text) + QStringLiteral(", ") + q(fix.count));
    return line;
}

}  // namespace

// The shared cell holds this object's address. Copying is deleted in the header, so the address
// stays right for as long as the cell exists.
MemoryWindow::MemoryWindow() : self_(std::make_shared<MemoryWindow*>(this)) {}

// The order matters: the observer goes first so that it brings no more notices, then self_, so
// that closures still held by the widgets find it expired. Only after that are the widgets
// deleted.
MemoryWindow::~MemoryWindow() {
    observer_.reset();
    self_.reset();
    if (alert_) delete alert_.data();
    // A view that was given a parent is left to that parent, since Qt deletes children with it.
    // Deleting it here is for a view that was never placed.
    if (builtPane_ && !builtPane_->parent()) delete builtPane_.data();
}

QWidget* MemoryWindow::pane() {
    // The pointer turns null when the view is deleted elsewhere, and the next call then builds a
    // new one.
    if (builtPane_) {
        refresh();
        return builtPane_;
    }
    QWidget* root = build();
    // Filling comes before the layout so that sizes are worked out from the real texts and the
    // sections that show. It works although builtPane_ is still null, because refresh() checks
    // partsRoot_, which build() has set.
    refresh();
    render::layOut(*root);
    builtPane_ = root;
    if (!observer_) {
        // The notice arrives through the main queue, so the closure checks that the window still
        // exists before using it. The observer outlives a deleted view and is not registered a
        // second time for its replacement.
        std::weak_ptr<MemoryWindow*> weak = self_;
        observer_ = platform::NotificationCenter::standard().observe(
            Memory::didChange, platform::Delivery::mainQueue, [weak](const platform::Notification&) {
                if (auto self = weak.lock()) (*self)->refresh();
            });
    }
    return builtPane_;
}

QMessageBox* MemoryWindow::forgetAlert() const { return alert_.data(); }

// Visibility is asked relative to the root, so a part counts as shown even while the pane's window
// is closed. A hidden slot between the part and the root makes the answer false, as does a missing
// view.
bool MemoryWindow::shows(const QWidget* part) const {
    return part && partsRoot_ && part->isVisibleTo(partsRoot_);
}

QWidget* MemoryWindow::build() {
    // Drops the pointers into an earlier view before the new ones are stored.
    parts_ = Parts{};
    std::weak_ptr<MemoryWindow*> weak = self_;
    // Wraps an action so that it runs only while the window object lives. Arguments of the signal
    // follow the window reference: the switch's bool, for example, arrives as the second parameter
    // of its lambda.
    auto onSelf = [weak](auto then) {
        return [weak, then](auto&&... args) {
            if (auto self = weak.lock()) then(**self, std::forward<decltype(args)>(args)...);
        };
    };

    auto* root = new PaneRoot;
    root->onAppearance = onSelf([](MemoryWindow& m) { m.refresh(); });
    root->setFixedWidth(pageWidth());
    auto* page = column(root, 0);
    page->setContentsMargins(0, 8, 0, 22);
    // The layout now sets the root's minimum and maximum size from its content, so the height
    // follows the slots that show. It governs the width too, which is why a page-wide spacer
    // closes the column.
    page->setSizeConstraint(QLayout::SetMinAndMaxSize);
    parts_.root = root;
    partsRoot_ = root;

    // An empty item, placed only for the gap of 5 that follows it.
    place(page, new QWidget, 5);
    place(page, label(q(Profile::kLede), 12.5, Weight::regular, SystemColor::secondaryLabel(), kTextWidth), 14);

    parts_.headline = label({}, 12.5, Weight::medium, SystemColor::label(), kTextWidth);
    place(page, parts_.headline, 10);

    parts_.progressBar = new UsageBar;
    parts_.progressBar->setFixedWidth(barWidth());
    // The track follows the appearance the pane is drawn in, whenever that changes.
    parts_.progressBar->track().setFill(Brand::hudTrack());
    place(page, parts_.progressBar, 7, true);

    parts_.progressNote = label({}, 11.5, Weight::regular, SystemColor::secondaryLabel(), kTextWidth);
    place(page, parts_.progressNote, 18);

    auto* heading = new QLabel(q(Profile::kCardTitle));
    QFont headingFont = Fonts::system(14, Weight::semibold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.08);
    heading->setFont(headingFont);
    Theme::bindTextColor(heading, SystemColor::label());
    // The bullets get a widget and layout of their own, so refresh() can empty that layout without
    // losing the heading above it.
    auto* rows = new QWidget;
    parts_.learnedRows = column(rows, 5);
    parts_.editorScroll = WindowKit::card({heading, rows}, cardWidth(), false, false);
    place(page, parts_.editorScroll, 8);

    parts_.editNote = label({}, 11.5, Weight::regular, SystemColor::secondaryLabel(), kTextWidth);
    place(page, parts_.editNote, 18);

    parts_.vocabularyBox = new QWidget;
    auto* words = column(parts_.vocabularyBox, 7);
    words->addWidget(label(q(Profile::kWordsTitle), 11.5, Weight::medium, SystemColor::label(), cardWidth()), 0,
                     Qt::AlignLeft);
    parts_.vocabularyChips = new ChipRow;
    parts_.vocabularyChips->setFixedWidth(static_cast<int>(cardWidth()));
    // Changes the memory and does not refresh the pane itself. The chips catch up through the
    // change notice, which is observed only once pane() has run; a view made by build() alone has
    // to be refreshed by its caller.
    parts_.vocabularyChips->onRemove = [](const std::string& word) { Memory::removeWord(word); };
    words->addWidget(parts_.vocabularyChips, 0, Qt::AlignLeft);
    // This title lasts only until the first fill, when refresh() sets one such as "Show all 20" or
    // hides the button.
    parts_.vocabularyMore = WindowKit::quietButton(q(Profile::kShowAll), onSelf([](MemoryWindow& m) { m.toggleAllWords(); }));
    words->addWidget(parts_.vocabularyMore, 0, Qt::AlignLeft);
    place(page, parts_.vocabularyBox, 18);

    parts_.fixesBox = new QWidget;
    auto* fixes = column(parts_.fixesBox, 8);
    fixes->addWidget(label(q(Profile::kFixesTitle), 11.5, Weight::medium, SystemColor::label(), cardWidth()), 0,
                     Qt::AlignLeft);
    // As with the learnt lines, the rows sit apart from the title so they can be emptied alone.
    auto* fixRows = new QWidget;
    parts_.fixesRows = column(fixRows, 5);
    fixes->addWidget(fixRows, 0, Qt::AlignLeft);
    place(page, parts_.fixesBox, 18);

    parts_.tonesBox = new QWidget;
    auto* tones = column(parts_.tonesBox, 3);
    tones->addWidget(label(q(Profile::kTonesTitle), 11.5, Weight::medium, SystemColor::label(), cardWidth()), 0,
                     Qt::AlignLeft);
    parts_.tonesRow = label({}, 12, Weight::regular, SystemColor::label(), kTextWidth);
    tones->addWidget(parts_.tonesRow, 0, Qt::AlignLeft);
    place(page, parts_.tonesBox, 18);

    auto* learnRow = new QWidget;
    auto* learnLayout = new QHBoxLayout(learnRow);
    learnLayout->setContentsMargins(0, 0, 0, 0);
    learnLayout->setSpacing(9);
    // The initial on state is provisional: refresh() sets the stored one.
    parts_.learnSwitch = new ToggleSwitch(true, onSelf([](MemoryWindow& m, bool on) { m.toggleLearning(on); }));
    parts_.learnSwitch->setAccessibleName(q(Profile::kLearnTitle));
    learnLayout->addWidget(parts_.learnSwitch, 0, Qt::AlignVCenter);
    learnLayout->addWidget(label(q(Profile::kLearnTitle), 12.5, Weight::regular, SystemColor::label(), cardWidth()), 0,
                           Qt::AlignVCenter);
    place(page, learnRow, 14);

    // Starts empty and is left alone by refresh(), so the answer to the last action stays readable
    // while the rest of the pane is refilled.
    parts_.status = label({}, 11.5, Weight::regular, SystemColor::secondaryLabel(), cardWidth());
    place(page, parts_.status, 8);

    auto* forgetRow = new QWidget;
    auto* forgetLayout = new QHBoxLayout(forgetRow);
    forgetLayout->setContentsMargins(0, 0, 0, 0);
    forgetLayout->setSpacing(10);
    parts_.forgetButton = WindowKit::quietButton(q(Profile::kForgetTitle), onSelf([](MemoryWindow& m) { m.forget(); }));
    forgetLayout->addWidget(parts_.forgetButton);
    forgetLayout->addStretch(1);
    place(page, forgetRow, 0, true);
    // The page keeps its width when every wide part is hidden.
    page->addItem(new QSpacerItem(pageWidth(), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    return root;
}

void MemoryWindow::refresh() {
    // The root is null before a build and again after its holder deleted the view. In the second
    // case the pointers in parts_ dangle, so nothing below may run.
    if (!partsRoot_) return;
    const Profile::Reading reading = Profile::read();
    const Profile::Shown s = Profile::shown(reading, showAllWords_);
    const Appearance appearance = Theme::effective(parts_.root);

    parts_.learnSwitch->setOn(reading.learns);

    // Rows are removed and made again because their number can change from one reading to the
    // next.
    WindowKit::empty(parts_.learnedRows);
    for (const auto& line : s.learned) parts_.learnedRows->addWidget(WindowKit::bullet(q(line), bulletWidth()));
    setShown(parts_.editorScroll, s.learnedShown);

    parts_.headline->setFullText(q(s.headline));
    parts_.progressNote->setFullText(q(s.progressNote));
    parts_.editNote->setFullText(q(s.editNote.value_or("")));
    setShown(parts_.editNote, s.editNote.has_value());

    UsageBar& bar = *parts_.progressBar;
    setShown(&bar, s.bar.shown);
    // While the bar is hidden it keeps its last caption, colour and width, since Shown then
    // carries only defaults for them.
    if (s.bar.shown) {
        bar.caption().setText(q(s.bar.caption));
        bar.note().setText(q(s.bar.trailing));
        bar.fill().setFill(s.bar.color == Profile::BarColor::ember ? Brand::ember() : Brand::marigold());
        // The track spans the bar's fixed width, laid out or not yet.
        bar.setFillWidth(bar.width() * s.bar.fraction);
    }

    parts_.vocabularyChips->setWords(s.words);
    setShown(parts_.vocabularyBox, s.wordsShown);
    // Hidden directly and not through setShown(), because its parent is the box that also holds
    // the chips.
    parts_.vocabularyMore->setVisible(s.moreTitle.has_value());
    if (s.moreTitle) {
        parts_.vocabularyMore->setText(q(*s.moreTitle));
        // The two titles differ in length, so the button is resized to the new text.
        parts_.vocabularyMore->adjustSize();
    }

    WindowKit::empty(parts_.fixesRows);
    // The appearance is fixed into each line here. This is what makes the refill on a palette
    // change necessary.
    for (const auto& fix : s.fixes) parts_.fixesRows->addWidget(fixLine(fix, appearance), 0, Qt::AlignLeft);
    setShown(parts_.fixesBox, !s.fixes.empty());

    parts_.tonesRow->setFullText(q(s.tones));
    setShown(parts_.tonesBox, !s.tones.empty());

    parts_.forgetButton->setEnabled(s.canForget);
}

// The flag belongs to the window object and not to the view, so a view built again later opens
// with the same folding.
void MemoryWindow::toggleAllWords() {
    showAllWords_ = !showAllWords_;
    refresh();
}

void MemoryWindow::toggleLearning(bool on) {
    // The setting is stored before the refresh, which reads it back to draw the switch, the
    // headline and the notes. It is stored even when no view exists.
    const std::string status = Profile::setLearning(on);
    refresh();
    if (partsRoot_) parts_.status->setFullText(q(status));
}

void MemoryWindow::forget() {
    // One alert at a time: asking again brings the open one to the front.
    if (alert_) {
        alert_->raise();
        alert_->activateWindow();
        return;
    }
    // In Qt a widget without a parent window is its own window(). The comparison therefore finds
    // out whether the pane sits inside a real window that the alert can be attached to.
    QWidget* over = builtPane_ && builtPane_->window() != builtPane_.data() ? builtPane_->window() : nullptr;
    auto* box = new QMessageBox(over);
    box->setObjectName(QStringLiteral("forgetAlert"));
    box->setWindowTitle(QStringLiteral("Lumeno"));
    box->setIcon(QMessageBox::Warning);
    box->setText(q(Profile::kForgetMessage));
    box->setInformativeText(q(Profile::kForgetInformative));
    auto* confirm = box->addButton(q(Profile::kForgetTitle), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("forgetEverything"));
    auto* cancel = box->addButton(q(Profile::kCancel), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Return must not erase everything: the safe answer is the default.
    box->setDefaultButton(static_cast<QPushButton*>(cancel));
    // A dialog window takes no palette from the window it opens over: it is given that window's
    // appearance, or it would open light inside a dark window.
    Theme::set(box, Theme::effective(builtPane_ ? builtPane_.data() : over));
    // Pressing Escape or closing the box counts as Cancel.
    box->setEscapeButton(cancel);
    box->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    // Closing deletes the box, which turns alert_ null and lets the next forget() open a new one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    std::weak_ptr<MemoryWindow*> weak = self_;
    // Only a click on the confirm button leads on to deletion. With the box as context object, the
    // connection ends together with it.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [weak, confirm](QAbstractButton* clicked) {
        auto self = weak.lock();
        if (self && clicked == confirm) (*self)->confirmForget();
    });
    alert_ = box;
    // Opening a dialog makes it modal to its window; one without a window blocks the program.
    if (over) box->open();
    else box->show();
}

void MemoryWindow::confirmForget() {
    // Forgetting runs first so that the refresh shows what is left in the memory, including
    // anything that could not be removed.
    const std::string status = Profile::forget();
    refresh();
    if (partsRoot_) parts_.status->setFullText(q(status));
}

}  // namespace scrivlet::windows
