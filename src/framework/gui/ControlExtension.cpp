/*
 * Creates the extension object for a control and wires it to the window's events. The constructor
 * checks the control, becomes its child and sets the TracksChanges default from the control class.
 * Only when the window has an events object at construction does it connect change signals and
 * install filters that report focus exits. Get finds an existing extension among the control's
 * direct children or makes the class CreateFor picks. The combo subclass adds double-click
 * reporting and id lookup in item data, and the dependency lists keep each control once, split by
 * polarity.
 */
#include "framework/gui/ControlExtension.h"

#include "framework/gui/ControlEvents.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ValueListEditor.h"
#include "platform/Exception.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include <algorithm>

namespace qv {

namespace {

bool tracksChangesByClass(QWidget *control)
{
    // The same classes hookChange connects; any other control, list views included, starts with
    // TracksChanges false.
    return qobject_cast<QLineEdit *>(control) || qobject_cast<QPlainTextEdit *>(control) ||
           qobject_cast<QTextEdit *>(control) || qobject_cast<QComboBox *>(control) ||
           qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control) ||
           qobject_cast<QDateTimeEdit *>(control) || qobject_cast<QCalendarWidget *>(control) ||
           qobject_cast<TValueListEditor *>(control);
}

void addOnce(TControlList &list, const TControlList &controls)
{
    // Controls already deleted (null QPointers) are skipped, and duplicates are found by pointer
    // comparison.
    for (const QPointer<QWidget> &control : controls)
        if (control && std::find(list.begin(), list.end(), control) == list.end())
            list.push_back(control);
}

// The focus moves to another control; the window losing activation or a
// popup opening is no exit.
bool isExit(const QFocusEvent *event)
{
    // Tab, mouse, shortcut and other focus reasons all count as an exit.
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

QWidget *checkedControl(QWidget *control)
{
    // Runs in the base-class initializer, so a null control throws before the QObject gets a
    // parent and before any member is set.
    if (!control)
        throw Exception("WinControl is nil in creating WinControlLong");
    return control;
}

} // namespace

TWinControlLong::TWinControlLong(QWidget *control)
    : QObject(checkedControl(control)), control_(control), hooked_(FindControlEvents(control) != nullptr)
{
    // Set before the early return, so unhooked controls still get the class default.
    TracksChanges = tracksChangesByClass(control);
    if (!hooked_)
        return;
    hookChange();
    control_->installEventFilter(this);
    // The focus may sit on the proxy instead of the control, so the proxy's focus-out must reach
    // the filter as well.
    if (QWidget *proxy = control_->focusProxy())
        proxy->installEventFilter(this);
}

void TWinControlLong::hookChange()
{
    QWidget *c = control_;
    // The events object is looked up when the signal fires, not captured here.
    const auto changed = [this, c] {
        if (TControlEvents *events = this->events())
            events->ControlChange(c);
    };
    if (auto *edit = qobject_cast<QLineEdit *>(c))
        connect(edit, &QLineEdit::textChanged, this, changed);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(c))
        connect(memo, &QPlainTextEdit::textChanged, this, changed);
    else if (auto *rich = qobject_cast<QTextEdit *>(c))
        connect(rich, &QTextEdit::textChanged, this, changed);
    else if (auto *combo = qobject_cast<QComboBox *>(c)) {
        // activated and textEdited are emitted for user actions only, not by setCurrentIndex or
        // setEditText.
        connect(combo, &QComboBox::activated, this, changed);
        if (combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, changed);
    } else if (auto *check = qobject_cast<QCheckBox *>(c))
        connect(check, &QCheckBox::stateChanged, this, changed);
    else if (auto *radio = qobject_cast<QRadioButton *>(c))
        connect(radio, &QRadioButton::toggled, this, [changed](bool checked) {
            // toggled fires both for the button being checked and for the one unchecked in its
            // group; only the newly checked one reports, giving one change per switch.
            if (checked)
                changed();
        });
    else if (auto *picker = qobject_cast<QDateTimeEdit *>(c))
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, changed);
    else if (auto *calendar = qobject_cast<QCalendarWidget *>(c))
        connect(calendar, &QCalendarWidget::selectionChanged, this, changed);
    else if (auto *editor = qobject_cast<TValueListEditor *>(c))
        connect(editor, &TValueListEditor::changed, this, changed);
}

