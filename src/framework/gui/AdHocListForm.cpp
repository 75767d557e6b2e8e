/*
 * Shows rows the caller supplies in a modal list window. A descriptor built from the rows'
 * captions, fields and key fields lets the list form fill and read them. fillRows loads each row
 * and sizes the columns to their texts. An optional row command adds a button whose action gets
 * the selected row. XSelectFromList builds the form, runs it and, when it closes with ModalOk,
 * returns the list's value.
 */
#include "framework/gui/AdHocListForm.h"

#include "framework/gui/ComponentTranslation.h"
#include "framework/gui/ControlValues.h"
#include "framework/gui/DescriptorWindows.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/store/ObjectDescriptor.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeView>

namespace qv {

namespace {

// The kind of the caller's rows: their columns and key, nothing stored.
class TRowsDescriptor : public TObjectDescriptor {
public:
    // Only captions, fields and key fields are copied; deleting and reference lookups do nothing
    // and return empty text.
    explicit TRowsDescriptor(const TListRows &rows) : TObjectDescriptor("", false, nullptr, "dummy", "dummy")
    {
        Captions = rows.Captions;
        Fields = rows.Fields;
        KeyFields = rows.KeyFields;
    }
    std::string DeleteObject(const std::string &) override { return {}; }
    std::string GetReferencing(const std::string &) override { return {}; }
};

void fillRows(TXAdHocListForm &form, const TRowsDescriptor &kind, const TListRows &rows, const TImageList *images)
{
    QAbstractItemView *view = form.ListView();
    TListViewModel *model = form.List()->Model();
    QStringList captions;
    for (int k = 0; k < rows.Captions.Count(); ++k)
        captions << QString::fromStdString(rows.Captions[k]);
    model->SetColumnCaptions(captions);
    if (images) {
        model->Images = *images;
        model->CaptionFromImage = true;
    }
    for (size_t k = 0; k < rows.Rows.size(); ++k) {
        const int index = FillListViewFromItems(kind, view, rows.Rows[k], true, -2);
        // Without key fields a row's id is its position as text, so the third row's id is "2".
        if (rows.KeyFields.Empty())
            model->Row(index)->Id = TId(std::to_string(k));
    }
    // The caller's rows are all there: each column as wide as its texts, so
    // none is cut and none wastes room the window grows to show.
    for (int k = 0; k < rows.Captions.Count(); ++k)
        form.ListView()->resizeColumnToContents(k);
}

} // namespace

TXAdHocListForm::TXAdHocListForm(QWidget *parent, TObjectDescriptor *descriptor, bool selectMode)
    : TXListForm(parent, descriptor, selectMode)
{
}

void TXAdHocListForm::RunRowAction()
{
    // Only the first selected row is passed, turned back into name-value lines by the descriptor.
    const std::vector<int> selected = List()->SelectedRows();
    if (!RowAction || selected.empty())
        return;
    RowAction(Descriptor->LoadListItem(*List()->GetRow(selected.front())));
}

void TXAdHocListForm::UpdateControlStates()
{
    TXListForm::UpdateControlStates();
    // In select mode, or without a Cancel button, the default button stays as the base class left
    // it.
    if (SelectMode() || !CancelButton)
        return;
    // Enter runs the row command while it can run; otherwise it closes a list
    // that is only shown.
    const bool commandReady = RowActionButton && RowActionButton->isEnabled();
    (commandReady ? RowActionButton.data() : CancelButton.data())->setDefault(true);
}

std::string XSelectFromList(const std::string &caption, const TListRows &rows, const TImageList *images,
                            bool selectMode, const TRowCommand &command)
{
    TRowsDescriptor kind(rows);
    TXAdHocListForm form(QApplication::activeWindow(), &kind, selectMode);
    form.CaptionOnShow = false;
    form.setWindowTitle(QString::fromStdString(caption));
    // Caption and rows are the caller's own text, so the form is kept out of translation.
    KeepUntranslated(&form);
    form.SaveCaption = selectMode ? "Select" : "";
    form.CancelCaption = selectMode ? "Cancel" : "Close";
    fillRows(form, kind, rows, images);
    if (!command.Caption.empty()) {
        form.RowAction = command.Run;
        // The lambda holds the form by reference, which stays valid because the form lives on this
        // stack until exec returns.
        form.RowActionButton = form.AddButton(command.Caption, false, [&form] { form.RunRowAction(); },
                                              form.ListView(), TSelectionControlLong::OneSelected);
        form.RowActionButton->setDefault(!selectMode);
    }
    // Cancel, Close or any other result but ModalOk returns empty text.
    if (form.exec() != ModalOk)
        return {};
    return ReadControlValue(form.ListView());
}

} // namespace qv
