/*
 * Builds the file filter dialog in code and moves the filter's values between a string list and
 * its controls. Every bound control is named "_col_" plus its field, and control and reading look
 * controls up by that name. Rules added after building keep each part's controls enabled only
 * while its switch is checked. Prepare records the values, the prefix and which sections apply.
 * LoadControls fills only the shown sections and remembers each value's text and reading, so that
 * WriteBack can keep untouched texts verbatim. ValidateAll adds checks across fields: size order,
 * at least one attribute, and date order.
 */
#include "engine/gui/FileFilterForm.h"

#include "engine/FileFilter.h"
#include "engine/FileFilterFields.h"
#include "engine/JobItems.h"
#include "engine/PathPatterns.h"
#include "engine/gui/GroupCaptionButton.h"
#include "engine/gui/HelpPages.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/gui/ControlValues.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QShortcut>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <cmath>
#include <optional>

namespace qv {

namespace {

// The object name of the control bound to field: "SizeFrom" gives "_col_SizeFrom".
QString bound(const char *field)
{
    return QString("_col_") + field;
}

TWinControlLong *extension(QWidget *control)
{
    return TWinControlLong::Get(control, true);
}

// The switch of a part, drawn on its group's frame over the blanks the
// group's title begins with.
QCheckBox *frameCheckBox(QGroupBox *group, const char *field)
{
    auto *box = new QCheckBox(group);
    PlaceOnGroupCaption(group, box, bound(field).toStdString());
    return box;
}

QCheckBox *checkBox(QWidget *parent, const char *field, const char *caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(bound(field));
    return box;
}

QLineEdit *lineEdit(QWidget *parent, const char *field)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(bound(field));
    return edit;
}

QComboBox *comboBox(QWidget *parent, const char *field, const TStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(bound(field));
    FillComboItems(combo, items);
    // Every combo box here must have a selection.
    extension(combo)->Required = true;
    return combo;
}

// An integer of at least 0 (a size, days, hours).
void countRules(QLineEdit *edit, TFieldType type)
{
    TWinControlLong *rules = extension(edit);
    rules->DataType = type;
    rules->Min = "0";
}

// A label that is not shown: it names a control that has no caption of its
// own in messages ("From - Direction must be filled.").
void nameForMessages(QWidget *control, const char *name)
{
    auto *label = new QLabel(name, control->parentWidget());
    label->setBuddy(control);
    label->hide();
}

QLabel *caption(QWidget *parent, const char *text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

void enabledWhileChecked(QWidget *box, const TControlList &controls)
{
    extension(box)->AddDependents(TWinControlLong::HasValueRule, controls, 1);
}

// Sizes go up to 999,999,999,999 units: beyond 2 GB is ordinary.
constexpr int kSizeDigits = 12;
// Twelve nines: the largest number that kSizeDigits digits can hold.
const char *const kLargestSize = "999999999999";

bool isCancelled(int result)
{
    // Any result other than OK counts as a cancel, closing the window included.
    return result != ModalOk;
}

} // namespace

TfrmFileFilter::TfrmFileFilter(QWidget *parent) : TXForm(parent)
{
    setWindowTitle("File filter");
    resize(698, 242);
    // EditFilter names the dialog by its mode.
    CaptionOnShow = false;
    // Controls that are switched off are not validated, so stale values in a disabled part do not
    // block OK.
    ValidateDisabled = false;
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(8, 8, 8, 8);
    auto *left = new QVBoxLayout;
    columns->addLayout(left, 1);
    buildNameGroup();
    left->addWidget(gbxFilename);
    buildSizeGroup();
    left->addWidget(gbxSize);
    buildAttributeGroup();
    left->addWidget(gbxAttributes);
    left->addStretch();
    gbxDate = new QGroupBox("File date", this);
    gbxDate->setObjectName("gbxDate");
    auto *dates = new QVBoxLayout(gbxDate);
    gbxDateFrom = buildDateBound("From", "      From");
    dates->addWidget(gbxDateFrom);
    gbxDateTo = buildDateBound("To", "      To");
    dates->addWidget(gbxDateTo);
    dates->addStretch();
    columns->addWidget(gbxDate);
    addRules();
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { ShowHelp(HelpContext); });
}

