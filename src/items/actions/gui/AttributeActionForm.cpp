/*
 * Builds the attribute action's dialog: four three-state boxes in a group above the shared file
 * filter group. boxes() lists them in the same order as AttributeFields, and LoadFromValues and
 * SaveToValues pair the two lists by index. A box and its stored field must therefore keep the
 * same position in both. ConfigureThread saves the form to values and sets up the worker from
 * them, with the test folder and the form's filter. Pass 2 of validation rejects a form in which
 * every box is grey.
 */
#include "items/actions/gui/AttributeActionForm.h"

#include "framework/gui/ControlHelpers.h"
#include "framework/text/Translation.h"
#include "items/actions/AttributeAction.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// The stored value of each box, in the order of the boxes.
constexpr const char *AttributeFields[] = {"AttributeArchive", "AttributeSystem", "AttributeHidden",
                                           "AttributeReadonly"};

QCheckBox *attributeBox(const char *caption, const char *name, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    // The third state is what lets a box stand for leaving an attribute as it is.
    box->setTristate(true);
    return box;
}

} // namespace

TfrmAttributeAction::TfrmAttributeAction(QWidget *parent) : TActionForm(parent)
{
    gbxAttributes = new QGroupBox("File attributes", this);
    gbxAttributes->setObjectName("gbxAttributes");
    _col_AttributeArchive = attributeBox("Archive", "_col_AttributeArchive", gbxAttributes);
    _col_AttributeSystem = attributeBox("System", "_col_AttributeSystem", gbxAttributes);
    _col_AttributeHidden = attributeBox("Hidden", "_col_AttributeHidden", gbxAttributes);
    _col_AttributeReadonly = attributeBox("Readonly", "_col_AttributeReadonly", gbxAttributes);
    auto *row = new QHBoxLayout(gbxAttributes);
    // The row shows the boxes in boxes() order, the same order as their stored fields.
    for (QCheckBox *box : boxes())
        row->addWidget(box);

    auto *column = new QVBoxLayout(this);
    column->addWidget(gbxAttributes);
    column->addWidget(addFileFilterGroup(this));
    resize(460, 260);
}

std::vector<QCheckBox *> TfrmAttributeAction::boxes() const
{
    return {_col_AttributeArchive, _col_AttributeSystem, _col_AttributeHidden, _col_AttributeReadonly};
}

void TfrmAttributeAction::InitForm()
{
    TActionForm::InitForm();
    ThreadClass = WorkerMaker<TAttributeActionThread>();
    ObjectName = "File attribute action";
    HelpContext = ItemType + 20;
    // The folder structure option is not offered in this dialog.
    OfferFolderStructure = false;
}

void TfrmAttributeAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    const std::vector<QCheckBox *> all = boxes();
    for (size_t k = 0; k < all.size(); ++k)
        SetControlValueDef(all[k], values.Values(AttributeFields[k]), true, "-1");
}

void TfrmAttributeAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    const std::vector<QCheckBox *> all = boxes();
    for (size_t k = 0; k < all.size(); ++k)
        values.SetValue(AttributeFields[k], GetControlValue(all[k]));
}

void TfrmAttributeAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    TStringList values;
    SaveToValues(values);
    // The settings pass through SaveToValues and FromValues, the same route a stored item takes,
    // so a test run uses what a save would store; deleting the source is always off here.
    static_cast<TAttributeActionThread &>(worker).Setup(TestFolder, FilterValues, constants, false, ItemType,
                                                        IncludeSubfolders, KeepFolderStructure, KeepRootFolder,
                                                        TAttributeSettings::FromValues(values));
}

void TfrmAttributeAction::DeclareResultColumns(TResultColumns &columns, bool hasMessages)
{
    TActionForm::DeclareResultColumns(columns, hasMessages);
    columns.Add("NewAttributes", TFieldType::String, "New attributes", 90);
}

void TfrmAttributeAction::ValidateControlExtra(QWidget *control, int pass)
{
    TActionForm::ValidateControlExtra(control, pass);
    // Tied to one control and one pass, so the check runs once and its error points at the Archive
    // box.
    if (pass != 2 || control != _col_AttributeArchive)
        return;
    const std::vector<QCheckBox *> all = boxes();
    // If every box is grey, the action would change nothing.
    if (std::all_of(all.begin(), all.end(), [](QCheckBox *box) { return box->checkState() == Qt::PartiallyChecked; }))
        RaiseControlError(_col_AttributeArchive, Translate("At least one attribute has to be specified."));
}

} // namespace qv
