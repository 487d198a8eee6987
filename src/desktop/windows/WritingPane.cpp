/*
 * Builds the writing tab and swaps views that belong to others into a holder below its heading and
 * banner. `view()` makes the tree and keeps it in `root_`; `show()` puts the rules or the
 * learnt-profile view into the holder and detaches the previous one without deleting it.
 * `rulesWatch_` keeps the banner's action title in step with the number of stored rules.
 */
#include "desktop/windows/WritingPane.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/prompts/Rules.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/HeroBanner.h"
#include "desktop/kit/PaneRoot.h"
#include "desktop/kit/UnderlineTabs.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::windows {

WritingPane::WritingPane(Parts parts) : parts_(std::move(parts)) {}

WritingPane::~WritingPane() {
    rulesWatch_.reset();
    // The editors' views are theirs: take them out before a tree no window holds goes.
    if (root_ && !root_->parent()) {
        // Deleting the root would delete the held view as its child. Only direct children are
        // detached, because deeper widgets are part of that view and must stay with it.
        if (holder_)
            for (QWidget* w : holder_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setParent(nullptr);
        delete root_.data();
    }
}

kit::HeroBanner* WritingPane::banner() const { return banner_.data(); }

// Zero stored rules gives "Set up my rules", one or more gives the other title. Both the build and
// the change notification use this, so the two agree.
const char* WritingPane::actionTitle(std::size_t storedRules) {
    return storedRules > 0 ? "Set up rules again" : "Set up my rules";
}

void WritingPane::show(QWidget* view) {
    // A null view leaves the holder as it is, with whatever it already shows.
    if (!holder_ || !view) return;
    // The cast relies on `view()` giving the holder a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(holder_->layout());
    // `takeAt` hands over the layout item but not its widget, so the item is deleted here while
    // the widget lives on.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
        }
        delete item;
    }
    layout->addWidget(view, 0, Qt::AlignHCenter | Qt::AlignTop);
    // Needed because an explicit `hide()` outlasts being added to a layout. Choosing the current
    // tab again can pass the same view through both steps.
    view->show();
}

QWidget* WritingPane::view() {
    // If the root was destroyed with its window, the QPointer is null and the tab is built again.
    if (root_) return root_;
    const double width = PaneViews::columnWidth();
    auto* root = new QWidget;
    auto* column = kit::paneColumn(root, PaneViews::rootWidth(), {}, 4);

    auto* head = new QWidget;
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(28, 20, 28, 6);
    headColumn->setSpacing(16);
    auto* heading = new kit::WrappingLabel(QStringLiteral("Your writing"), width);
    heading->setFont(PaneViews::titleFont());
    kit::Theme::bindTextColor(heading, kit::SystemColor::label());
    headColumn->addWidget(heading, 0, Qt::AlignLeft);

    auto runSurvey = parts_.runSurvey;
    std::vector<kit::HeroBanner::Action> actions{{actionTitle(PersonalRules::stored().size()), true, [runSurvey] {
                                                      // The editor opens the quiz over its own window.
                                                      if (runSurvey) runSurvey(nullptr);
                                                  }}};
    auto* banner = new kit::HeroBanner("Lumeno writes the way *you* do.",
                                       "Your rules, and the habits Lumeno learns from your own drafts, go into every "
                                       "rewrite in the right app.",
                                       std::move(actions), {"Mail", "Slack", "WhatsApp", "ChatGPT", "Notion", "Claude"},
                                       kit::HeroBanner::Mood::amber, width, 190);
    banner_ = banner;
    headColumn->addWidget(banner, 0, Qt::AlignLeft);
    QPointer<kit::HeroBanner> weakBanner = banner;
    rulesWatch_ = platform::NotificationCenter::standard().observe(
        PersonalRules::kChanged, platform::Delivery::mainQueue, [weakBanner](const platform::Notification&) {
            if (!weakBanner || weakBanner->pills().empty()) return;
            weakBanner->pills().front()->rename(QString::fromUtf8(actionTitle(PersonalRules::stored().size())));
        });

    holder_ = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder_);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->setSpacing(0);

    // The learnt profile's tab shows once its pane is handed over; until then the rules stand alone.
    // Its view leaves an earlier build's holder now, as the editor's does in `show`.
    QWidget* profileView = parts_.profile ? parts_.profile() : nullptr;
    if (profileView) {
        profileView->hide();
        profileView->setParent(nullptr);
        // The layout already puts 16 between widgets, so a spacer of 6 makes the gap 22.
        headColumn->addSpacing(22 - 16);
        auto rules = parts_.rules;
        auto profile = parts_.profile;
        QPointer<QWidget> weakRoot = root;
        auto* tabs = new kit::UnderlineTabs({QStringLiteral("Your rules"), QStringLiteral("What Lumeno has learned")}, 0,
                                            [this, weakRoot, rules, profile](int index) {
                                                if (!weakRoot) return;
                                                show(index == 0 ? rules() : profile());
                                            });
        tabs->setFixedWidth(static_cast<int>(width));
        headColumn->addWidget(tabs, 0, Qt::AlignLeft);
    }

    column->addWidget(head, 0, Qt::AlignHCenter);
    column->addWidget(holder_, 0, Qt::AlignHCenter);
    root_ = root;
    // The rules match the tab row's starting index of 0. This comes after `holder_` has its
    // layout, which `show()` needs.
    show(parts_.rules ? parts_.rules() : nullptr);
    return root;
}

}  // namespace scrivlet::windows
