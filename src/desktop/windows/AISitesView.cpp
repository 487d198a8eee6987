/*
 * Shows the hosts from SettingsPage as rows with a remove button each, above a field that adds
 * another. The view keeps no list of its own: an accepted change goes to SettingsPage first, then
 * rebuild() reads the hosts again and makes the rows anew, and the changed callback runs last. A
 * refused entry stops before all of that, with a beep.
 */
#include "desktop/windows/AISitesView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/panel/CardButton.h"
#include "desktop/windows/SettingsModel.h"
#include "desktop/windows/SettingsWidgets.h"

namespace scrivlet::windows {

using namespace kit;
namespace Page = SettingsPage;

AISitesView::AISitesView(double width, std::function<void()> changed, QWidget* parent)
    : QWidget(parent), width_(width), changed_(std::move(changed)), beep_([] { QApplication::beep(); }) {
    setFixedWidth(static_cast<int>(width));
    // Created without a parent, like the field and the entry row; adding them to the layouts below
    // is what puts them under this view and its ownership.
    rows_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);

    field_ = new QLineEdit;
    field_->setPlaceholderText(QString::fromUtf8(Page::kSitePlaceholder));
    // The field has no label beside it: assistive tools read the placeholder as its name.
    field_->setAccessibleName(QString::fromUtf8(Page::kSitePlaceholder));
    field_->setFont(Fonts::system(12.5));
    // A QPointer turns null when the view is destroyed, so a callback that runs after that does
    // nothing.
    QPointer<AISitesView> weak = this;
    QObject::connect(field_, &QLineEdit::returnPressed, this, [weak] {
        if (weak) weak->add();
    });
    auto* entry = new QWidget;
    entry->setFixedWidth(static_cast<int>(width));
    auto* entryRow = new QHBoxLayout(entry);
    entryRow->setContentsMargins(0, 0, 0, 0);
    entryRow->setSpacing(8);
    entryRow->addWidget(field_, 1, Qt::AlignVCenter);
    entryRow->addWidget(new panel::CardButton(QString::fromUtf8(Page::kAdd),
                                              [weak] {
                                                  if (weak) weak->add();
                                              }),
                        0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(rows_, 0, Qt::AlignLeft);
    column->addWidget(entry, 0, Qt::AlignLeft);
    // Comes last because it fills the rows layout made above. It does not report a change, so
    // construction never calls the callback.
    rebuild();
}

void AISitesView::add() {
    const auto outcome = Page::addSite(field_->text().toStdString());
    if (outcome.kind == Page::SiteAdd::Kind::refused) {
        // The field keeps what the user typed; the list and the note stay.
        if (beep_) beep_();
        return;
    }
    field_->clear();
    // Each accepted add replaces the note of the one before. Removing a host leaves the note
    // alone, so rebuild() shows it again.
    note_ = outcome.note;
    rebuild();
    // Runs after the rebuild, so the listener finds the view already showing the new list at its
    // new size.
    if (changed_) changed_();
}

void AISitesView::rebuild() {
    // The heading and the note live in this layout along with the rows, so all of them are cleared
    // first; otherwise each rebuild would add a second set below the old one.
    WindowKit::empty(rowsLayout_);
    const auto hosts = Page::sites();
    rowsLayout_->addWidget(
        SettingsWidgets::listHeading(QString::fromUtf8(hosts.empty() ? Page::kNoSites : Page::kSitesHeading), hosts.empty()));
    QPointer<AISitesView> weak = this;
    for (const auto& host : hosts) {
        auto* name = SettingsWidgets::label(QString::fromStdString(host), 12.5, Weight::regular, SystemColor::label());
        // The handler captures the host by value, since the list it comes from ends with this call
        // while the button stays.
        rowsLayout_->addWidget(SettingsWidgets::buttonRow({name}, QString::fromUtf8(Page::kRemove),
                                                          [weak, host] {
                                                              if (!weak) return;
                                                              Page::removeSite(host);
                                                              weak->rebuild();
                                                              if (weak->changed_) weak->changed_();
                                                          },
                                                          width_));
    }
    if (note_) rowsLayout_->addWidget(SettingsWidgets::wrapping(QString::fromStdString(*note_), 12, width_));
    // The width is fixed but the height follows the number of rows, so the view takes its new size
    // after each rebuild.
    adjustSize();
}

}  // namespace scrivlet::windows