void TfrmFileFilter::buildNameGroup()
{
    gbxFilename = new QGroupBox("      Filename", this);
    gbxFilename->setObjectName("gbxFilename");
    frameCheckBox(gbxFilename, "FilenameEnabled");
    auto *grid = new QGridLayout(gbxFilename);
    QLineEdit *mask = lineEdit(gbxFilename, "Filename");
    mask->setMaxLength(256);
    extension(mask)->Required = true;
    extension(mask)->MaxLength = 256;
    nameForMessages(mask, "Mask");
    grid->addWidget(mask, 0, 0, 1, 2);
    grid->addWidget(checkBox(gbxFilename, "FilenameCaseSensitive", "Case sensitive"), 1, 0);
    grid->addWidget(checkBox(gbxFilename, "FilenameRegEx", "Match as regular expression"), 1, 1);
}

void TfrmFileFilter::buildSizeGroup()
{
    gbxSize = new QGroupBox("File size", this);
    gbxSize->setObjectName("gbxSize");
    auto *grid = new QGridLayout(gbxSize);
    // Each unit is stored as the number after "=", from 0 for B to 3 for GB.
    const TStringList units{"B=0", "KB=1", "MB=2", "GB=3"};
    int row = 0;
    for (const char *side : {"From", "To"}) {
        const std::string prefix = std::string("Size") + side;
        // Its caption "From" / "To" toggles it, as a label beside it would.
        auto *enabled = checkBox(gbxSize, (prefix + "Enabled").c_str(), side);
        QLineEdit *size = lineEdit(gbxSize, prefix.c_str());
        size->setMaxLength(kSizeDigits);
        TWinControlLong *rules = extension(size);
        rules->Required = true;
        rules->MaxLength = kSizeDigits;
        countRules(size, TFieldType::Largeint);
        rules->Max = kLargestSize;
        nameForMessages(size, side);
        QComboBox *unit = comboBox(gbxSize, (prefix + "Unit").c_str(), units);
        // side is a const char pointer, so it is compared as a std::string and not by address.
        nameForMessages(unit, side == std::string("From") ? "From unit" : "To unit");
        grid->addWidget(enabled, row, 0);
        grid->addWidget(size, row, 1);
        grid->addWidget(unit, row, 2);
        ++row;
    }
}

void TfrmFileFilter::buildAttributeGroup()
{
    gbxAttributes = new QGroupBox("      File attributes", this);
    gbxAttributes->setObjectName("gbxAttributes");
    frameCheckBox(gbxAttributes, "AttributesEnabled");
    auto *row = new QHBoxLayout(gbxAttributes);
    for (const char *name : {"Archive", "System", "Hidden", "Readonly"}) {
        QCheckBox *wish = checkBox(gbxAttributes, ("Attribute" + std::string(name)).c_str(), name);
        // Three states per attribute; checkAttributeWishes treats a reading of "-1" as no wish.
        wish->setTristate(true);
        row->addWidget(wish);
    }
}

QGroupBox *TfrmFileFilter::buildDateBound(const char *side, const char *title)
{
    const std::string prefix = std::string("Date") + side;
    // Field names of this bound, e.g. "DateFrom" with "Enabled" gives "DateFromEnabled".
    const auto field = [&](const char *part) { return prefix + part; };
    auto *group = new QGroupBox(title, gbxDate);
    group->setObjectName(QString::fromStdString("gbx" + prefix));
    frameCheckBox(group, field("Enabled").c_str());
    auto *grid = new QGridLayout(group);
    auto *fixed = new QRadioButton("This date", group);
    // The radio buttons are named after the type field plus "_val_" and their value. GetRadioValue
    // of "DateFromType" then reads "1" for a fixed date and "2" for a relative one.
    fixed->setObjectName(bound(field("Type_val_1").c_str()));
    auto *day = new QDateEdit(group);
    day->setObjectName(bound(field("Date").c_str()));
    day->setCalendarPopup(true);
    day->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    // Validated as floating-point values; checkDateOrder adds the shown date and the shown time
    // into one moment.
    extension(day)->DataType = TFieldType::Float;
    nameForMessages(day, "Date");
    auto *time = new QTimeEdit(group);
    time->setObjectName(bound(field("Time").c_str()));
    time->setDisplayFormat("HH:mm:ss");
    extension(time)->DataType = TFieldType::Float;
    nameForMessages(time, "Time");
    auto *relative = new QRadioButton("Within the", group);
    relative->setObjectName(bound(field("Type_val_2").c_str()));
    // Direction is stored as -1 for the past and 1 for the future.
    QComboBox *direction = comboBox(group, field("Direction").c_str(), {"last=-1", "next=1"});
    nameForMessages(direction, "Direction");
    QLineEdit *days = lineEdit(group, field("Days").c_str());
    countRules(days, TFieldType::Integer);
    QLineEdit *hours = lineEdit(group, field("Hours").c_str());
    countRules(hours, TFieldType::Integer);
    grid->addWidget(fixed, 0, 0);
    grid->addWidget(day, 0, 1, 1, 3);
    grid->addWidget(time, 0, 4, 1, 2);
    grid->addWidget(relative, 1, 0);
    grid->addWidget(direction, 1, 1);
    grid->addWidget(days, 1, 2);
    grid->addWidget(caption(group, "days and ", days), 1, 3);
    grid->addWidget(hours, 1, 4);
    grid->addWidget(caption(group, "hours", hours), 1, 5);
    return group;
}

