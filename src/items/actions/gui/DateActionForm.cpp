/*
 * Builds the date action's dialog: which of a file's three times to set, and one of three ways to
 * get the new time. Small helpers create named controls and lay out the two relative lines, which
 * share the same seven grid columns. boundValues lists each stored key with its control once, and
 * both LoadFromValues and SaveToValues walk that list, so a key and its control stay paired in
 * both directions; the radio choice is kept apart under DateType. InitForm adds the field types,
 * the direction lists and the rules tying each radio button to the controls of its line.
 */
#include "items/actions/gui/DateActionForm.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/text/Translation.h"
#include "items/actions/DateAction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <string>

namespace qv {

namespace {

// Creates a control of any widget type under parent and gives it the object name.
template <typename Control> Control *named(const char *name, QWidget *parent)
{
    auto *control = new Control(parent);
    control->setObjectName(name);
    return control;
}

// Like named, plus a caption; used for the check boxes and radio buttons.
template <typename Button> Button *captioned(const char *caption, const char *name, QWidget *parent)
{
    auto *button = named<Button>(name, parent);
    button->setText(caption);
    return button;
}

QLabel *labelFor(const char *caption, QWidget *control)
{
    // The label goes under the control's own parent, so it sits in the same group box, and the
    // buddy link passes the label's focus to the control.
    auto *label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    return label;
}

// A whole number of days or hours, never negative.
void setCountField(QLineEdit *edit)
{
    TWinControlLong *extension = TWinControlLong::Get(edit, true);
    extension->DataType = TFieldType::Integer;
    extension->Min = "0";
}

// Wide enough to show a number of digits digits whole: the grid would
// otherwise give the edit only what is left beside the "Date" label.
void fitDigits(QLineEdit *edit, int digits)
{
    // QLineEdit keeps 2 px of its own on each side of the text, and the cursor needs 1.
    constexpr int innerMargins = 2 * 2 + 1;
    const QMargins text = edit->textMargins();
    const QMargins contents = edit->contentsMargins();
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    // With "9999" 28 px wide, a 1 px frame and no extra margins, the minimum width is 28 + 5 + 2 =
    // 35 px.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('9'))) + innerMargins +
                          text.left() + text.right() + contents.left() + contents.right() + 2 * frame);
}

void setDirectionField(QComboBox *combo)
{
    // The items are caption=value pairs, so backwards is stored as -1 and forward as 1;
    // LoadFromValues defaults both directions to -1.
    FillComboItems(combo, TStringList{"backwards=-1", "forward=1"});
    TWinControlLong::Get(combo, true)->Required = true;
}

// One line of the group: days, hours and direction after the line's radio button.
void addRelativeLine(QGridLayout *grid, int row, QRadioButton *radio, QLineEdit *days, QLineEdit *hours,
                     QComboBox *direction, const char *from)
{
    // The days edit shows four digits whole, such as 9999.
    fitDigits(days, 4);
    // Columns 0 to 6 hold radio, days, "days and", hours, "hours", direction and the from-text;
    // row 0 places the fixed date and time in the same columns.
    grid->addWidget(radio, row, 0);
    grid->addWidget(days, row, 1);
    grid->addWidget(labelFor("days and", days), row, 2);
    grid->addWidget(hours, row, 3);
    grid->addWidget(labelFor("hours", hours), row, 4);
    grid->addWidget(direction, row, 5);
    grid->addWidget(labelFor(from, direction), row, 6);
}

} // namespace

TfrmDateAction::TfrmDateAction(QWidget *parent) : TActionForm(parent)
{
    gbxDates = new QGroupBox("File dates to set", this);
    gbxDates->setObjectName("gbxDates");
    _col_DateCreation = captioned<QCheckBox>("Creation date", "_col_DateCreation", gbxDates);
    _col_DateModification = captioned<QCheckBox>("Modification date", "_col_DateModification", gbxDates);
    _col_DateAccess = captioned<QCheckBox>("Access date", "_col_DateAccess", gbxDates);
    auto *dates = new QHBoxLayout(gbxDates);
    dates->addWidget(_col_DateCreation);
    dates->addWidget(_col_DateModification);
    dates->addWidget(_col_DateAccess);

    gbxDate = new QGroupBox("File date", this);
    gbxDate->setObjectName("gbxDate");
    _col_DateType_val_1 = captioned<QRadioButton>("Set this date", "_col_DateType_val_1", gbxDate);
    _col_Date = named<QDateEdit>("_col_Date", gbxDate);
    // The date shows in the long format of the current locale.
    _col_Date->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    _col_Date->setCalendarPopup(true);
    _col_Time = named<QTimeEdit>("_col_Time", gbxDate);
    // The time shows in 24-hour form with seconds.
    _col_Time->setDisplayFormat("HH:mm:ss");
    _col_DateType_val_2 = captioned<QRadioButton>("Set date to", "_col_DateType_val_2", gbxDate);
    _col_Days = named<QLineEdit>("_col_Days", gbxDate);
    _col_Hours = named<QLineEdit>("_col_Hours", gbxDate);
    _col_Direction = named<QComboBox>("_col_Direction", gbxDate);
    _col_DateType_val_3 = captioned<QRadioButton>("Shift file date", "_col_DateType_val_3", gbxDate);
    _col_ShiftDays = named<QLineEdit>("_col_ShiftDays", gbxDate);
    _col_ShiftHours = named<QLineEdit>("_col_ShiftHours", gbxDate);
    _col_ShiftDirection = named<QComboBox>("_col_ShiftDirection", gbxDate);
    auto *grid = new QGridLayout(gbxDate);
    grid->addWidget(_col_DateType_val_1, 0, 0);
    grid->addWidget(labelFor("Date", _col_Date), 0, 1);
    // The date spans columns 2 and 3, above the "days and" label and the hours edit of the lines
    // below.
    grid->addWidget(_col_Date, 0, 2, 1, 2);
    grid->addWidget(labelFor("Time", _col_Time), 0, 4);
    grid->addWidget(_col_Time, 0, 5);
    addRelativeLine(grid, 1, _col_DateType_val_2, _col_Days, _col_Hours, _col_Direction, "from now");
    addRelativeLine(grid, 2, _col_DateType_val_3, _col_ShiftDays, _col_ShiftHours, _col_ShiftDirection,
                    "from current");

    auto *column = new QVBoxLayout(this);
    column->addWidget(gbxDates);
    column->addWidget(gbxDate);
    column->addWidget(addFileFilterGroup(this));
    resize(560, 360);
}