bool TWinControlLong::eventFilter(QObject *watched, QEvent *event)
{
    const bool fromControl = watched == control_ || watched == control_->focusProxy();
    if (fromControl && event->type() == QEvent::FocusOut && isExit(static_cast<QFocusEvent *>(event)))
        if (TControlEvents *events = this->events())
            events->ControlExit(control_);
    // Always false, so the control still receives every event it is sent.
    return false;
}

void TWinControlLong::throwInvalidCast()
{
    throw Exception("Invalid class typecast");
}

TControlEvents *TWinControlLong::events() const
{
    // An unhooked extension returns null without any lookup.
    return hooked_ ? FindControlEvents(control_) : nullptr;
}

TWinControlLong *TWinControlLong::CreateFor(QWidget *control)
{
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return new TComboBoxLong(combo);
    // A TValueListEditor is an item view but gets the plain extension, not a list extension.
    if (auto *view = qobject_cast<QAbstractItemView *>(control); view && !qobject_cast<TValueListEditor *>(control))
        return new TListViewLong(view);
    return new TWinControlLong(control);
}

TWinControlLong *TWinControlLong::Get(QWidget *control, bool createIfMissing)
{
    if (!control)
        return createIfMissing ? CreateFor(control) : nullptr;
    // Only direct children are searched, so the extension of a nested control is never taken for
    // this one.
    if (auto *found = control->findChild<TWinControlLong *>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    return createIfMissing ? CreateFor(control) : nullptr;
}

void TWinControlLong::AddDependents(TRuleKind kind, const TControlList &controls, int polarity)
{
    // Any nonzero polarity, -1 included, selects the same list as 1.
    addOnce(dependents_[kind][polarity != 0], controls);
}

TSelectionControlLong::TSelectionControlLong(QWidget *control) : TWinControlLong(control) {}

void TSelectionControlLong::AddStateDependents(TListState state, const TControlList &controls, int polarity)
{
    addOnce(stateDependents_[state][polarity != 0], controls);
}

TComboBoxLong::TComboBoxLong(QComboBox *combo) : TSelectionControlLong(combo)
{
    // Double clicks can land on the combo box or on its line edit, so both are filtered, but only
    // when the control was hooked.
    if (!events())
        return;
    combo->installEventFilter(this);
    if (combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
}

TComboBoxLong *TComboBoxLong::Get(QWidget *control, bool createIfMissing)
{
    return GetAs<TComboBoxLong>(control, createIfMissing);
}

QComboBox *TComboBoxLong::GetComboBox() const
{
    return static_cast<QComboBox *>(Control());
}

void TComboBoxLong::ClearItems()
{
    // Clearing leaves every item's data invalid, and IndexOfId then matches the first item for the
    // empty id.
    if (!UsesIds)
        return;
    QComboBox *combo = GetComboBox();
    for (int i = 0; i < combo->count(); ++i)
        combo->setItemData(i, QVariant());
}

int TComboBoxLong::IndexOfId(const std::string &id) const
{
    const QComboBox *combo = GetComboBox();
    for (int i = 0; i < combo->count(); ++i) {
        if (!UsesIds) {
            if (combo->itemText(i).toStdString() == id)
                return i;
            continue;
        }
        const QVariant data = combo->itemData(i);
        // Invalid data is not skipped: it converts to an empty string, so an item without an id is
        // found by id "".
        if (data.isValid() && data.typeId() != QMetaType::QString)
            continue; // a plain number, not an id
        if (data.toString().toStdString() == id)
            return i;
    }
    return -1;
}

bool TComboBoxLong::eventFilter(QObject *watched, QEvent *event)
{
    // The double click is reported first, then the base filter still handles focus exits.
    if (event->type() == QEvent::MouseButtonDblClick)
        if (TControlEvents *events = this->events())
            events->SelectionDblClick(Control());
    return TWinControlLong::eventFilter(watched, event);
}

void ClickControl(QWidget *control)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->click();
}

} // namespace qv

