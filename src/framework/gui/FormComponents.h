#pragma once

#include <string>
#include <vector>

class QObject;
class QWidget;

namespace qv {

// Binding names. A control takes part in the binding when its objectName
// begins with "_col_" (case-sensitive): "_col_<Field>" edits the field, and
// "_col_<Field>_val_<Value>" (check boxes and radio buttons) stands for one
// value of it, where "_" in the value part reads as "-" (object names of
// Designer forms admit no hyphen).

// The text between "_col_" and the first "_val_" (or the end); empty for an
// unbound control.
std::string GetControlFieldName(const QObject *component);
// Whether the name holds a value part.
bool HasValueSuffix(const QObject *component);
// The value part with every "_" replaced by "-"; empty without one.
std::string GetControlValueSuffix(const QObject *component);

// The controls of a window in component order (parents before their
// children, siblings in creation order). The inner parts of composite
// widgets (a spin box's edit, a combo box's edit and list, a list's scroll
// bars, a calendar's table, a tab widget's bar and stack) and the widgets of
// other windows are left out: they are no controls of their own.
std::vector<QWidget *> FormComponents(QWidget *form);
// Whether widget is such an inner part below form.
bool IsInnerPart(const QWidget *widget, const QWidget *form);

} // namespace qv
