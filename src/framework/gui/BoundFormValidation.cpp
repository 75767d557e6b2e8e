// Checking a bound form before it stores: two passes over the controls in
// tab order; the first failure focuses its control and throws.
#include "framework/gui/BoundForm.h"

#include "framework/gui/ControlHelpers.h"
#include "framework/gui/ControlValues.h"
#include "framework/gui/FormComponents.h"
#include "framework/gui/MessageService.h"
#include "framework/gui/ValueListEditor.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValueValidation.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <optional>

namespace qv {

namespace {

// Stands in for "%" of the caption while the message's own "%s" is filled.
const QString kCaptionPercent = QChar(0xE000);

// The translated message naming the control, its "%s" (if any) filled with arg.
std::string controlMessage(QWidget *control, const std::string &key, const std::string &arg = {})
{
    // A caption such as "Rate %s" would otherwise have its own "%s" replaced by arg on the next
    // lines; with its "%" swapped out, only the message's "%s" matches, and the swap is undone
    // afterwards.
    QString caption = QString::fromStdString(GetControlCaption(control));
    caption.replace('%', kCaptionPercent);
    QString text = QString::fromStdString(TranslateFmt(key, {{"field", caption.toStdString()}}));
    text.replace("%s", QString::fromStdString(arg));
    text.replace(kCaptionPercent, "%");
    return text.toStdString();
}

bool isTextEdit(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control) ||
           qobject_cast<const QTextEdit *>(control);
}

// The controls inside container in tab order.
std::vector<QWidget *> tabOrder(QWidget *container)
{
    std::vector<QWidget *> controls;
    // Controls on other windows are skipped, as are inner parts of composite widgets; the walk
    // stops when the chain comes back round to container or ends.
    QWidget *window = container->window();
    for (QWidget *w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain())
        if (w->window() == window && container->isAncestorOf(w) && !IsInnerPart(w, window))
            controls.push_back(w);
    return controls;
}

// A bound text read by the field's type; nullopt when the type has no
// date or time.
std::optional<TDateTime> dateTimeBound(const std::string &text, TFieldType type)
{
    // A parser that throws, for example on a malformed bound, is caught by checkDateTimeRange and
    // turned into a control error.
    switch (type) {
    case TFieldType::Date:
        return XStrToDate(text);
    case TFieldType::Time:
        return XStrToTime(text);
    case TFieldType::DateTime:
    case TFieldType::TimeStamp:
        return XStrToDateTime(text);
    default:
        return std::nullopt;
    }
}

void checkDateTimeRange(QWidget *control, const TWinControlLong &extension, TDateTime value)
{
    // An empty Min or Max sets no limit, and a field type without a date or time gives nullopt, so
    // no check is made against it.
    std::optional<TDateTime> min, max;
    try {
        if (!extension.Min.empty())
            min = dateTimeBound(extension.Min, extension.DataType);
        if (!extension.Max.empty())
            max = dateTimeBound(extension.Max, extension.DataType);
    } catch (const std::exception &e) {
        RaiseControlError(control, TranslateFmt("Error validating %field% [%exception%]",
                                                {{"field", GetControlCaption(control)}, DataParam("exception", e.what())}));
    }
    // The comparisons are strict, so a value equal to a bound passes.
    if (min && value < *min)
        RaiseControlError(control, controlMessage(control, "%Field% cannot be less than \"%s\".", extension.Min));
    if (max && value > *max)
        RaiseControlError(control, controlMessage(control, "%Field% cannot be more than \"%s\".", extension.Max));
}

// Name and value trimmed; a row with neither goes. A row with a value but
// no name is refused rather than dropped with its value.
void cleanValueList(TValueListEditor *editor)
{
    // row only advances when a row is kept; after DeleteRow the next row moves into the same
    // index. Example: rows ("", "") and ("a ", " 1"): row 0 is deleted, the second row becomes row
    // 0, is rewritten as ("a", "1"), and the loop ends with one row.
    for (int row = 0; row < editor->RowCount();) {
        const QString name = QString::fromStdString(editor->Name(row)).trimmed();
        const QString value = QString::fromStdString(editor->Value(row)).trimmed();
        if (name.isEmpty() && !value.isEmpty()) {
            // The name cell of the offending row becomes current before the error is raised.
            editor->setCurrentCell(row, 0);
            RaiseControlError(editor, controlMessage(editor, "%Field% must be filled."));
        }
        if (name.isEmpty()) {
            editor->DeleteRow(row);
            continue;
        }
        // Rows that are already trimmed are not written back.
        if (name.toStdString() != editor->Name(row) || value.toStdString() != editor->Value(row))
            editor->SetRow(row, name.toStdString(), value.toStdString());
        ++row;
    }
}

} // namespace

