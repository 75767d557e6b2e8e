/*
 * Keeps an editor's one-line filter summary in step with FilterValues. Every show of the form
 * redraws the summary. Clicking the filter button opens the file filter dialog. When the user
 * confirms it, the summary is redrawn and ClearSaved is called on the button.
 */
#include "engine/gui/FormWithFileFilter.h"

#include "engine/FileFilterSummary.h"
#include "engine/gui/FileFilterForm.h"
#include "framework/gui/ComponentTranslation.h"
#include "framework/gui/GuardedApplication.h"

#include <QAbstractButton>
#include <QLabel>

namespace qv {

TFormWithFileFilter::TFormWithFileFilter(QWidget *parent) : TXForm(parent) {}

void TFormWithFileFilter::EditFileFilter(QWidget *)
{
    // A cancelled dialog returns here, leaving the summary and the button's saved state untouched.
    if (!TfrmFileFilter::EditFilter(FilterValues, MatchFolderAndFile, UseAttributes, UseDate))
        return;
    ShowFilterSummary(FilterValues, lblFileFilter, UseAttributes, UseDate, "");
    ClearSaved(btnFileFilter);
}

void TFormWithFileFilter::ShowFilterSummary(const TStringList &values, QLabel *label, bool useAttributes,
                                            bool useDate, const std::string &prefix)
{
    if (!label)
        return;
    const std::string summary = DescribeFileFilter(values, useAttributes, useDate, prefix);
    // The summary holds the user's mask: it is shown as it is.
    KeepUntranslated(label);
    label->setText(QString::fromStdString(FilterSummaryCaption(summary)));
    // Parts of the summary separated by '\r' become separate lines in the tool tip.
    label->setToolTip(QString::fromStdString(summary).replace('\r', '\n'));
}

void TFormWithFileFilter::showEvent(QShowEvent *event)
{
    TXForm::showEvent(event);
    // The QPointer is still null while the base constructor runs, so the click is connected on the
    // first show instead. The flag keeps later shows from connecting it a second time.
    if (btnFileFilter && !buttonHooked_) {
        buttonHooked_ = true;
        connect(btnFileFilter, &QAbstractButton::clicked, this,
                [this] { RunShowingErrors([this] { EditFileFilter(btnFileFilter); }); });
    }
    ShowFilterSummary(FilterValues, lblFileFilter, UseAttributes, UseDate, "");
}

} // namespace qv
