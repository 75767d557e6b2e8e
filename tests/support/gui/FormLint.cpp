/*
 * Checks a form's bound controls against the fields the form claims. LintForm walks the controls
 * from FormComponents once, recording each bound field in shown and a fault line for each rule a
 * control breaks. A second pass then compares the claimed list with shown to find fields that no
 * control displays. All field comparisons go through claims, which ignores ASCII case.
 */
#include "FormLint.h"

#include "framework/gui/ControlHelpers.h"
#include "framework/gui/FormComponents.h"
#include "framework/gui/ValueListEditor.h"
#include "platform/StringList.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include <algorithm>

namespace qvtest {

namespace {

bool isInput(const QWidget *w)
{
    // Item views count as inputs, while labels and buttons do not.
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QDateTimeEdit *>(w) || qobject_cast<const QCalendarWidget *>(w) ||
           qobject_cast<const QAbstractItemView *>(w);
}

bool claims(const std::vector<std::string> &fields, const std::string &field)
{
    return std::any_of(fields.begin(), fields.end(), [&](const std::string &f) { return qv::SameTextAscii(f, field); });
}

} // namespace

std::vector<std::string> LintForm(QWidget &form, const std::vector<std::string> &fields)
{
    std::vector<std::string> faults;
    std::vector<std::string> shown;
    for (QWidget *control : qv::FormComponents(&form)) {
        const std::string name = control->objectName().toStdString();
        const std::string field = qv::GetControlFieldName(control);
        // This runs before the field check, so unbound labels are checked too.
        if (auto *label = qobject_cast<QLabel *>(control); label && label->buddy() && label->buddy()->window() != &form)
            faults.push_back("label \"" + label->text().toStdString() + "\" names a control of another window");
        // A control with no field name is unbound, and the remaining rules skip it.
        if (field.empty())
            continue;
        shown.push_back(field);
        if (!claims(fields, field))
            faults.push_back(name + ": field " + field + " is not one of the form's");
        // A value part is allowed only on check boxes and radio buttons.
        if (qv::HasValueSuffix(control) && !qobject_cast<QCheckBox *>(control) && !qobject_cast<QRadioButton *>(control))
            faults.push_back(name + ": a value part on a control that is no check box or radio button");
        if (!isInput(control))
            continue;
        // GetFocusLabels returns a count of labels; zero means that no label names the control.
        if (qv::GetFocusLabels(control) == 0)
            faults.push_back(name + ": no label names it");
        // focusPolicy is a bit set, and StrongFocus includes TabFocus.
        if (!(control->focusPolicy() & Qt::TabFocus))
            faults.push_back(name + ": Tab never reaches it");
    }
    // A claimed field listed twice with no control yields two fault lines.
    for (const std::string &field : fields)
        if (!claims(shown, field))
            faults.push_back("field " + field + " has no control");
    return faults;
}

} // namespace qvtest