void TBoundForm::cleanBeforeChecks(QWidget *control)
{
    // A control without an extension is still trimmed; only KeepBlanks stops it.
    if (const TWinControlLong *extension = TWinControlLong::Get(control); extension && extension->KeepBlanks)
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        if (const QString trimmed = edit->text().trimmed(); trimmed != edit->text())
            edit->setText(trimmed);
    } else if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->isEditable()) {
        if (const QString trimmed = combo->currentText().trimmed(); trimmed != combo->currentText())
            combo->setEditText(trimmed);
    } else if (auto *editor = qobject_cast<TValueListEditor *>(control)) {
        cleanValueList(editor);
    }
}

void TBoundForm::ValidateControl(QWidget *control, int pass)
{
    const TWinControlLong *extension = TWinControlLong::Get(control);
    // Controls without an extension are never checked, and disabled ones are checked only when
    // ValidateDisabled is set.
    if (!extension || (!control->isEnabled() && !ValidateDisabled))
        return;
    // Example: with Required false and RequiredIf pointing at another control, the field must be
    // filled exactly while that control has a value.
    const bool required = extension->Required || (extension->RequiredIf && ControlHasValue(extension->RequiredIf));
    // An empty control stops here in both passes, so an empty optional field never fails a format,
    // length or range check.
    if (!ControlHasValue(control)) {
        if (pass == 1 && required)
            RaiseControlError(control, controlMessage(control, "%Field% must be filled."));
        return;
    }
    // The second pass checks uniqueness in SQL tables, which no kind here has.
    if (pass != 1)
        return;
    // ValidateFieldValue checks regex, lengths and bounds for the field type, and an empty message
    // means the value passed; other controls showing a date or time only get the range check.
    if (isTextEdit(control)) {
        const std::string message = ValidateFieldValue(
            GetControlCaption(control), GetControlValue(control), required, extension->RegEx, extension->DataType,
            extension->MinLength, extension->MaxLength, extension->Min, extension->Max);
        if (!message.empty())
            RaiseControlError(control, message);
    } else if (const std::optional<TDateTime> value = ShownDateTime(control)) {
        checkDateTimeRange(control, *extension, *value);
    }
}

void TBoundForm::ValidateContainer(QWidget *container)
{
    // The control list is built once and reused for both passes; the first error thrown by either
    // check stops the walk and leaves the later controls unchecked.
    const std::vector<QWidget *> controls = tabOrder(container);
    for (int pass = 1; pass <= 2; ++pass)
        for (QWidget *control : controls) {
            // Trimming happens only in pass 1, before that control's checks, so the checks already
            // see trimmed text.
            if (pass == 1)
                cleanBeforeChecks(control);
            ValidateControl(control, pass);
            ValidateControlExtra(control, pass);
        }
}

// By default no extra checks are made; an override receives every control in both passes, after
// the built-in checks.
void TBoundForm::ValidateControlExtra(QWidget *, int) {}

void TBoundForm::ValidateAll()
{
    ValidateContainer(window_);
}

bool TBoundForm::TryValidateAll()
{
    try {
        ValidateAll();
        return true;
    } catch (const std::exception &e) {
        // An exception with an empty message still makes this return false, but no message is
        // shown.
        if (*e.what())
            ShowErrorMessage(e.what());
        return false;
    }
}

} // namespace qv
