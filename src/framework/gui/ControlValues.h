#pragma once

#include "framework/values/TypedValueDateTime.h"

#include <optional>
#include <string>

class QWidget;

namespace qv {

// The value a bound control shows, as the text a record stores, by control
// class:
//   check box: "-1" when grey; with a value part its value when checked, else
//     ""; without one "1" / "0".
//   radio button: its value part when checked, else "".
//   line edit, memo, rich edit: the text (memo line ends as CR LF).
//   date, time and date-time edits: the date (date edit, whole days), the
//     time of day (time edit) or both, written by the extension's DataType:
//     Date, Time, Float (day number with "."), else date and time.
//   calendar: the date; Float: the day number, else the date text.
//   combo box: the selected item's id (its data: a text id, or a plain
//     number); in a list without ids the item's text, except that a list of
//     one item reads ""; nothing selected (or a typed text that is no item's
//     text): the typed text of an editable combo, else "".
//   list view filled from a descriptor of stored objects (ListDescriptor):
//     the selected rows' ids in list order joined by CR LF; a list of
//     in-memory rows (ItemsDescriptor): every row, through the descriptor's
//     ListToString; without either: "".
//   label: its text; name/value list editor: its "Name=Value" lines.
//   anything else: "".
std::string ReadControlValue(QWidget *control);

// The day number a date or time control shows: a date edit's and a
// calendar's date (whole days), a time edit's time of day, a date-time edit's
// date and time; nullopt for any other control.
std::optional<TDateTime> ShownDateTime(QWidget *control);

// Shows value in a bound control, the reverse of ReadControlValue:
//   check box: "-1" greys one that allows grey; with a value part checked
//     when value equals it; without one checked unless value is "" or "0".
//   radio button: checked when value equals its value part; an empty value
//     leaves a button with a value part as it is. Unchecking works even in an
//     exclusive group, so that no button of a field stays checked.
//   date and time edits, calendar: an empty value means now; else value read
//     by DataType (a text that is no such value throws EConvertError).
//   combo box: value becomes its only wanted id (and the kept text of an
//     editable combo); RestoreSelection selects it once the items exist.
//   list view: ListDescriptor: the CR LF separated ids become the wanted ids;
//     ItemsDescriptor: the rows of value are shown, sorted by the list's sort code.
//   the other classes: their text.
// Change signals follow as the controls send them; callers raise the
// extension's Loading flag around a programmatic fill.
void WriteControlValue(QWidget *control, const std::string &value);

} // namespace qv
