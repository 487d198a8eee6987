/*
 * Builds the settings page as a column of cards and keeps it for later visits. `view()` calls
 * `build()` when no page is alive, and `build()` fills `parts_` while it creates the controls.
 * Each control hands its change straight to the settings functions, to `switches_` or to the
 * owner's callbacks. Closures that need the window reach it through a weak pointer to `self_`, so
 * they do nothing once it is gone. The save note is read during the build and again on every
 * settings-save notification.
 */
#include "desktop/windows/SettingsWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/CheckBox.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/ModelPicker.h"
#include "desktop/kit/SegmentPicker.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/AISitesView.h"
#include "desktop/windows/PillAppsView.h"
#include "desktop/windows/SettingsWidgets.h"
#include "desktop/windows/TonePicker.h"
#include "platform/Defaults.h"

namespace scrivlet::windows {

using namespace kit;
namespace Page = SettingsPage;

namespace {

using PaneViews::column;

// The cards take the column's width; their rows the room inside.
double cardWidth() { return PaneViews::columnWidth(); }
double inCard() { return cardWidth() - 36; }
constexpr int kCardGap = 22;
constexpr int kVersionGap = 16;
constexpr int kSaveNoteGap = 10;

// The save note's ink: a red that reads on the page in both appearances.
const DynamicColor& saveNoteColor() {
    // The first colour is for the light appearance, the second for the dark one. The static is
    // made on first use and stays, so the returned reference does not dangle.
    static const DynamicColor c{QColor(190, 38, 28), QColor(255, 116, 106)};
    return c;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// `kern` is a distance in pixels, not a share of the font size, so a negative value pulls the
// letters together by that amount at any size.
WrappingLabel* titleLabel(const QString& text, double size, Weight weight, double kern, double width) {
    auto* l = new WrappingLabel(text, width);
    QFont font = Fonts::system(size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kern);
    l->setFont(font);
    Theme::bindTextColor(l, SystemColor::label());
    return l;
}

}  // namespace

// `self_` owns a small heap copy of the `this` pointer, not the window itself, so sharing it never
// prolongs the window's life.
SettingsWindow::SettingsWindow(Page::Hooks hooks)
    : switches_(std::move(hooks)), self_(std::make_shared<SettingsWindow*>(this)) {}

// `self_` goes first, so closures that run while the page is being deleted already find the window
// gone. A page with a parent belongs to that parent and is left to it; only one without a parent
// is deleted here.
SettingsWindow::~SettingsWindow() {
    self_.reset();
    if (builtPane_ && !builtPane_->parent()) delete builtPane_.data();
}

bool SettingsWindow::isBuilt() const { return !builtPane_.isNull(); }

QWidget* SettingsWindow::view() {
    // The QPointer turns null when the page is destroyed with its parent, so the next call builds
    // a fresh page instead of returning a dead one.
    if (!builtPane_) {
        builtPane_ = build();
        render::layOut(*builtPane_);
    }
    return builtPane_;
}

QWidget* SettingsWindow::section(const QString& title, const QString& note, QWidget* control) {
    auto* block = new QWidget;
    // 7 under the title, 5 between the others.
    auto* layout = column(block, 0);
    layout->addWidget(titleLabel(title, 14, Weight::semibold, -0.08, inCard()), 0, Qt::AlignLeft);
    layout->addSpacing(7);
    layout->addWidget(control, 0, Qt::AlignLeft);
    layout->addSpacing(5);
    layout->addWidget(SettingsWidgets::wrapping(note, 11.5, inCard()), 0, Qt::AlignLeft);
    return block;
}

// Puts a check box over its note. The new box belongs to the returned row; `made`, when given,
// receives a plain pointer to it that is valid only as long as the row.
QWidget* SettingsWindow::check(const QString& title, const QString& note, bool isOn, bool enabled,
                               std::function<void(CheckBox&)> changed, CheckBox** made) {
    auto* row = new QWidget;
    auto* layout = column(row, 3);
    auto* box = new CheckBox(title, isOn, enabled, std::move(changed));
    box->setFixedWidth(static_cast<int>(inCard()));
    // The caption may use the whole row beside the box.
    box->caption().setPreferredMaxLayoutWidth(inCard() - 25);
    layout->addWidget(box, 0, Qt::AlignLeft);
    auto* indent = new QWidget;
    auto* indentRow = new QHBoxLayout(indent);
    indentRow->setContentsMargins(25, 0, 0, 0);
    indentRow->setSpacing(0);
    // The left margin of 25 is the same width taken off the caption above, which lines the note up
    // with the caption's text. The note wraps at a fixed 403, while the caption's limit follows
    // the card.
    indentRow->addWidget(SettingsWidgets::wrapping(note, 11.5, 403), 0, Qt::AlignLeft);
    layout->addWidget(indent, 0, Qt::AlignLeft);
    if (made) *made = box;
    return row;
}

QComboBox* SettingsWindow::popup(const char* name, const std::vector<std::string>& titles, int selected,
                                 std::function<void(int)> chosen) {
    auto* button = new QComboBox;
    Accessibility::nameComboBox(button, QString::fromUtf8(name));
    button->setFixedWidth(240);
    button->setFont(Fonts::system(13));
    for (const auto& t : titles) button->addItem(q(t));
    const int last = std::max(0, static_cast<int>(titles.size()) - 1);
    // With three titles `last` is 2, so a `selected` of 5 shows row 2 and -1 shows row 0. An empty
    // list gets -1, Qt's index for no selection.
    button->setCurrentIndex(titles.empty() ? -1 : std::clamp(selected, 0, last));
    QPointer<QComboBox> weakButton = button;
    // `activated` fires when the user picks a row, even the one already shown, and not when code
    // sets the index, so filling the list stores nothing. With the button as context object the
    // connection ends with it. `chosen` never receives an index below 0.
    QObject::connect(button, &QComboBox::activated, button, [weakButton, chosen = std::move(chosen)](int) {
        if (chosen) chosen(weakButton ? std::max(0, weakButton->currentIndex()) : 0);
    });
    return button;
}

// Each call makes a new page and does not delete an earlier one. `parts_` and the save watch then
// follow the newest page, so an earlier page's note is no longer refreshed.
QWidget* SettingsWindow::build() {
    parts_ = Parts{};
    std::weak_ptr<SettingsWindow*> weak = self_;
    // Runs `then` on this object while it lives.
    auto onSelf = [weak](auto then) {
        return [weak, then](auto&&... args) {
            // Locking gives a pointer to the window pointer, hence the double dereference.
            if (auto self = weak.lock()) then(**self, std::forward<decltype(args)>(args)...);
        };
    };

    auto* root = new QWidget;
    root->setFixedWidth(static_cast<int>(PaneViews::rootWidth()));
    root->resize(static_cast<int>(PaneViews::rootWidth()), 600);
    auto* page = new QVBoxLayout(root);
    page->setContentsMargins(28, 20, 28, 26);
    // The gaps are spelt out: 22 between blocks, 16 above the version line.
    page->setSpacing(0);
    // The root's size limits follow its contents, so the page can grow when the save note appears
    // and shrink when it goes.
    page->setSizeConstraint(QLayout::SetMinAndMaxSize);
    parts_.page = page;

    auto* heading = titleLabel(Page::kHeading, 26, Weight::bold, -0.6, cardWidth());
    parts_.heading = heading;
    page->addWidget(heading, 0, Qt::AlignLeft);

    // A change the disk would not take: said here, where it was made, until it is saved.
    parts_.saveNote = new QWidget;
    auto* noteColumn = column(parts_.saveNote, 0);
    // The gap above the note is a margin inside the note's own widget, so it vanishes when the
    // note is hidden. Spacing added to `page` would stay.
    noteColumn->setContentsMargins(0, kSaveNoteGap, 0, 0);
    parts_.saveNoteText = SettingsWidgets::wrapping(QString(), 12.5, cardWidth(), saveNoteColor());
    parts_.saveNoteText->setObjectName("settingsSaveNote");
    noteColumn->addWidget(parts_.saveNoteText, 0, Qt::AlignLeft);
    page->addWidget(parts_.saveNote, 0, Qt::AlignLeft);
    // The notification tells of changes, so a failure from before the build has to be read here.
    showSaveNote();
    saveWatch_ = platform::NotificationCenter::standard().observe(
        platform::kSettingsSaveChanged, platform::Delivery::mainQueue, onSelf([](SettingsWindow& self, const auto&) {
            self.showSaveNote();
        }));

    // 1. Tone, prompts, model, trigger.
    parts_.tone = new TonePicker(Page::tone(), [](Formality tone) { Page::pickTone(tone); });
    std::vector<std::string> expansion(Page::kExpansionTitles.begin(), Page::kExpansionTitles.end());
    parts_.expansion = popup(Page::kPromptsTitle, expansion, Page::expansionIndex(), [](int index) { Page::pickExpansion(index); });
    parts_.model = ModelPicker::control(Page::model(), true, handlers_, onSelf([](SettingsWindow& self, ModelChoice m) {
                                            Page::pickModel(m);
                                            // Runs after the choice is stored, so the owner reads
                                            // the new model. `onChange` is looked up at this
                                            // moment and may be set after the page is built.
                                            if (self.onChange) self.onChange();
                                        }));
    // `trigger` is asked once per build, so the owner has to set it before the first `view()` for
    // the list to start on the key in force. `setTrigger` is looked up only when a row is picked.
    auto inForce = trigger ? trigger() : std::nullopt;
    parts_.trigger = popup(Page::kTriggerTitle, Page::triggerTitles(), Page::triggerIndex(inForce), onSelf([](SettingsWindow& self, int index) {
                               // Lasts until the program ends: nothing is stored.
                               if (self.setTrigger) self.setTrigger(Page::triggerAt(index));
                           }));
    auto* modelSection = section(Page::kModelTitle, q(Page::modelNote()), parts_.model);
    // The section's direct labels are its title and then its note, so the last one is the note.
    // `section()` must go on adding the note last; the filter leaves out labels deeper inside the
    // picker.
    parts_.modelNote = modelSection->findChildren<WrappingLabel*>(QString(), Qt::FindDirectChildrenOnly).back();
    page->addSpacing(kCardGap);
    page->addWidget(WindowKit::card({section(Page::kToneTitle, Page::kToneNote, parts_.tone),
                                     section(Page::kPromptsTitle, Page::kPromptsNote, parts_.expansion), modelSection,
                                     section(Page::kTriggerTitle, Page::kTriggerNote, parts_.trigger)},
                                    cardWidth(), true, false),
                    0, Qt::AlignLeft);

    // 2. The typing pill and the applications it keeps out of.
    auto defaults = platform::Defaults::standard();
    // A missing key counts as on, while a stored false stays off. `boolValue` alone could not tell
    // these two cases apart.
    auto* pill = check(Page::kPillTitle, Page::kPillNote, defaults.has(Page::kShowPillKey) ? defaults.boolValue(Page::kShowPillKey) : true,
                       true, [](CheckBox& box) { platform::Defaults::standard().setBool(Page::kShowPillKey, box.isOn()); },
                       &parts_.showPill);
    auto* bars = check(Page::kAddressBarsTitle, Page::kAddressBarsNote, defaults.boolValue(Page::kAddressBarsKey), true,
                       [](CheckBox& box) { platform::Defaults::standard().setBool(Page::kAddressBarsKey, box.isOn()); },
                       &parts_.addressBars);
    parts_.pillApps = new PillAppsView(inCard());
    page->addSpacing(kCardGap);
    page->addWidget(WindowKit::card({pill, bars, parts_.pillApps}, cardWidth(), false, false), 0, Qt::AlignLeft);

    // 3. The user's own AI sites.
    parts_.sites = new AISitesView(inCard(), onSelf([](SettingsWindow& self) {
                                       if (self.onChange) self.onChange();
                                   }));
    page->addSpacing(kCardGap);
    page->addWidget(WindowKit::card({section(Page::kSitesTitle, Page::kSitesNote, parts_.sites)}, cardWidth(), false, false), 0,
                    Qt::AlignLeft);

    // 4. The eight options.
    parts_.lastCard = optionsCard();
    page->addSpacing(kCardGap);
    page->addWidget(parts_.lastCard, 0, Qt::AlignLeft);

    // The version line, only with a version.
    if (auto line = Page::versionLine(switches_.hooks())) {
        auto* version = SettingsWidgets::wrapping(q(*line), 11.5, cardWidth());
        version->setTextInteractionFlags(Qt::TextSelectableByMouse);
        page->addSpacing(kVersionGap);
        page->addWidget(version, 0, Qt::AlignLeft);
        parts_.version = version;
    }
    return root;
}

void SettingsWindow::showSaveNote() {
    if (!parts_.saveNote) return;
    // Unsaved changes come before unreadable settings: if both sentences exist, the first is
    // shown. With neither, the old text stays in the label but the note is hidden.
    auto sentence = platform::unsavedSettingsSentence();
    if (!sentence) sentence = platform::unreadableSettingsSentence();
    if (sentence) parts_.saveNoteText->setFullText(q(*sentence));
    parts_.saveNote->setVisible(sentence.has_value());
}

QWidget* SettingsWindow::optionsCard() {
    std::weak_ptr<SettingsWindow*> weak = self_;
    std::vector<QWidget*> rows;
    for (Page::Option option : Page::kOptions) {
        CheckBox* box = nullptr;
        rows.push_back(check(q(Page::title(option)), q(Page::note(option)), Page::isOn(option), Page::isEnabled(option),
                             [weak, option](CheckBox& changed) {
                                 auto self = weak.lock();
                                 if (!self) return;
                                 // `change` returns the state to show, which may differ from the
                                 // one asked for. If the user ticks the box and it returns false,
                                 // the box is set back to off.
                                 const bool shown = (*self)->switches_.change(option, changed.isOn());
                                 if (shown != changed.isOn()) changed.setOn(shown);
                             },
                             &box));
        parts_.options[option] = box;
    }
    return WindowKit::card(rows, cardWidth(), true, false);
}

}  // namespace scrivlet::windows