void TfrmFileFilter::addRules()
{
    enabledWhileChecked(control("FilenameEnabled"),
                        {control("Filename"), control("FilenameCaseSensitive"), control("FilenameRegEx")});
    // A std::string loop variable, so the concatenations below build names such as "SizeFromUnit"
    // and "DateToDays".
    for (const std::string side : {"From", "To"}) {
        const std::string size = "Size" + side;
        enabledWhileChecked(control(size + "Enabled"), {control(size), control(size + "Unit")});
        const std::string date = "Date" + side;
        QWidget *fixed = findChild<QWidget *>(bound((date + "Type_val_1").c_str()));
        QWidget *relative = findChild<QWidget *>(bound((date + "Type_val_2").c_str()));
        // The date switch enables the two radio buttons, and each button in turn enables its own
        // controls.
        enabledWhileChecked(control(date + "Enabled"), {fixed, relative});
        // A choice that is switched off switches its controls off too.
        const TControlList fixedParts{control(date + "Date"), control(date + "Time")};
        const TControlList relativeParts{control(date + "Direction"), control(date + "Days"),
                                         control(date + "Hours")};
        enabledWhileChecked(fixed, fixedParts);
        extension(fixed)->AddDependents(TWinControlLong::EnabledRule, fixedParts, 1);
        enabledWhileChecked(relative, relativeParts);
        extension(relative)->AddDependents(TWinControlLong::EnabledRule, relativeParts, 1);
    }
    enabledWhileChecked(control("AttributesEnabled"),
                        {control("AttributeArchive"), control("AttributeSystem"), control("AttributeHidden"),
                         control("AttributeReadonly")});
}

QWidget *TfrmFileFilter::control(const std::string &field) const
{
    // nullptr for a radio group field such as "DateFromType", because no single control has that
    // name.
    return findChild<QWidget *>(bound(field.c_str()));
}

std::string TfrmFileFilter::reading(const std::string &field)
{
    // A field with its own control reads that control; any other field is a radio group and reads
    // as the value of the checked button.
    if (QWidget *single = control(field))
        return GetControlValue(single);
    return GetRadioValue(field);
}

bool TfrmFileFilter::EditFilter(TStringList &values, bool matchFolderAndFile, bool useAttributes, bool useDate,
                                const std::string &prefix)
{
    TfrmFileFilter form(QApplication::activeWindow());
    // Prepare only records the values and hides sections; filling the controls is the work of
    // LoadControls.
    form.Prepare(values, matchFolderAndFile, useAttributes, useDate, prefix);
    if (isCancelled(form.exec()))
        return false;
    // Values are written back only on OK, so a cancel leaves the list as it was.
    form.WriteBack(values);
    return true;
}

