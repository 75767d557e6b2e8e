#pragma once

#include "platform/StringList.h"

#include <QRect>

#include <string>
#include <vector>

class QAbstractItemView;
class QComboBox;
class QGroupBox;
class QLabel;
class QWidget;

namespace qv {

// Adds one item per "Name=Value" line with a name: the name as text, the value
// as the item's id (no id when the value is empty).
void FillComboItems(QComboBox *combo, const TStringList &lines);

// The window a control lies on; nullptr without control.
QWidget *GetParentForm(QWidget *control);

// Whether a control is shown as far as it and its containers are concerned,
// a tab page that is merely not the current one not counting: the platform's
// own visibility is false for every control on a hidden page.
bool ControlVisible(QWidget *control);

// Whether an input control holds a value: line edit: trimmed text; memo and
// rich edit: trimmed text; combo box: the selected item has an id, else (no
// item selected) the trimmed typed text of an editable combo; check box and
// radio button: checked; list view: a selected row; name/value list editor:
// at least one row; anything else: true.
bool ControlHasValue(QWidget *control);

// The labels of the control's window that name it (their buddy is control);
// added to labels when given. Returns their number.
int GetFocusLabels(QWidget *control, std::vector<QLabel *> *labels = nullptr);
// Their texts (accelerator marks removed) joined by " - ", empty ones skipped.
std::string GetLabelsText(QWidget *control);
// The control's name in messages: its labels' text (its own text for check
// boxes and radio buttons), behind the caption of the group box it lies in,
// joined by " - "; "field" when that leaves nothing (a message built with
// TranslateFmt translates it with the rest).
std::string GetControlCaption(QWidget *control);

// Column 0 is the caption, column k the k-th further text; '' beyond.
std::string GetColumnText(QAbstractItemView *view, int row, int column);
// idColumn >= 0: that column's trimmed text as a number (-1 when it is none);
// otherwise the row's position.
int GetItemId(QAbstractItemView *view, int row, int idColumn);
// The row whose id is id (see GetItemId); -1 when there is none.
int FindListItem(QAbstractItemView *view, int id, int idColumn);
// Moves every selected row one place up (or down), walking the rows by id
// from firstId; the id column keeps its order. The row at the edge stays.
void MoveSelectedListItems(QAbstractItemView *view, int idColumn, int firstId, bool up);
// focus: the row becomes the current one; select: the only selected one;
// check: its check state becomes checked. It is scrolled into view.
void SelectListItem(QAbstractItemView *view, int row, bool focus, bool check, bool select);
// The header shows the sort arrow on column: up for direction > 0, down for
// direction < 0, none for 0; no other column shows one.
void SetHeaderSortArrow(QAbstractItemView *view, int column, int direction);

// Brings the control's tab pages to the front and makes it the focused
// control of its window, when it can take the focus and is shown.
void FocusControlOnForm(QWidget *control);
// FocusControlOnForm, then throws qv::Exception(text).
[[noreturn]] void RaiseControlError(QWidget *control, const std::string &text);

// The average character width of the control's font; -1 without control.
int GetControlAverageCharWidth(QWidget *control);

// Where the style draws the group box's title, blanks included.
QRect GroupBoxLabelRect(QGroupBox *group);

// For a click at (x, y) on a caption control (label, group box): when the
// click lies from 7 pixels before to 7 pixels past the caption's text and
// within its height, a check box target is toggled and a radio button target
// is checked (never unchecked). Returns whether the target was clicked.
bool ToggleLabelledCheckBox(QWidget *caption, QWidget *target, int x, int y);

} // namespace qv