std::vector<std::pair<const char *, QWidget *>> TfrmDateAction::boundValues() const
{
    // The order here follows the table of values; keys with no entry in LoadFromValues' defaults
    // load with an empty default.
    return {{"DateCreation", _col_DateCreation}, {"DateModification", _col_DateModification},
            {"DateAccess", _col_DateAccess},     {"DateDate", _col_Date},
            {"DateTime", _col_Time},             {"DateDays", _col_Days},
            {"DateHours", _col_Hours},           {"DateDirection", _col_Direction},
            {"DateShiftDays", _col_ShiftDays},   {"DateShiftHours", _col_ShiftHours},
            {"DateShiftDirection", _col_ShiftDirection}};
}

void TfrmDateAction::InitForm()
{
    TActionForm::InitForm();
    ThreadClass = WorkerMaker<TDateActionThread>();
    ObjectName = "File date action";
    HelpContext = ItemType + 20;
    OfferFolderStructure = false;
    ValidateDisabled = false;
    // Both direction lists get the same two items and are required.
    setDirectionField(_col_Direction);
    setDirectionField(_col_ShiftDirection);
    // The pickers store day numbers: whole days, and the fraction of a day.
    TWinControlLong::Get(_col_Date, true)->DataType = TFieldType::Float;
    TWinControlLong::Get(_col_Time, true)->DataType = TFieldType::Float;
    // All four day and hour edits take whole numbers from 0 up.
    for (QLineEdit *edit : {_col_Days, _col_Hours, _col_ShiftDays, _col_ShiftHours})
        setCountField(edit);
    // Each radio button gets only its own line's controls as dependents under HasValueRule, so the
    // three lines are governed separately.
    TWinControlLong::Get(_col_DateType_val_1, true)->AddDependents(TWinControlLong::HasValueRule, {_col_Date, _col_Time}, 1);
    TWinControlLong::Get(_col_DateType_val_2, true)
        ->AddDependents(TWinControlLong::HasValueRule, {_col_Days, _col_Hours, _col_Direction}, 1);
    TWinControlLong::Get(_col_DateType_val_3, true)
        ->AddDependents(TWinControlLong::HasValueRule, {_col_ShiftDays, _col_ShiftHours, _col_ShiftDirection}, 1);
}

void TfrmDateAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    // Used only where a key is missing: creation off, modification and access on, both directions
    // backwards (-1).
    static const std::map<std::string, std::string> defaults = {{"DateCreation", "0"},
                                                               {"DateModification", "1"},
                                                               {"DateAccess", "1"},
                                                               {"DateDirection", "-1"},
                                                               {"DateShiftDirection", "-1"}};
    for (const auto &[name, control] : boundValues()) {
        const auto def = defaults.find(name);
        // Keys without an entry in defaults, such as DateDays, get an empty default.
        SetControlValueDef(control, values.Values(name), true, def == defaults.end() ? "" : def->second);
    }
    // DateType is not in boundValues but is a radio group read by field name; its default "1"
    // matches the suffix of _col_DateType_val_1, the fixed date line.
    SetFieldValueDef("DateType", values.Values("DateType"), true, "1");
}

void TfrmDateAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    for (const auto &[name, control] : boundValues())
        values.SetValue(name, GetControlValue(control));
    // The chosen radio button's value is saved under DateType, beside the bound keys.
    values.SetValue("DateType", GetRadioValue("DateType"));
}

void TfrmDateAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    TStringList values;
    // The thread's settings come from the same values SaveToValues stores; the cast holds only for
    // a worker made as a TDateActionThread.
    SaveToValues(values);
    static_cast<TDateActionThread &>(worker).Setup(TestFolder, FilterValues, constants, false, ItemType,
                                                   IncludeSubfolders, KeepFolderStructure, KeepRootFolder,
                                                   TDateSettings::FromValues(values));
}

void TfrmDateAction::DeclareResultColumns(TResultColumns &columns, bool hasMessages)
{
    TActionForm::DeclareResultColumns(columns, hasMessages);
    // The new time given to each file is listed as a date-time column, 120 wide.
    columns.Add("NewDate", TFieldType::DateTime, "New date", 120);
}

void TfrmDateAction::ValidateControlExtra(QWidget *control, int pass)
{
    TActionForm::ValidateControlExtra(control, pass);
    // The check runs in pass 2 and only for the creation box, so the error is raised once, on that
    // box, when all three boxes are unchecked.
    if (pass == 2 && control == _col_DateCreation && !_col_DateCreation->isChecked() &&
        !_col_DateModification->isChecked() && !_col_DateAccess->isChecked())
        RaiseControlError(_col_DateCreation, Translate("At least one of the file dates has to be specified."));
}

} // namespace qv