void TfrmFileFilter::Prepare(const TStringList &values, bool matchFolderAndFile, bool useAttributes, bool useDate,
                             const std::string &prefix)
{
    // Only a pointer is kept, so values must outlive the dialog, as they do in EditFilter.
    values_ = &values;
    prefix_ = prefix;
    MatchFolderAndFile = matchFolderAndFile;
    useAttributes_ = useAttributes;
    useDate_ = useDate;
    setWindowTitle(matchFolderAndFile ? "Folder and file filter" : "File filter");
    gbxFilename->setTitle(matchFolderAndFile ? "      Folder and filename" : "      Filename");
    // Both the switch and the group are hidden, and sectionShown keeps the section's values out of
    // loading and writing back.
    if (!useAttributes) {
        control("AttributesEnabled")->hide();
        gbxAttributes->hide();
    }
    if (!useDate) {
        // The layout is redone first so that the geometries are current. narrower is the date
        // group's share of the width: with the date group ending at x 690 and the name group at
        // 450, the window gets 240 narrower.
        layout()->activate();
        const int narrower = gbxDate->geometry().right() - gbxFilename->geometry().right();
        gbxDate->hide();
        // The window's least size follows its layout only once that is redone.
        layout()->activate();
        resize(width() - narrower, height());
    }
}

bool TfrmFileFilter::sectionShown(int index) const
{
    // Index k means the same value in FilterValueFields, FilterValueNames and loaded_.
    switch (FilterValueFields[index].Section) {
    case TFilterSection::Attributes:
        return useAttributes_;
    case TFilterSection::Dates:
        return useDate_;
    default:
        return true;
    }
}

void TfrmFileFilter::LoadControls()
{
    // Before Prepare there is nothing to load.
    if (!values_)
        return;
    // Values of hidden sections are never marked shown, so WriteBack leaves them in the list
    // untouched.
    for (size_t k = 0; k < loaded_.size(); ++k)
        if (sectionShown(static_cast<int>(k)))
            loadValue(static_cast<int>(k));
    AfterLoadControls(*values_);
}

void TfrmFileFilter::loadValue(int index)
{
    const TFilterValueField &field = FilterValueFields[index];
    LoadedValue &loaded = loaded_[index];
    loaded.shown = true;
    loaded.text = values_->Values(prefix_ + FilterValueNames[index]);
    // A missing or empty value takes the field's default. The text is therefore empty afterwards
    // only when the default is empty or the conversion below fails.
    if (loaded.text.empty())
        loaded.text = field.Default;
    if (QWidget *single = control(field.Field)) {
        try {
            SetControlValue(single, loaded.text, true);
        } catch (const EConvertError &) {
            // A damaged value: the control shows the default, and that is
            // what gets stored, so the filter can be mended here.
            loaded.text.clear();
            SetControlValue(single, field.Default, true);
        }
        // A combo box selects its item now, as the program's own change.
        TWinControlLong *rules = extension(single);
        // The previous Loading flag is restored, so a load nested in another one leaves the outer
        // state as it was.
        const bool loading = rules->Loading;
        rules->Loading = true;
        RestoreSelection(single);
        rules->Loading = loading;
    } else {
        // A radio group is set through its field name, which checks the button of that value.
        SetFieldValue(field.Field, loaded.text, true);
    }
    // The reading right after loading, the baseline that WriteBack compares against.
    loaded.reading = reading(field.Field);
}

void TfrmFileFilter::WriteBack(TStringList &values)
{
    for (size_t k = 0; k < loaded_.size(); ++k) {
        const LoadedValue &loaded = loaded_[k];
        if (!loaded.shown)
            continue;
        const std::string now = reading(FilterValueFields[k].Field);
        // Untouched means the control reads as it did after loading and the stored text was
        // usable. The stored text is then written back verbatim, even when the control shows it in
        // another form; otherwise the current reading is stored.
        const bool untouched = now == loaded.reading && !loaded.text.empty();
        values.SetValue(prefix_ + FilterValueNames[k], untouched ? loaded.text : now);
    }
}

void TfrmFileFilter::ValidateControl(QWidget *control, int pass)
{
    // Only on pass 1, and only for an enabled mask that has a value, is the pattern set, before
    // the base check uses it.
    if (pass == 1 && control == this->control("Filename") && (control->isEnabled() || ValidateDisabled) &&
        ControlHasValue(control)) {
        const bool regex = static_cast<QCheckBox *>(this->control("FilenameRegEx"))->isChecked();
        const TPathKind kind = MatchFolderAndFile ? TPathKind::FolderAndFileMask : TPathKind::FileMask;
        // A regular expression gets no path pattern (an empty RegEx). A mask is checked as a file
        // mask, or as a folder and file mask when the dialog matches both.
        extension(control)->RegEx = regex ? std::string() : PathPatternFor(kind, GetControlValue(control));
    }
    TXForm::ValidateControl(control, pass);
}

