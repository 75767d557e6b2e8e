/*
 * Converts between what a bound control shows and the text a record stores, choosing the
 * conversion by the control's Qt class in ReadControlValue and WriteControlValue. Date and time
 * controls pass through day numbers (TDateTime), and the extension's DataType chooses the text
 * format. Memo texts switch between CR LF and LF line ends. On write, combo boxes and
 * descriptor-filled list views are not selected directly; the value is stored on their extension
 * as wanted ids for a later selection. QDateEdit and QTimeEdit derive from QDateTimeEdit, so the
 * pickers are caught by one cast and told apart afterwards.
 */
#include "framework/gui/ControlValues.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/FormComponents.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/ValueListEditor.h"
#include "framework/store/ObjectDescriptor.h"
#include "framework/values/TypedValue.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeView>

namespace qv {

namespace {

TFieldType dataTypeOf(QWidget *control)
{
    const TWinControlLong *extension = TWinControlLong::Get(control);
    // A control without an extension has Unknown, which falls to the date-and-time branches below.
    return extension ? extension->DataType : TFieldType::Unknown;
}

// Stored memo texts end their lines with CR LF; Qt's text edits use LF.
std::string withCrLf(const QString &text)
{
    QString result = text;
    // Example: "a\nb" becomes "a\r\nb".
    result.replace('\n', "\r\n");
    return result.toStdString();
}

QString withLf(const std::string &text)
{
    QString result = QString::fromStdString(text);
    // CR LF is replaced before lone CR, so "a\r\nb\rc" gives "a\nb\nc" without doubling line ends.
    result.replace("\r\n", "\n");
    result.replace('\r', '\n');
    return result;
}

TDateTime dayNumber(const QDate &date, const QTime &time)
{
    // An invalid date or time adds the initial 0 to the combination.
    TDateTime day = 0, clock = 0;
    if (date.isValid())
        TryEncodeDate(date.year(), date.month(), date.day(), day);
    if (time.isValid())
        TryEncodeTime(time.hour(), time.minute(), time.second(), time.msec(), clock);
    return CombineDateTime(day, clock);
}

QDateTime qtDateTime(TDateTime value)
{
    const TDateParts parts = DecodeDateTime(value);
    return QDateTime(QDate(parts.Year, parts.Month, parts.Day),
                     QTime(parts.Hour, parts.Minute, parts.Second, parts.Millisecond));
}

std::string pickerValue(TDateTime value, TFieldType type)
{
    switch (type) {
    case TFieldType::Date:
        return XDateToStr(value);
    case TFieldType::Time:
        return XTimeToStr(value);
    case TFieldType::Float:
        return FloatToStrDot(value);
    default:
        return XDateTimeToStr(value);
    }
}

TDateTime parseByType(const std::string &value, TFieldType type)
{
    switch (type) {
    case TFieldType::Date:
        return XStrToDate(value);
    case TFieldType::Time:
        return XStrToTime(value);
    case TFieldType::Float:
        return StrDotToFloat(value);
    default:
        return XStrToDateTime(value);
    }
}

void setPicker(QDateTimeEdit *picker, const std::string &value, TFieldType type)
{
    // An empty value shows the current moment; a text that does not parse throws out of here,
    // leaving the picker unchanged.
    const QDateTime shown = qtDateTime(value.empty() ? Now() : parseByType(value, type));
    // Each picker class is set only in the part it shows.
    if (qobject_cast<QTimeEdit *>(picker))
        picker->setTime(shown.time());
    else if (qobject_cast<QDateEdit *>(picker))
        picker->setDate(shown.date());
    else
        picker->setDateTime(shown);
}

std::string calendarValue(TDateTime date, TFieldType type)
{
    // Float stores the day number with a dot; every other type stores the date text.
    return type == TFieldType::Float ? FloatToStrDot(date) : XDateToStr(date);
}

void setCalendar(QCalendarWidget *calendar, const std::string &value, TFieldType type)
{
    TDateTime date = Now();
    if (!value.empty())
        date = type == TFieldType::Float ? StrDotToFloat(value) : XStrToDate(value);
    calendar->setSelectedDate(qtDateTime(date).date());
}

bool isTextId(const QVariant &data)
{
    // Text ids are QString data; int data is handled apart in comboValue.
    return data.typeId() == QMetaType::QString;
}

// An editable combo whose text is not the selected item's counts as having
// no item selected, as a typed text does on the platform the program was
// designed on.
int selectedComboItem(const QComboBox *combo)
{
    const int index = combo->currentIndex();
    if (index >= 0 && combo->isEditable() && combo->currentText() != combo->itemText(index))
        return -1;
    return index;
}

std::string comboValue(const QComboBox *combo)
{
    const int index = selectedComboItem(combo);
    // With no item selected, an editable combo reads its typed text and a fixed one reads "".
    if (index < 0)
        return combo->isEditable() ? combo->currentText().toStdString() : std::string();
    const QVariant data = combo->itemData(index);
    if (isTextId(data))
        return data.toString().toStdString();
    if (data.typeId() == QMetaType::Int)
        return std::to_string(data.toInt());
    // Items without id data read as their text only when the last item has no text id either and
    // there are at least two items. Example: items "A", "B" without data, "B" selected, reads "B";
    // a single item "A" reads "".
    const bool listHasIds = isTextId(combo->itemData(combo->count() - 1));
    if (!listHasIds && combo->count() > 1)
        return combo->itemText(index).toStdString();
    return {};
}

std::string listViewValue(QAbstractItemView *view)
{
    const TListViewLong *list = TListViewLong::Get(view);
    if (!list)
        return {};
    // For a list of stored objects only the selected rows' ids are read.
    if (list->ListDescriptor) {
        TStringList ids;
        for (int row : list->SelectedRows())
            ids.Add(list->GetRow(row)->Id.Id);
        return ids.Join("\r\n");
    }
    // For in-memory rows every row is read, selected or not.
    if (!list->ItemsDescriptor)
        return {};
    std::vector<TStringList> rows;
    for (int row = 0; row < list->Model()->RowCount(); ++row)
        rows.push_back(list->ItemsDescriptor->LoadListItem(*list->GetRow(row)));
    return list->ItemsDescriptor->ListToString(rows);
}

void setListColumns(QAbstractItemView *view, TListViewModel *model, const std::vector<TColumnSetup> &columns)
{
    QStringList captions;
    for (const TColumnSetup &column : columns)
        captions << QString::fromStdString(column.Caption);
    model->SetColumnCaptions(captions);
    auto *tree = qobject_cast<QTreeView *>(view);
    // Column widths and fixed sizing apply only to QTreeView headers; other views get only the
    // captions.
    for (size_t i = 0; tree && i < columns.size(); ++i) {
        const int section = static_cast<int>(i);
        tree->header()->resizeSection(section, columns[i].Width);
        tree->header()->setSectionResizeMode(section, columns[i].Fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
}

void setListViewValue(QAbstractItemView *view, const std::string &value)
{
    TListViewLong *list = TListViewLong::Get(view, true);
    if (list->ListDescriptor) {
        // The ids are only remembered here; the rows are selected later, once they exist.
        list->WantedIds.Clear();
        list->WantedIds.SetText(value);
        return;
    }
    const TObjectDescriptor *descriptor = list->ItemsDescriptor;
    if (!descriptor || !list->Model())
        return;
    std::vector<TStringList> values;
    // The rows are rebuilt from value with the descriptor's columns, replacing all former rows,
    // and are then sorted.
    descriptor->StringToList(value, values);
    setListColumns(view, list->Model(), descriptor->SetupColumns());
    std::vector<std::unique_ptr<TCachedItem>> rows;
    for (const TStringList &row : values)
        rows.push_back(std::make_unique<TCachedItem>(descriptor->RowFromValues(row)));
    list->Model()->SetRows(std::move(rows));
    list->Sort();
}

void setChecked(QAbstractButton *button, bool checked)
{
    // An unchanged state returns early and leaves the group's exclusivity untouched.
    if (button->isChecked() == checked)
        return;
    // An exclusive group never lets its checked button go by itself.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(checked);
    // Exclusivity is restored, so user clicks still switch within the group.
    button->setAutoExclusive(exclusive);
}

void setCheckBox(QCheckBox *check, const std::string &value)
{
    // Only a check box that allows grey turns grey on "-1"; any other treats "-1" as a non-empty
    // value.
    if (value == "-1" && check->isTristate()) {
        check->setCheckState(Qt::PartiallyChecked);
        return;
    }
    // Example without a value part: "", "0" uncheck and "1", "x", "-1" check; with a value part
    // only an exact match checks.
    const bool checked = HasValueSuffix(check) ? value == GetControlValueSuffix(check) : !(value.empty() || value == "0");
    check->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

std::string ReadControlValue(QWidget *control)
{
    if (auto *check = qobject_cast<QCheckBox *>(control)) {
        // Grey is tested first, so it reads "-1" whether or not the box has a value part.
        if (check->checkState() == Qt::PartiallyChecked)
            return "-1";
        if (HasValueSuffix(check))
            return check->isChecked() ? GetControlValueSuffix(check) : std::string();
        return check->isChecked() ? "1" : "0";
    }
    if (auto *radio = qobject_cast<QRadioButton *>(control))
        return radio->isChecked() ? GetControlValueSuffix(radio) : std::string();
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text().toStdString();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return withCrLf(memo->toPlainText());
    if (auto *rich = qobject_cast<QTextEdit *>(control))
        return withCrLf(rich->toPlainText());
    // ShownDateTime returns a value for both picker and calendar classes, so these dereferences
    // always find one.
    if (qobject_cast<QDateTimeEdit *>(control))
        return pickerValue(*ShownDateTime(control), dataTypeOf(control));
    if (qobject_cast<QCalendarWidget *>(control))
        return calendarValue(*ShownDateTime(control), dataTypeOf(control));
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return comboValue(combo);
    // The list editor is tested ahead of the generic item-view branch, so it reads its lines
    // rather than a selection.
    if (auto *editor = qobject_cast<TValueListEditor *>(control))
        return editor->Strings().Text();
    if (auto *view = qobject_cast<QAbstractItemView *>(control))
        return listViewValue(view);
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text().toStdString();
    return {};
}

std::optional<TDateTime> ShownDateTime(QWidget *control)
{
    if (auto *calendar = qobject_cast<QCalendarWidget *>(control))
        return dayNumber(calendar->selectedDate(), QTime(0, 0));
    auto *picker = qobject_cast<QDateTimeEdit *>(control);
    if (!picker)
        return std::nullopt;
    const TDateTime value = dayNumber(picker->date(), picker->time());
    // A date edit keeps whole days and a time edit only the time of day, matching what each shows.
    if (qobject_cast<QDateEdit *>(picker))
        return DateOf(value);
    if (qobject_cast<QTimeEdit *>(picker))
        return TimeOf(value);
    return value;
}

void WriteControlValue(QWidget *control, const std::string &value)
{
    if (auto *check = qobject_cast<QCheckBox *>(control))
        setCheckBox(check, value);
    else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
        // An empty value leaves a button with a value part as it is, so writing "" to a field does
        // not uncheck its buttons.
        if (!value.empty() || !HasValueSuffix(radio))
            setChecked(radio, value == GetControlValueSuffix(radio));
    } else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(QString::fromStdString(value));
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(withLf(value));
    else if (auto *rich = qobject_cast<QTextEdit *>(control))
        rich->setPlainText(withLf(value));
    else if (auto *picker = qobject_cast<QDateTimeEdit *>(control))
        setPicker(picker, value, dataTypeOf(control));
    else if (auto *calendar = qobject_cast<QCalendarWidget *>(control))
        setCalendar(calendar, value, dataTypeOf(control));
    else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        TComboBoxLong *extension = TComboBoxLong::Get(combo, true);
        // The value becomes the only wanted id; the item is not selected here.
        extension->WantedIds.Clear();
        extension->WantedIds.Add(value);
        if (combo->isEditable())
            extension->KeptText = value;
    } else if (auto *editor = qobject_cast<TValueListEditor *>(control)) {
        TStringList lines;
        // The value is split into lines before it reaches the editor.
        lines.SetText(value);
        editor->SetStrings(lines);
    } else if (auto *view = qobject_cast<QAbstractItemView *>(control))
        setListViewValue(view, value);
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(QString::fromStdString(value));
}

} // namespace qv
