/*
 * Tests how form controls are bound to stored fields and how values move between strings and
 * controls. Object names of the form _col_<field> or _col_<field>_val_<value> give the bound field
 * and an optional value part; FormComponents lists the controls of a form; and WriteControlValue
 * and ReadControlValue convert a string to and from each kind of control. The extension's DataType
 * picks the date and time format, WantedIds records what combos and lists should select, and
 * registry object descriptors shape list views that hold stored objects or rows. Most tests are
 * tables of written and read strings per control.
 */
#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlValues.h"
#include "framework/gui/FormComponents.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/ValueListEditor.h"
#include "framework/store/RegistryObjectDescriptor.h"
#include "framework/values/TypedValue.h"
#include "support/gui/GuiHarness.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using namespace qv;

namespace {

// Encodes a calendar date as a TDateTime; the result stays 0 if TryEncodeDate rejects the date.
TDateTime day(int year, int month, int d)
{
    TDateTime value = 0;
    TryEncodeDate(year, month, d, value);
    return value;
}

// Encodes a time of day with zero milliseconds; the result stays 0 if the time is rejected.
TDateTime clock(int hour, int minute, int second)
{
    TDateTime value = 0;
    TryEncodeTime(hour, minute, second, 0, value);
    return value;
}

} // namespace

TEST(BindingNames, FieldAndValuePartsOfObjectNames)
{
    struct Case {
        const char *name;
        const char *field;
        bool hasValue;
        const char *value;
    };
    // Underscores after "_val_" become hyphens, so "_val_a_b" reads "a-b" and a second "_val_"
    // turns into "-val-". A trailing "_val_" still counts as a value part, one that is empty.
    // Without the exact lowercase "_col_" prefix at the start there is no field.
    for (const Case &c : {
             Case{"_col_Name", "Name", false, ""},
             Case{"_col_Overwrite_val_2", "Overwrite", true, "2"},
             Case{"_col_Mode_val_a_b", "Mode", true, "a-b"},
             Case{"_col_A_val_x_val_y", "A", true, "x-val-y"},
             Case{"_col_Flag_val_", "Flag", true, ""},
             Case{"col_Name", "", false, ""},
             Case{"_COL_Name", "", false, ""},
             Case{"lblName", "", false, ""},
         }) {
        QObject object;
        object.setObjectName(c.name);
        EXPECT_EQ(GetControlFieldName(&object), c.field) << c.name;
        EXPECT_EQ(HasValueSuffix(&object), c.hasValue) << c.name;
        EXPECT_EQ(GetControlValueSuffix(&object), c.value) << c.name;
    }
}

TEST(FormComponents, InnerPartsOfCompositeWidgetsAreNoControls)
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    auto *picker = new QDateEdit(&window);
    auto *calendar = new QCalendarWidget(&window);
    auto *tabs = new QTabWidget(&window);
    auto *page = new QWidget;
    tabs->addTab(page, "Page");
    auto *onPage = new QLineEdit(page);
    // The inner widgets of the editable combo, the date edit, the calendar and the tab widget are
    // left out, while the tab page and the edit on it are listed after the tab widget.
    const std::vector<QWidget *> expected = {edit, combo, picker, calendar, tabs, page, onPage};
    EXPECT_EQ(FormComponents(&window), expected);
}