void TfrmFileFilter::ValidateAll()
{
    // The checks across fields run after the per-control checks; the attribute and date checks run
    // only for the sections that are shown.
    TXForm::ValidateAll();
    checkSizeOrder();
    if (useAttributes_)
        checkAttributeWishes();
    if (useDate_)
        checkDateOrder();
}

void TfrmFileFilter::checkSizeOrder()
{
    QWidget *fromEdit = control("SizeFrom");
    QWidget *toEdit = control("SizeTo");
    const std::string from = GetControlValue(fromEdit);
    const std::string to = GetControlValue(toEdit);
    // With either bound empty there is nothing to compare.
    if (from.empty() || to.empty())
        return;
    std::int64_t fromBytes = 0, toBytes = 0;
    try {
        // Each bound is turned into bytes with its own unit, so a bound given in MB and one in KB
        // compare in the same measure.
        fromBytes = SizeInBytes(XStrToInt64(from), XStrToInt(reading("SizeFromUnit")));
        toBytes = SizeInBytes(XStrToInt64(to), XStrToInt(reading("SizeToUnit")));
    } catch (const EConvertError &) {
        // A switched-off bound that is no number: nothing to compare.
        return;
    }
    // Equal sizes pass; only a To below From is refused.
    if (toBytes < fromBytes)
        RaiseControlError(toEdit, Translate("Filesize - To cannot be less than Filesize - From."));
}

void TfrmFileFilter::checkAttributeWishes()
{
    // Checked only while the attribute switch reads "1", i.e. checked.
    if (reading("AttributesEnabled") != "1")
        return;
    // Any attribute reading other than "-1" is a wish, and the check passes.
    for (const char *name : {"Archive", "System", "Hidden", "Readonly"})
        if (reading(std::string("Attribute") + name) != "-1")
            return;
    RaiseControlError(control("AttributeArchive"), Translate("At least one attribute has to be specified."));
}

namespace {

// One bound of the date check: its moment, the words that name its kind in the message, and the
// control that gets the focus on an error.
struct DateBound {
    TDateTime moment;
    std::string kind;
    QWidget *focus;
};

} // namespace

void TfrmFileFilter::checkDateOrder()
{
    // Both date bounds must be switched on for an order to exist.
    if (reading("DateFromEnabled") != "1" || reading("DateToEnabled") != "1")
        return;
    const auto boundOf = [this](const std::string &side) -> std::optional<DateBound> {
        const std::string prefix = "Date" + side;
        // Type "1" is a fixed date plus a time of day. Type "2" counts from now in the chosen
        // direction by days and hours. Any other type has no bound.
        const std::string type = GetRadioValue(prefix + "Type");
        if (type == "1")
            return DateBound{*ShownDateTime(control(prefix + "Date")) + *ShownDateTime(control(prefix + "Time")),
                             "date and time", control(prefix + "Date")};
        if (type == "2")
            return DateBound{RelativeDateTime(reading(prefix + "Direction"), reading(prefix + "Days"), Now(),
                                              reading(prefix + "Hours")),
                             "days and hours", control(prefix + "Days")};
        return std::nullopt;
    };
    std::optional<DateBound> from, to;
    // A conversion error in either bound ends the order check without an error of its own.
    try {
        from = boundOf("From");
        to = boundOf("To");
    } catch (const EConvertError &) {
        return;
    }
    // A bound with no type or a null moment leaves nothing to compare.
    if (!from || !to || IsNullDate(from->moment) || IsNullDate(to->moment))
        return;
    // Compared in whole milliseconds, so differences that round to below 1 ms count as equal. From
    // half a day after To gives 43200000 and fails with e.g. "To - days and hours cannot be less
    // than From - date and time."
    if (std::llround((from->moment - to->moment) * 86400000.0) >= 1)
        RaiseControlError(to->focus,
                          Translate("To - " + to->kind + " cannot be less than From - " + from->kind + "."));
}

} // namespace qv
