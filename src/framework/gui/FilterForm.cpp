/*
 * Builds the filter window from the visible items, laying rows out top to bottom, with bottom_ and
 * lastTop_ tracking where the next row goes. LoadControls copies each item's Active flag and Value
 * into its row's check box and edit. SaveObject copies them back into the same items by the index
 * each row keeps, so the items vector must keep its size while the window lives. The [All] box and
 * the row boxes stay in step: ticking All ticks rows that have values, and each row click
 * recomputes All.
 */
#include "framework/gui/FilterForm.h"

#include "framework/gui/ComponentTranslation.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/store/ObjectDescriptor.h"
#include "framework/text/Translation.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace qv {

namespace {

constexpr int Gap = 8;
constexpr int ClientWidth = 265;

bool isComparison(int op)
{
    // Less through GreaterOrEqual are taken as one contiguous range of the operator values, and
    // these four make up the comparisons.
    return op >= TFilterItem::Less && op <= TFilterItem::GreaterOrEqual;
}

std::string rowCaption(const TFilterItem &item)
{
    // Example: a Greater item captioned Date shows "[Date" and a Less item shows "Date]", so the
    // two read as a range.
    std::string caption = Translate(item.Caption);
    if (item.Operator == TFilterItem::Greater || item.Operator == TFilterItem::GreaterOrEqual)
        caption = "[" + caption;
    if (item.Operator == TFilterItem::Less || item.Operator == TFilterItem::LessOrEqual)
        caption += "]";
    return caption;
}

QString numbered(const char *name, int number)
{
    return QString(name) + QString::number(number);
}

} // namespace

TXFilterForm::TXFilterForm(QWidget *parent, TObjectDescriptor *descriptor, TFilterItems &items)
    : TXForm(parent), items_(items), all_(new QCheckBox("[All]", this))
{
    Descriptor = descriptor;
    ValidateDisabled = false;
    for (size_t n = 0; n < items_.size(); ++n)
        if (items_[n].Visible)
            addFilterRow(static_cast<int>(n), items_[n]);
    // The height is the last edit's bottom plus one gap, or plus two gaps when there are rows.
    resize(ClientWidth, bottom_ + (rows_.empty() ? Gap : 2 * Gap));
    AddControlToButtonBar(all_, false);
    connect(all_, &QCheckBox::clicked, this, [this](bool on) { allClicked(on); });
}

TXFilterForm::~TXFilterForm() = default;

void TXFilterForm::addFilterRow(int number, const TFilterItem &item)
{
    const bool half = isComparison(item.Operator);
    // A half row is (265 - 48) / 2 = 108 pixels wide; a full row is 265 - 16 = 249.
    const int width = half ? (ClientWidth - 48) / 2 : ClientWidth - 2 * Gap;
    int left = Gap;
    int top = bottom_ + Gap;
    // A Less row after another row goes beside it, at left 108 + 40 = 148 and on the previous
    // row's top. A Less row that comes first stays at the left.
    if (item.Operator == TFilterItem::Less && !rows_.empty()) {
        left = width + 40;
        top = lastTop_;
    }
    const QString caption = QString::fromStdString(rowCaption(item));
    auto *active = new QCheckBox(caption, this);
    active->setObjectName(numbered("cbxFilterActive", number));
    KeepUntranslated(active);
    active->setGeometry(left, top, width, active->sizeHint().height());
    auto *value = new QLineEdit(this);
    value->setObjectName(numbered("edtFilterValue", number));
    // The edit sits one pixel under its check box, at the same left and width.
    value->setGeometry(left, active->geometry().bottom() + 1, width, value->sizeHint().height());
    if (item.Size > 0)
        value->setMaxLength(item.Size);
    // Names the edit in validation messages; the check box shows the caption.
    auto *name = new QLabel(QString::fromStdString(Translate(item.Caption)), this);
    name->setBuddy(value);
    name->hide();
    KeepUntranslated(name);
    TWinControlLong *extension = TWinControlLong::Get(value, true);
    extension->DataType = item.DataType;
    // An item Size of 0 or less sets no max length on the edit, and the extension gets -1.
    extension->MaxLength = item.Size > 0 ? item.Size : -1;
    TWinControlLong::Get(active, true)->AddDependents(TWinControlLong::HasValueRule, {value}, 1);
    connect(active, &QCheckBox::clicked, this, [this] { showAllState(); });
    rows_.push_back({number, active, value});
    lastTop_ = top;
    // bottom_ takes the larger value, so a Less row placed beside the previous row cannot lift the
    // bottom.
    bottom_ = std::max(bottom_, value->geometry().bottom() + 1);
}

void TXFilterForm::UpdateCaption()
{
    // Without a descriptor the title uses "item" as the object name.
    setWindowTitle(QString::fromStdString(
        TranslateFmt("%Object% filter", {{"object", Descriptor ? Descriptor->GetSingularName() : "item"}})));
}

void TXFilterForm::LoadControls()
{
    for (const TRow &row : rows_) {
        const TFilterItem &item = items_[row.Item];
        // The boolean Active flag goes into the box as "1" or "0".
        SetControlValue(row.Active, item.Active ? "1" : "0", true);
        SetControlValue(row.Value, item.Value, true);
    }
    // After the rows are loaded, All is recomputed from them.
    showAllState();
}

void TXFilterForm::SaveObject()
{
    for (const TRow &row : rows_) {
        TFilterItem &item = items_[row.Item];
        item.Active = row.Active->isChecked();
        item.Value = row.Value->text().toStdString();
    }
}

void TXFilterForm::allClicked(bool on)
{
    // Ticking All ticks only rows whose edit has a value and unticks the rest. Unticking All
    // clears every row.
    for (const TRow &row : rows_)
        row.Active->setChecked(on && ControlHasValue(row.Value));
}

void TXFilterForm::showAllState()
{
    const bool anyTicked =
        std::any_of(rows_.begin(), rows_.end(), [](const TRow &row) { return row.Active->isChecked(); });
    const bool untickedValue = std::any_of(rows_.begin(), rows_.end(), [](const TRow &row) {
        return !row.Active->isChecked() && ControlHasValue(row.Value);
    });
    // Example: if row A is ticked and row B is unticked with a value, All shows unticked. Once B
    // is ticked or emptied, All shows ticked.
    SetControlValue(all_, anyTicked && !untickedValue ? "1" : "0", true);
}

} // namespace qv