TEST(ControlValues, CheckBoxes)
{
    struct Case {
        const char *name;
        bool tristate;
        const char *written;
        Qt::CheckState state;
        const char *read;
    };
    // Without a value part, "" and "0" uncheck and any other text checks; with one, only the exact
    // value "a-b" checks, and anything else unchecks and reads back empty.
    for (const Case &c : {
             Case{"_col_Flag", false, "1", Qt::Checked, "1"},
             Case{"_col_Flag", false, "0", Qt::Unchecked, "0"},
             Case{"_col_Flag", false, "", Qt::Unchecked, "0"},
             Case{"_col_Flag", false, "yes", Qt::Checked, "1"},
             // Grey only where the box allows it; elsewhere "-1" is neither "" nor "0".
             Case{"_col_Flag", false, "-1", Qt::Checked, "1"},
             Case{"_col_Flag", true, "-1", Qt::PartiallyChecked, "-1"},
             Case{"_col_Mode_val_a_b", false, "a-b", Qt::Checked, "a-b"},
             Case{"_col_Mode_val_a_b", false, "a_b", Qt::Unchecked, ""},
             Case{"_col_Mode_val_a_b", false, "x", Qt::Unchecked, ""},
         }) {
        QCheckBox check;
        check.setObjectName(c.name);
        check.setTristate(c.tristate);
        // Starting from the opposite of the expected state makes each case show that the write
        // changed the box.
        check.setCheckState(c.state == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        WriteControlValue(&check, c.written);
        EXPECT_EQ(check.checkState(), c.state) << c.name << " " << c.written;
        EXPECT_EQ(ReadControlValue(&check), c.read) << c.name << " " << c.written;
    }
}

TEST(ControlValues, RadioButtonOfAnExclusiveGroupCanBeCleared)
{
    QWidget window;
    auto *a = new QRadioButton(&window);
    a->setObjectName("_col_LogLevel_val_0");
    auto *b = new QRadioButton(&window);
    b->setObjectName("_col_LogLevel_val_1");
    // Writing "1" checks b, whose value part is "1"; a is unchecked and so reads empty.
    WriteControlValue(b, "1");
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(ReadControlValue(b), "1");
    EXPECT_EQ(ReadControlValue(a), "");
    WriteControlValue(b, "");
    EXPECT_TRUE(b->isChecked()) << "an empty value leaves a button with a value part alone";
    // A value matching neither button unchecks b even though the buttons share a parent, leaving
    // none of them checked.
    WriteControlValue(b, "7");
    EXPECT_FALSE(b->isChecked());
    EXPECT_FALSE(a->isChecked());
}

TEST(ControlValues, TextControlsKeepTheirTextAndMemosCrLf)
{
    struct Case {
        const char *what;
        std::function<QWidget *(QWidget *)> make;
        std::string written;
        std::string read;
    };
    // Edits keep leading and trailing blanks; plain-text memos read back with CRLF line ends
    // whatever ends were written.
    const std::vector<Case> cases = {
        {"edit", [](QWidget *p) { return new QLineEdit(p); }, " a b ", " a b "},
        {"label", [](QWidget *p) { return new QLabel(p); }, "Job 1", "Job 1"},
        {"memo", [](QWidget *p) { return new QPlainTextEdit(p); }, "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"memo with LF", [](QWidget *p) { return new QPlainTextEdit(p); }, "one\ntwo", "one\r\ntwo"},
        {"rich edit", [](QWidget *p) { return new QTextEdit(p); }, "one\r\ntwo", "one\r\ntwo"},
        {"name/value list", [](QWidget *p) { return new TValueListEditor(p); }, "A=1\r\nB=x=y\r\n",
         "A=1\r\nB=x=y\r\n"},
    };
    for (const Case &c : cases) {
        QWidget window;
        QWidget *control = c.make(&window);
        WriteControlValue(control, c.written);
        EXPECT_EQ(ReadControlValue(control), c.read) << c.what;
    }
    QWidget window;
    auto *memo = new QPlainTextEdit(&window);
    WriteControlValue(memo, "one\r\ntwo");
    EXPECT_EQ(memo->toPlainText(), "one\ntwo") << "no CR shows in the memo";
}

TEST(ControlValues, DateAndTimeControlsByDataType)
{
    const TDateTime date = day(2024, 1, 31);
    // dateTime is 31 January 2024 at 18:05:09, so it carries a part of a day that a date-only
    // control drops.
    const TDateTime dateTime = CombineDateTime(date, clock(18, 5, 9));
    struct Case {
        const char *what;
        std::function<QWidget *(QWidget *)> make;
        TFieldType type;
        std::string written;
        std::string read;
    };
    // With a Float type the value is a day number: a date edit or calendar keeps only the
    // whole-day part of dateTime, while a time edit gives back "0.75" (18:00) unchanged. A
    // date-time edit with an Unknown type still round-trips the date-time text.
    const std::vector<Case> cases = {
        {"date edit", [](QWidget *p) { return new QDateEdit(p); }, TFieldType::Date, XDateToStr(date),
         XDateToStr(date)},
        {"date edit, float field", [](QWidget *p) { return new QDateEdit(p); }, TFieldType::Float,
         FloatToStrDot(dateTime), FloatToStrDot(date)},
        {"time edit", [](QWidget *p) { return new QTimeEdit(p); }, TFieldType::Time, XTimeToStr(clock(18, 5, 9)),
         XTimeToStr(clock(18, 5, 9))},
        {"time edit, float field", [](QWidget *p) { return new QTimeEdit(p); }, TFieldType::Float, "0.75", "0.75"},
        {"date-time edit", [](QWidget *p) { return new QDateTimeEdit(p); }, TFieldType::DateTime,
         XDateTimeToStr(dateTime), XDateTimeToStr(dateTime)},
        {"date-time edit, untyped field", [](QWidget *p) { return new QDateTimeEdit(p); }, TFieldType::Unknown,
         XDateTimeToStr(dateTime), XDateTimeToStr(dateTime)},
        {"calendar", [](QWidget *p) { return new QCalendarWidget(p); }, TFieldType::Date, XDateToStr(date),
         XDateToStr(date)},
        {"calendar, float field", [](QWidget *p) { return new QCalendarWidget(p); }, TFieldType::Float,
         FloatToStrDot(dateTime), FloatToStrDot(date)},
    };
    for (const Case &c : cases) {
        QWidget window;
        QWidget *control = c.make(&window);
        // The DataType set on the extension picks the string format WriteControlValue and
        // ReadControlValue use for this control.
        TWinControlLong::Get(control, true)->DataType = c.type;
        WriteControlValue(control, c.written);
        EXPECT_EQ(ReadControlValue(control), c.read) << c.what;
    }
}

TEST(ControlValues, AnEmptyDateMeansNow)
{
    QWidget window;
    auto *picker = new QDateEdit(&window);
    picker->setDate(QDate(2001, 1, 1));
    // An empty string sets the control to today rather than clearing it; setting 2001-01-01 first
    // makes the change visible.
    WriteControlValue(picker, "");
    EXPECT_EQ(picker->date(), QDate::currentDate());
    auto *calendar = new QCalendarWidget(&window);
    calendar->setSelectedDate(QDate(2001, 1, 1));
    WriteControlValue(calendar, "");
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
}

TEST(ControlValues, ComboBoxItems)
{
    struct Item {
        const char *text;
        QVariant data;
    };
    struct Case {
        const char *what;
        std::vector<Item> items;
        bool editable;
        int selected;
        const char *typed;
        const char *read;
    };
    const QVariant none;
    // A selected item with data reads as that data, a plain number included. With no ids, the
    // selected item's text is read, except in a combo of one item, which reads empty. An editable
    // combo reads its typed text even over a selected item.
    for (const Case &c : {
             Case{"an id", {{"Backup", QString("AAA")}, {"Mail", QString("BBB")}}, false, 1, nullptr, "BBB"},
             Case{"the none entry of a list with ids", {{"<none>", none}, {"Mail", QString("BBB")}}, false, 0, nullptr, ""},
             Case{"a plain number", {{"Daily", 1}, {"Weekly", 7}}, false, 1, nullptr, "7"},
             Case{"texts without ids", {{"1st", none}, {"2nd", none}}, false, 1, nullptr, "2nd"},
             Case{"a single text without id", {{"only", none}}, false, 0, nullptr, ""},
             Case{"nothing selected", {{"1st", none}, {"2nd", none}}, false, -1, nullptr, ""},
             Case{"typed into an editable combo", {{"1st", none}, {"2nd", none}}, true, -1, "3rd", "3rd"},
             Case{"typed over a selected item", {{"1st", none}, {"2nd", none}}, true, 0, "x", "x"},
         }) {
        QComboBox combo;
        combo.setEditable(c.editable);
        for (const Item &item : c.items)
            combo.addItem(item.text, item.data);
        combo.setCurrentIndex(c.selected);
        if (c.typed)
            combo.setEditText(c.typed);
        EXPECT_EQ(ReadControlValue(&combo), c.read) << c.what;
    }
}

TEST(ControlValues, WritingAComboOnlyWantsTheValue)
{
    QComboBox combo;
    combo.addItem("Backup", QString("AAA"));
    // WantedIds records the ids the combo should select; each write replaces the whole list, so
    // "old" is gone afterwards.
    TComboBoxLong *extension = TComboBoxLong::Get(&combo, true);
    extension->WantedIds.Add("old");
    WriteControlValue(&combo, "AAA");
    EXPECT_EQ(extension->WantedIds, TStringList({"AAA"}));
    // KeptText stays empty here because the combo is not yet editable.
    EXPECT_EQ(extension->KeptText, "") << "only editable combos keep a text";
    combo.setEditable(true);
    WriteControlValue(&combo, "typed");
    EXPECT_EQ(extension->WantedIds, TStringList({"typed"}));
    EXPECT_EQ(extension->KeptText, "typed");
}

namespace {

// Sources kept as rows inside one value, as a job keeps them.
class Rows : public TRegistryObjectDescriptor {
public:
    // Describes stored objects with two shown columns, Type and Path, the key field Id and the
    // extra field Mask, which travels in the row text.
    Rows() : TRegistryObjectDescriptor(nullptr, "sources", "source", "SOFTWARE\\Tarnovell\\Quorvix\\Rows")
    {
        Captions.Add("Type", 100);
        Captions.Add("Path", 200);
        Fields.Add("Type", TFieldType::Integer);
        Fields.Add("Path", TFieldType::String);
        KeyFields.Add("Id");
        ExtraFields.Add("Mask");
    }
};

} // namespace

TEST(ControlValues, ListViewOfStoredObjectsGivesItsSelectedIds)
{
    Rows kind;
    QTreeView view;
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    TListViewLong *list = TListViewLong::Get(&view, true);
    // With a list descriptor, the value is the ids of the selected rows joined by CRLF in row
    // order, whatever order they were selected in.
    list->ListDescriptor = &kind;
    list->Model()->SetColumnCaptions({"Name"});
    std::vector<std::unique_ptr<TCachedItem>> rows;
    for (const char *id : {"AAA", "BBB", "CCC"})
        rows.push_back(std::make_unique<TCachedItem>(id));
    list->Model()->SetRows(std::move(rows));
    for (int row : {2, 0})
        view.selectionModel()->select(list->Model()->index(row, 0), QItemSelectionModel::Select);
    EXPECT_EQ(ReadControlValue(&view), "AAA\r\nCCC");
    // Writing only records the wanted ids, which is all this test checks.
    WriteControlValue(&view, "BBB\r\nCCC");
    EXPECT_EQ(list->WantedIds, TStringList({"BBB", "CCC"}));
    list->ListDescriptor = nullptr;
    EXPECT_EQ(ReadControlValue(&view), "") << "a list without descriptor has no value";
}

TEST(ControlValues, ListViewOfRowsRoundTripsEveryRowInTheListsOrder)
{
    Rows kind;
    QTreeView view;
    TListViewLong *list = TListViewLong::Get(&view, true);
    // An items descriptor makes each row one stored object: writing the text rebuilds the rows and
    // takes the column captions from the descriptor, and reading gives back the same text.
    list->ItemsDescriptor = &kind;
    // With sort code 0 the written order stays, so "/b" is first; after switching to sort code 2
    // the same text puts "/a" first.
    list->SortCode = 0;
    const std::vector<TStringList> rows = {{"Id=2", "Type=3", "Path=/b", "Mask=*.txt"},
                                           {"Id=1", "Type=1", "Path=/a", "Mask=*"}};
    // The text holds both rows, Id and Mask included, so the round trip also covers fields that
    // have no column.
    const std::string text = kind.ListToString(rows);
    WriteControlValue(&view, text);
    ASSERT_EQ(list->Model()->RowCount(), 2);
    EXPECT_EQ(list->Model()->ColumnCaptions(), QStringList({"Type", "Path"}));
    EXPECT_EQ(list->Model()->CellText(0, 1), "/b");
    EXPECT_EQ(ReadControlValue(&view), text);
    list->SortCode = 2;
    WriteControlValue(&view, text);
    EXPECT_EQ(list->Model()->CellText(0, 1), "/a") << "rows are sorted by the list's sort code";
}
